// Renders the program's windows offscreen to PNG files, for the manual and
// to compare renderings before and after a change:
//   QT_QPA_PLATFORM=offscreen qm-screenshots <folder>
// Every picture is drawn from a fresh program folder with a fixed candidate
// list and fixed ballots, so two runs of the same program give the same pixels.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/operator_console.h"
#include "app/platform.h"
#include "db/database.h"
#include "db/schema.h"
#include "display/mark_button.h"
#include "dialogs/settings_dialog.h"
#include "ui/prompter.h"
#include "ui/translations.h"

namespace {

using namespace qm;

// Answers every question with its default; dialogs are rendered, not run.
class QuietPrompter : public Prompter {
 public:
  // Set by a shoot function to draw the dialog that execDialog receives. It may stay empty, which
  // is why execDialog tests it first: calling an empty std::function throws.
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
  // Runs no event loop: the hook shows and grabs the dialog, then the caller is told it was
  // cancelled.
  int execDialog(QDialog& d) override {
    if (onDialog) onDialog(d);
    return QDialog::Rejected;
  }
  bool openExternally(const QString&) override { return false; }
  void showSavedFile(const QString&, const QString&) override {}
};

// Builds n names from the index alone, so each run gets the same list. Name 0 is 赵明; name 1 takes
// 钱 and two characters from position 7, giving 钱强秀. The indices repeat after 120 names, the common
// period of 24 family and 10 given characters, so the 120 candidates used below all differ.
QStringList Names(int n) {
  const QString family = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张");
  const QString given = QStringLiteral("明华国庆建平志强秀英");
  QStringList names;
  for (int i = 0; i < n; ++i)
    names << family.mid(i % family.size(), 1) + given.mid((i * 7) % given.size(), 1 + i % 2);
  return names;
}

// A temporary program folder that is deleted with this object. The shoot functions declare it and
// the prompter before the window, so both outlive the window that was built on them.
struct Folder {
  QTemporaryDir dir;
  QString path() const { return dir.path() + QLatin1Char('/'); }
  explicit Folder(int candidates, const QByteArray& ini) {
    CreateEmptyElectionDatabase(path() + QStringLiteral("qm.mdb"));
    // The database handle is local to the constructor, so it is gone before a window is started on
    // the folder.
    Database db = Database::open(path() + QStringLiteral("qm.mdb"));
    int id = 1;
    for (const QString& n : Names(candidates))
      db.exec(QStringLiteral("insert into abc(id,xm,nxr) values(?,?,?)"), {id++, n, false});
    QFile f(path() + QStringLiteral("qm.ini"));
    if (f.open(QIODevice::WriteOnly)) f.write(ini);
  }
};

// The image format follows from the suffix of the file name. Written paths go to stdout, failures
// to stderr.
bool Save(const QImage& img, const QString& file) {
  if (!img.save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

// A part of the window by its object name; the tool stops when it is missing.
template <typename T>
T* Named(QWidget& w, const QString& name) {
  T* found = w.findChild<T*>(name);
  if (!found) {
    std::fprintf(stderr, "missing: %s\n", qPrintable(name));
    std::exit(2);
  }
  return found;
}
template <typename T>
T* Named(QWidget& w, const char* name) {
  return Named<T>(w, QString::fromLatin1(name));
}

// The main window at 1920x1080 during a run of `ballots` ballots.
bool ShootConsole(const QString& out, int candidates, int ballots) {
  Folder folder(candidates, "[SYSTEM]\r\nShowNo=1\r\nSubTitle=第一选区\r\nBDY=5\r\n");
  QuietPrompter p;
  OperatorConsole w(folder.path(), p);
  w.startUp();
  w.setGeometry(0, 0, 1920, 1080);
  w.show();
  if (ballots >= 0) {
    Named<QAction>(w, "startRunAction")->trigger();
    // The buttons come with the window's timer: at once here.
    Named<QTimer>(w, "buttonRebuildTimer")->start(0);
    while (!w.findChild<MarkButton*>(QStringLiteral("btn0"))) QApplication::processEvents();
    // Ballot b marks every (2 + b % 5)th candidate from b % 4 on. With 12 candidates ballot 0
    // marks 0, 2, 4, 6, 8 and 10, while ballot 3 marks only 3 and 8. The pattern repeats after 20
    // ballots.
    for (int b = 0; b < ballots; ++b) {
      for (int i = b % 4; i < candidates; i += 2 + b % 5)
        Named<MarkButton>(w, QStringLiteral("btn%1").arg(i))->click();
      Named<QAction>(w, "confirmAction")->trigger();
    }
  }
  QApplication::processEvents();
  return Save(w.grab().toImage(), out);
}

// The settings dialog's two tabs, opened from a window with 12 candidates.
bool ShootSettingsDialog(const QString& outDir) {
  Folder folder(12, "[SYSTEM]\r\nSubTitle=第一选区\r\n");
  QuietPrompter p;
  OperatorConsole w(folder.path(), p);
  w.startUp();
  w.setGeometry(0, 0, 1920, 1080);
  w.show();
  bool ok = true;
  // Set only after startUp, so the hook sees just the dialog opened by the action below. ok is
  // read as soon as trigger returns, so the action has to reach execDialog before then.
  p.onDialog = [&](QDialog& d) {
    d.show();
    auto* tabs = d.findChild<QTabWidget*>();
    for (int i = 0; tabs && i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QApplication::processEvents();
      // Save stands before && so that a failed tab does not keep the next one from being written.
      ok =
          Save(d.grab().toImage(), outDir + QStringLiteral("/settings_tab%1.png").arg(i + 1)) && ok;
    }
  };
  Named<QAction>(w, "settingsAction")->trigger();
  return ok;
}

// The right-click menu as the clerk sees it, over the idle window.
bool ShootMenu(const QString& out) {
  Folder folder(12, "[SYSTEM]\r\nSubTitle=第一选区\r\n");
  QuietPrompter p;
  OperatorConsole w(folder.path(), p);
  w.startUp();
  w.setGeometry(0, 0, 1920, 1080);
  w.show();
  QApplication::processEvents();
  // The menu is a window of its own and does not appear in this grab, so it is grabbed separately
  // and painted in at the same point.
  QImage shot = w.grab().toImage();
  const QPoint at(700, 260);
  QMenu* menu = Named<QMenu>(w, "commandMenu");
  menu->popup(at);
  QApplication::processEvents();
  {
    QPainter painter(&shot);
    painter.drawImage(at, menu->grab().toImage());
  }
  menu->hide();
  // Cuts out 1200x640 pixels from x = 300, which puts the menu's corner at (400, 260) in the file.
  return Save(shot.copy(300, 0, 1200, 640), out);
}

// The candidate editor, opened from the menu.
bool ShootCandidateEditor(const QString& out) {
  Folder folder(12, "");
  QuietPrompter p;
  OperatorConsole w(folder.path(), p);
  w.startUp();
  w.show();
  // Starts false, so an action that never hands a dialog to the prompter counts as a failure.
  bool ok = false;
  p.onDialog = [&](QDialog& d) {
    d.show();
    QApplication::processEvents();
    ok = Save(d.grab().toImage(), out);
  };
  Named<QAction>(w, "editCandidatesAction")->trigger();
  return ok;
}

// A dialog of the real prompter, grabbed while it is open and then closed.
bool ShootModal(const QString& out, const std::function<void(QtPrompter&)>& open) {
  QWidget owner;
  owner.resize(800, 600);
  owner.show();
  QtPrompter prompter;
  prompter.setParentWidget(&owner);
  bool ok = false;
  // Must be queued before open, which blocks in the dialog's own event loop; the timer fires
  // inside that loop. Rejecting the dialog ends the loop and lets open return, so the locals
  // captured by reference are still alive.
  QTimer::singleShot(200, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    ok = Save(modal->grab().toImage(), out);
    if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
  });
  open(prompter);
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(qm::kAppTitle);
  // Fonts and translations are set up before the first window exists, so every picture is drawn
  // with them.
  qm::InstallFontSubstitutions();
  qm::LoadChineseTranslations();
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm-screenshots <folder>\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  bool ok = true;
  // Each call stands left of && ok, so one failed picture does not skip the rest but still turns
  // the exit code to 1.
  ok = ShootConsole(out + QStringLiteral("/main_12_idle.png"), 12, -1) && ok;
  ok = ShootConsole(out + QStringLiteral("/main_12_run.png"), 12, 30) && ok;
  ok = ShootConsole(out + QStringLiteral("/main_120_run.png"), 120, 30) && ok;
  ok = ShootSettingsDialog(out) && ok;
  ok = ShootMenu(out + QStringLiteral("/menu.png")) && ok;
  ok = ShootCandidateEditor(out + QStringLiteral("/candidate_editor.png")) && ok;
  ok = ShootModal(
           out + QStringLiteral("/question.png"),
           [](QtPrompter& p) {
             p.ask(QStringLiteral("您确定唱票结束?(结束后将不能继续唱票，除非将现有唱票信息清空)"),
                   QStringLiteral("提示"), Prompter::Icon::Information, Prompter::Buttons::YesNo,
                   Prompter::Answer::No);
           }) &&
       ok;
  ok = ShootModal(out + QStringLiteral("/batch_input.png"),
                  [](QtPrompter& p) {
                    p.input(QStringLiteral("请输入批量数量"),
                            QStringLiteral("请输入相同选票的张数："), QString());
                  }) &&
       ok;
  ok = ShootModal(out + QStringLiteral("/font_dialog.png"),
                  [](QtPrompter& p) {
                    Prompter::FontChoice f;
                    f.family = QStringLiteral("@黑体");
                    f.pointSize = 20;
                    f.color = QColor(0x1F, 0x3A, 0x93);
                    p.chooseFont(f);
                  }) &&
       ok;
  return ok ? 0 : 1;
}
