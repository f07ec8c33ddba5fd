#include "ui/prompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace qm {

namespace {
QString AppTitle() {
  return QApplication::applicationDisplayName();
}
}  // namespace

void QtPrompter::message(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, AppTitle(), text, QMessageBox::Ok, parentWidget());
  box.exec();
}

void QtPrompter::error(const QString& text) {
  QMessageBox box(QMessageBox::Critical, AppTitle(), text, QMessageBox::Ok, parentWidget());
  box.exec();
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
  box.setDefaultButton(def);
  box.setEscapeButton(yesNo ? QMessageBox::No : QMessageBox::Cancel);
  switch (box.exec()) {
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
  bool ok = false;
  const QString s =
      QInputDialog::getText(parentWidget(), caption, prompt, QLineEdit::Normal, defaultText, &ok);
  if (!ok) return std::nullopt;
  return s;
}

QString QtPrompter::QtFilter(const QString& pipeFilter) {
  const QStringList parts = pipeFilter.split(QLatin1Char('|'));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts.at(i + 1);
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << parts.at(i) + QStringLiteral(" (") + pattern + QLatin1Char(')');
  }
  return out.join(QStringLiteral(";;"));
}

QString QtPrompter::openFile(const FileDialog& spec) {
  QFileDialog dlg(parentWidget(), spec.title, spec.directory, QtFilter(spec.filter));
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  if (!spec.defaultExt.isEmpty()) dlg.setDefaultSuffix(spec.defaultExt);
  if (!spec.fileName.isEmpty()) dlg.selectFile(spec.fileName);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().constFirst();
}

QString QtPrompter::saveFile(const FileDialog& spec) {
  QFileDialog dlg(parentWidget(), spec.title, spec.directory, QtFilter(spec.filter));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!spec.defaultExt.isEmpty()) dlg.setDefaultSuffix(spec.defaultExt);
  if (!spec.fileName.isEmpty()) dlg.selectFile(spec.fileName);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return dlg.selectedFiles().constFirst();
}

std::optional<QColor> QtPrompter::chooseColor(const QColor& initial) {
  const QColor c = QColorDialog::getColor(initial, parentWidget());
  if (!c.isValid()) return std::nullopt;
  return c;
}

std::optional<Prompter::FontChoice> QtPrompter::chooseFont(const FontChoice& initial) {
  QFont f(initial.family, initial.pointSize > 0 ? initial.pointSize : 9);
  f.setBold(initial.bold);
  f.setItalic(initial.italic);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, f, parentWidget());
  if (!ok) return std::nullopt;
  FontChoice out = initial;
  out.family = chosen.family();
  out.pointSize = chosen.pointSize() > 0 ? chosen.pointSize() : initial.pointSize;
  out.bold = chosen.bold();
  out.italic = chosen.italic();
  return out;
}

int QtPrompter::execDialog(QDialog& dialog) {
  return dialog.exec();
}

bool QtPrompter::openExternally(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

}  // namespace qm
