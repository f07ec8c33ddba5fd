#include "ui/prompter.h"

#include "db/file_write.h"
#include "ui/font_dialog.h"
#include "ui/key_repeats.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>

namespace qm {

namespace {
QString AppTitle() {
  return QApplication::applicationDisplayName();
}

// Window managers draw the title in a bolder, larger face than the dialog's
// text; this is the width that keeps a title whole in the title bar, with
// room for the icon and the close button.
// The title bar shows the window's title followed by the program's name
// (" — 启明选举计票工具"), as Qt writes it for the window manager.
int TitleWidth(const QWidget& w, const QString& windowTitle) {
  const QString app = AppTitle();
  QString title = windowTitle;
  if (!app.isEmpty() && !title.endsWith(app)) title += QStringLiteral(" — ") + app;
  QFont f = w.font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.2);
  return QFontMetrics(f).horizontalAdvance(title) + 140;
}

// Qt's own translation names the standard buttons ("是(&Y)", "否(&N)",
// "确定", "取消"), and its accelerators let Y and N answer a question. Only
// where the translation is not installed do the boxes get the same names from
// us: they must not read "OK" and "&Yes".
void NameButtons(QMessageBox& box) {
  const struct {
    QMessageBox::StandardButton which;
    const char* untranslated;
    const char* text;
  } names[] = {{QMessageBox::Ok, "OK", "确定"},
               {QMessageBox::Cancel, "Cancel", "取消"},
               {QMessageBox::Yes, "&Yes", "是(&Y)"},
               {QMessageBox::No, "&No", "否(&N)"}};
  for (const auto& n : names) {
    QAbstractButton* b = box.button(n.which);
    if (b && b->text() == QLatin1String(n.untranslated)) b->setText(QString::fromUtf8(n.text));
  }
}

// A key held down when a box opens (F9, Return on the confirm button) goes on
// repeating into it; only a fresh press may answer a question or an input box.
class HeldKeyFilter : public QObject {
 public:
  explicit HeldKeyFilter(QWidget& box) : box_(box) { qApp->installEventFilter(this); }
  ~HeldKeyFilter() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
      return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const bool repeat = KeyRepeats::instance().isRepeat(*k) || k->isAutoRepeat();
    auto* w = qobject_cast<QWidget*>(watched);
    if (!repeat || !w || w->window() != &box_) return false;
    // Taken as handled: no shortcut, no key press.
    e->accept();
    return true;
  }

 private:
  QWidget& box_;
};

int ExecBox(QDialog& box) {
  HeldKeyFilter held(box);
  return box.exec();
}

// A message box sizes itself by its text alone; a short text would cut the
// title to "启…具".
void FitTitle(QMessageBox& box) {
  NameButtons(box);
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  grid->addItem(new QSpacerItem(TitleWidth(box, box.windowTitle()), 0, QSizePolicy::Minimum,
                                QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}
}  // namespace

void QtPrompter::message(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, AppTitle(), text, QMessageBox::Ok, parentWidget());
  FitTitle(box);
  ExecBox(box);
}

void QtPrompter::error(const QString& text) {
  QMessageBox box(QMessageBox::Critical, AppTitle(), text, QMessageBox::Ok, parentWidget());
  FitTitle(box);
  ExecBox(box);
}

Prompter::Answer QtPrompter::ask(const QString& text, const QString& title, Icon icon,
                                 Buttons buttons, Answer defaultAnswer) {
  QMessageBox::Icon qi = QMessageBox::NoIcon;
  switch (icon) {
    case Icon::Information:
      qi = QMessageBox::Information;
      break;
    case Icon::Warning:
      qi = QMessageBox::Warning;
      break;
    case Icon::Error:
      qi = QMessageBox::Critical;
      break;
    case Icon::None:
      break;
  }
  const bool yesNo = buttons == Buttons::YesNo;
  QMessageBox box(
      qi, title, text,
      yesNo ? (QMessageBox::Yes | QMessageBox::No) : (QMessageBox::Ok | QMessageBox::Cancel),
      parentWidget());
  QMessageBox::StandardButton def = QMessageBox::Ok;
  switch (defaultAnswer) {
    case Answer::Ok:
      def = QMessageBox::Ok;
      break;
    case Answer::Cancel:
      def = QMessageBox::Cancel;
      break;
    case Answer::Yes:
      def = QMessageBox::Yes;
      break;
    case Answer::No:
      def = QMessageBox::No;
      break;
  }
  FitTitle(box);
  box.setDefaultButton(def);
  box.setEscapeButton(yesNo ? QMessageBox::No : QMessageBox::Cancel);
  switch (ExecBox(box)) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return yesNo ? Answer::No : Answer::Cancel;
  }
}

std::optional<QString> QtPrompter::input(const QString& caption, const QString& prompt,
                                         const QString& defaultText) {
  QInputDialog dlg(parentWidget());
  dlg.setWindowTitle(caption);
  dlg.setLabelText(prompt);
  dlg.setTextValue(defaultText);
  dlg.setOkButtonText(QStringLiteral("确定"));
  dlg.setCancelButtonText(QStringLiteral("取消"));
  dlg.setMinimumWidth(qMax(320, TitleWidth(dlg, caption)));
  if (ExecBox(dlg) != QDialog::Accepted) return std::nullopt;
  return dlg.textValue();
}

namespace {

// The file dialogs' list in Chinese: Qt's own translation leaves the type of
// a folder as "Folder", and the dates follow the system's locale (English on
// a desktop set to C).
class ChineseFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (files && role == Qt::DisplayRole && index.isValid()) {
      const QModelIndex source = mapToSource(index);
      if (index.column() == 2 && files->isDir(source)) return QStringLiteral("文件夹");
      if (index.column() == 3) {
        return QLocale().toString(files->lastModified(source), QStringLiteral("yyyy-MM-dd HH:mm"));
      }
    }
    return QIdentityProxyModel::data(index, role);
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole) {
      static const char* const kHeadings[] = {"名称", "大小", "类型", "修改日期"};
      if (section >= 0 && section < 4) return QString::fromUtf8(kHeadings[section]);
    }
    return QIdentityProxyModel::headerData(section, o, role);
  }
};

void ChineseColumns(QFileDialog& dlg) {
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setProxyModel(new ChineseFileColumns(&dlg));
}

}  // namespace

QString QtPrompter::qtFilter(const QString& pipeFilter) {
  const QStringList parts = pipeFilter.split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts.at(i + 1);
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << parts.at(i) + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

QString QtPrompter::openFile(const FileDialog& dialog) {
  QFileDialog dlg(parentWidget(), dialog.title, dialog.directory, qtFilter(dialog.filter));
  ChineseColumns(dlg);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  if (!dialog.defaultExt.isEmpty()) dlg.setDefaultSuffix(dialog.defaultExt);
  if (!dialog.fileName.isEmpty()) dlg.selectFile(dialog.fileName);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().constFirst();
}

namespace {

// The save dialog refuses a name no disk of the files' way takes, as typed:
// Qt's own dialog reads "a"b" as a list of names and would hand back only a
// part of it, in another folder.
class SaveDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text() : QString();
    QString problem = FileNameProblem(typed.isEmpty() ? QString() : typed);
    if (problem.isEmpty() && !selectedFiles().isEmpty())
      problem = FileNameProblem(selectedFiles().constFirst());
    if (!problem.isEmpty()) {
      QMessageBox box(QMessageBox::Warning, AppTitle(), problem, QMessageBox::Ok, this);
      FitTitle(box);
      ExecBox(box);
      return;
    }
    QFileDialog::accept();
  }
};

}  // namespace

QString QtPrompter::saveFile(const FileDialog& dialog) {
  SaveDialog dlg(parentWidget(), dialog.title, dialog.directory, qtFilter(dialog.filter));
  ChineseColumns(dlg);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  // A title that tells why (a sheet too big for one of the types) is read
  // whole.
  const int titleWidth = TitleWidth(dlg, dialog.title);
  if (dlg.sizeHint().width() < titleWidth) dlg.resize(titleWidth, dlg.sizeHint().height());
  if (!dialog.defaultExt.isEmpty()) dlg.setDefaultSuffix(dialog.defaultExt);
  // A name typed without an extension gets the one of the type chosen in
  // the dialog, not always the first type's.
  QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString& filter) {
    const qsizetype star = filter.indexOf(QStringLiteral("*."));
    if (star < 0) return;
    qsizetype end = star + 2;
    while (end < filter.size() && filter.at(end).isLetterOrNumber()) ++end;
    if (end > star + 2) dlg.setDefaultSuffix(filter.mid(star + 2, end - star - 2));
  });
  if (!dialog.fileName.isEmpty()) dlg.selectFile(dialog.fileName);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().constFirst();
}

std::optional<QColor> QtPrompter::chooseColor(const QColor& initial) {
  const QColor c = QColorDialog::getColor(initial, parentWidget(), QStringLiteral("颜色"));
  if (!c.isValid()) return std::nullopt;
  return c;
}

std::optional<Prompter::FontChoice> QtPrompter::chooseFont(const FontChoice& initial) {
  FontDialog dlg(
      initial, [this](const QColor& c) { return chooseColor(c); }, parentWidget());
  if (dlg.exec() != QDialog::Accepted) return std::nullopt;
  return dlg.choice();
}

int QtPrompter::execDialog(QDialog& dialog) {
  return dialog.exec();
}

namespace {
// The desktop's verdict on whether any application takes this kind of file.
// Launching alone proves nothing: xdg-open reports success and then shows an
// error of its own, or nothing at all, when no program is registered.
bool DesktopHasHandlerFor(const QString& path) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  const QString mime = QMimeDatabase().mimeTypeForFile(path).name();
  QProcess query;
  query.start(QStringLiteral("xdg-mime"),
              {QStringLiteral("query"), QStringLiteral("default"), mime});
  if (!query.waitForStarted(3000)) return true;  // no xdg-utils: let Qt try
  if (!query.waitForFinished(5000)) {
    query.kill();
    query.waitForFinished(1000);
    return true;
  }
  return !query.readAllStandardOutput().trimmed().isEmpty();
#else
  Q_UNUSED(path);
  return true;
#endif
}
}  // namespace

bool QtPrompter::openExternally(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  if (QFileInfo(absolute).isFile() && !DesktopHasHandlerFor(absolute)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

void QtPrompter::showSavedFile(const QString& text, const QString& folder) {
  QMessageBox box(QMessageBox::Information, AppTitle(), text, QMessageBox::Ok, parentWidget());
  QPushButton* open = box.addButton(QStringLiteral("打开所在文件夹"), QMessageBox::ActionRole);
  FitTitle(box);
  ExecBox(box);
  if (box.clickedButton() == open) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace qm
