/*
 * Stands in for the user at every prompt: each call first records what would have been shown, then
 * takes the next entry from the queue for its kind of prompt. An empty queue adds a test failure
 * and gives the refusing answer, so the program under test can carry on; execDialog alone rejects
 * without a failure. Font answers are not handed back as prepared but played through a real
 * FontDialog, which may refuse them. Queues must be filled before the prompt comes up.
 */
#include "support/scripted_prompter.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>

#include "ui/font_dialog.h"

// GCC 12 reports copies of std::optional<QString> out of a deque as maybe
// uninitialised; they are not.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace qm::test {

namespace {
ScriptedPrompter::Shown Make(const QString& kind, const QString& text,
                             const QString& title = QString()) {
  ScriptedPrompter::Shown s;
  s.kind = kind;
  s.text = text;
  s.title = title;
  return s;
}
}  // namespace

// Includes the notices of showSavedFile, which are recorded under the same kind.
QStringList ScriptedPrompter::messages() const {
  QStringList out;
  for (const Shown& s : shown)
    if (s.kind == QStringLiteral("message")) out << s.text;
  return out;
}
QStringList ScriptedPrompter::errors() const {
  QStringList out;
  for (const Shown& s : shown)
    if (s.kind == QStringLiteral("error")) out << s.text;
  return out;
}
QStringList ScriptedPrompter::questions() const {
  QStringList out;
  for (const Shown& s : shown)
    if (s.kind == QStringLiteral("ask")) out << s.text;
  return out;
}
QStringList ScriptedPrompter::all() const {
  QStringList out;
  for (const Shown& s : shown) out << s.text;
  return out;
}
// Forgets only the record; prepared answers still queued and the openedExternally list stay.
void ScriptedPrompter::clear() {
  shown.clear();
}

void ScriptedPrompter::message(const QString& text) {
  shown.push_back(Make(QStringLiteral("message"), text));
}
void ScriptedPrompter::error(const QString& text) {
  shown.push_back(Make(QStringLiteral("error"), text));
}

Prompter::Answer ScriptedPrompter::ask(const QString& text, const QString& title, Icon icon,
                                       Buttons buttons, Answer defaultAnswer) {
  Shown s = Make(QStringLiteral("ask"), text, title);
  s.icon = icon;
  s.buttons = buttons;
  s.defaultAnswer = defaultAnswer;
  shown.push_back(s);
  // ADD_FAILURE does not stop the test, so an answer is still needed: the one that declines, No or
  // Cancel by the box's buttons.
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << text.toStdString();
    return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
  }
  Answer a = answers.front();
  answers.pop_front();
  // The real box offers only its own two buttons (Esc and the close button
  // give No or Cancel).
  const bool offered = buttons == Buttons::YesNo ? (a == Answer::Yes || a == Answer::No)
                                                 : (a == Answer::Ok || a == Answer::Cancel);
  if (!offered) {
    ADD_FAILURE() << "the box has no such button for: " << text.toStdString();
    return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
  }
  return a;
}

std::optional<QString> ScriptedPrompter::input(const QString& caption, const QString& prompt,
                                               const QString&) {
  // The caption is kept as the text and the prompt as the title, so a test finds an input box in
  // all() by its caption.
  shown.push_back(Make(QStringLiteral("input"), caption, prompt));
  if (inputs.empty()) {
    ADD_FAILURE() << "unexpected input box: " << caption.toStdString();
    return std::nullopt;
  }
  // An entry may itself be nullopt, which plays a cancelled box without failing the test.
  auto v = inputs.front();
  inputs.pop_front();
  return v;
}

QString ScriptedPrompter::openFile(const FileDialog& dialog) {
  Shown s = Make(QStringLiteral("open"), dialog.fileName, dialog.title);
  s.file = dialog;
  shown.push_back(s);
  // Open and save dialogs share this queue, so file answers must be prepared in the order in which
  // the dialogs come up, whatever their kind.
  if (files.empty()) {
    ADD_FAILURE() << "unexpected open dialog";
    return QString();
  }
  QString f = files.front();
  files.pop_front();
  return f;
}

QString ScriptedPrompter::saveFile(const FileDialog& dialog) {
  Shown s = Make(QStringLiteral("save"), dialog.fileName, dialog.title);
  s.file = dialog;
  shown.push_back(s);
  if (files.empty()) {
    ADD_FAILURE() << "unexpected save dialog";
    return QString();
  }
  QString f = files.front();
  files.pop_front();
  return f;
}

std::optional<QColor> ScriptedPrompter::chooseColor(const QColor& initial) {
  shown.push_back(Make(QStringLiteral("color"), initial.name()));
  if (colors.empty()) {
    ADD_FAILURE() << "unexpected colour dialog";
    return std::nullopt;
  }
  auto c = colors.front();
  colors.pop_front();
  return c;
}

std::optional<Prompter::FontChoice> ScriptedPrompter::chooseFont(const FontChoice& initial) {
  shown.push_back(Make(QStringLiteral("font"), initial.family));
  if (fonts.empty()) {
    ADD_FAILURE() << "unexpected font dialog";
    return std::nullopt;
  }
  const std::optional<FontChoice> wanted = fonts.front();
  fonts.pop_front();
  // A prepared nullopt is the clerk cancelling, not a failure.
  if (!wanted) return std::nullopt;
  // Set the answer through the dialog the program shows, so a test cannot
  // get what a clerk could not.
  FontDialog dlg(initial, [&](const QColor&) { return std::optional<QColor>(wanted->color); });
  QString face = wanted->family;
  // A leading '@' asks for the vertical form of a face: "@Song" is looked up as "Song" and needs
  // the vertical box checked.
  const bool vertical = face.startsWith(QLatin1Char('@'));
  if (vertical) face.remove(0, 1);
  const int index = dlg.familyBox->findText(face, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (index < 0) {
    ADD_FAILURE() << "the font dialog offers no face " << face.toStdString();
    return std::nullopt;
  }
  // Chosen before the style boxes are looked at, so their enabled state is read with this face
  // selected.
  dlg.familyBox->setCurrentIndex(index);
  // Checked beforehand because a spin box clamps silently: with a maximum of 72, setValue(100)
  // would give 72 and the test would get a size it never asked for.
  if (wanted->pointSize < dlg.sizeBox->minimum() || wanted->pointSize > dlg.sizeBox->maximum()) {
    ADD_FAILURE() << "the font dialog allows no size " << wanted->pointSize;
    return std::nullopt;
  }
  dlg.sizeBox->setValue(wanted->pointSize);
  // What the dialog does not offer cannot be chosen.
  const auto set = [](QAbstractButton* box, bool on, const char* what) {
    // A box already in the wanted state passes even when disabled; only a needed change requires
    // it to be enabled.
    if (box->isChecked() == on) return true;
    if (!box->isEnabled()) {
      ADD_FAILURE() << "the font dialog offers no " << what;
      return false;
    }
    box->setChecked(on);
    return true;
  };
  if (!set(dlg.boldBox, wanted->bold, "bold") || !set(dlg.italicBox, wanted->italic, "italic") ||
      !set(dlg.verticalBox, vertical, "vertical face"))
    return std::nullopt;
  // A colour that already matches needs no click, so a disabled button matters only when the
  // colour must change. The click gets wanted->color from the callback passed to the dialog, so no
  // entry is taken from colors and no "color" is recorded.
  if (dlg.color() != wanted->color) {
    if (!dlg.colorButton->isEnabled()) {
      ADD_FAILURE() << "the font dialog offers no colour";
      return std::nullopt;
    }
    dlg.colorButton->click();
  }
  return dlg.choice();
}

int ScriptedPrompter::execDialog(QDialog& dialog) {
  shown.push_back(Make(QStringLiteral("dialog"), dialog.windowTitle()));
  if (dialogs.empty()) return QDialog::Rejected;
  auto f = dialogs.front();
  // Removed before it is called, so a dialog opened from within the function takes the next entry
  // and not this one again.
  dialogs.pop_front();
  return f(dialog);
}

bool ScriptedPrompter::openExternally(const QString& path) {
  shown.push_back(Make(QStringLiteral("open-external"), path));
  openedExternally << path;
  return externalOpenSucceeds;
}

void ScriptedPrompter::showSavedFile(const QString& text, const QString& folder) {
  shown.push_back(Make(QStringLiteral("message"), text, folder));
  // The folder is noted directly, without openExternally, so no "open-external" entry appears and
  // externalOpenSucceeds has no say.
  if (openSavedFolder) openedExternally << folder;
}

}  // namespace qm::test
