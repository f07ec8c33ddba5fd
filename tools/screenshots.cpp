// Renders the program's windows offscreen to PNG files, for the manual and
// to compare renderings before and after a change:
//   QT_QPA_PLATFORM=offscreen qm-screenshots <folder>
// Every picture is drawn from a fresh program folder with a fixed candidate
// list and fixed ballots, so two runs of the same program give the same pixels.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "app/main_window.h"
#include "db/database.h"
#include "db/schema.h"
#include "display/mark_button.h"
#include "settings/config_dialog.h"
#include "ui/prompter.h"

namespace {

using namespace qm;

// Answers every question with its default; dialogs are rendered, not run.
class QuietPrompter : public Prompter {
 public:
  std::function<void(QDialog&)> onDialog;
  void message(const QString&) override {}
  void error(const QString& text) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
  }
  Answer ask(const QString&, const QString&, Icon, Buttons, Answer def) override { return def; }
  std::optional<QString> input(const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  QString openFile(const FileDialog&) override { return {}; }
  QString saveFile(const FileDialog&) override { return {}; }
  std::optional<QColor> chooseColor(const QColor&) override { return std::nullopt; }
  std::optional<FontChoice> chooseFont(const FontChoice&) override { return std::nullopt; }
  int execDialog(QDialog& d) override {
    if (onDialog) onDialog(d);
    return QDialog::Rejected;
  }
  bool openExternally(const QString&) override { return false; }
};

QStringList Names(int n) {
  const QString family = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张");
  const QString given = QStringLiteral("明华国庆建平志强秀英");
  QStringList names;
  for (int i = 0; i < n; ++i)
    names << family.mid(i % family.size(), 1) + given.mid((i * 7) % given.size(), 1 + i % 2);
  return names;
}

struct Folder {
  QTemporaryDir dir;
  QString path() const { return dir.path() + QLatin1Char('/'); }
  explicit Folder(int candidates, const QByteArray& ini) {
    CreateEmptyElectionDatabase(path() + QStringLiteral("qm.mdb"));
    Database db = Database::open(path() + QStringLiteral("qm.mdb"));
    int id = 1;
    for (const QString& n : Names(candidates))
      db.exec(QStringLiteral("insert into abc(id,xm,nxr) values(?,?,?)"), {id++, n, false});
    QFile f(path() + QStringLiteral("qm.ini"));
    if (f.open(QIODevice::WriteOnly)) f.write(ini);
  }
};

bool Save(const QImage& img, const QString& file) {
  if (!img.save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

// The main window at 1920x1080 during a run of `ballots` ballots.
bool ShootMainWindow(const QString& out, int candidates, int ballots) {
  Folder folder(candidates, "[SYSTEM]\r\nShowNo=1\r\nSubTitle=第一选区\r\nBDY=5\r\n");
  QuietPrompter p;
  MainWindow w(folder.path(), p);
  w.startUp();
  w.setGeometry(0, 0, 1920, 1080);
  w.show();
  if (ballots >= 0) {
    w.startRunAction->trigger();
    w.buttonRebuildTimer.stop();
    w.CreateMarkButtons();
    for (int b = 0; b < ballots; ++b) {
      for (int i = b % 4; i < candidates; i += 2 + b % 5) w.markButtons[size_t(i)]->click();
      w.confirmBallot();
    }
  }
  QApplication::processEvents();
  return Save(w.grab().toImage(), out);
}

// The settings dialog's two tabs, opened from a window with 12 candidates.
bool ShootSettingsDialog(const QString& outDir) {
  Folder folder(12, "[SYSTEM]\r\nSubTitle=第一选区\r\n");
  QuietPrompter p;
  MainWindow w(folder.path(), p);
  w.startUp();
  w.setGeometry(0, 0, 1920, 1080);
  w.show();
  bool ok = true;
  p.onDialog = [&](QDialog& d) {
    d.show();
    auto* tabs = d.findChild<QTabWidget*>();
    for (int i = 0; tabs && i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QApplication::processEvents();
      ok =
          Save(d.grab().toImage(), outDir + QStringLiteral("/settings_tab%1.png").arg(i + 1)) && ok;
    }
  };
  w.openSettings();
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm-screenshots <folder>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  bool ok = true;
  ok = ShootMainWindow(out + QStringLiteral("/main_12_idle.png"), 12, -1) && ok;
  ok = ShootMainWindow(out + QStringLiteral("/main_12_run.png"), 12, 30) && ok;
  ok = ShootMainWindow(out + QStringLiteral("/main_120_run.png"), 120, 30) && ok;
  ok = ShootSettingsDialog(out) && ok;
  return ok ? 0 : 1;
}
