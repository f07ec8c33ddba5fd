#pragma once

#include <QColor>
#include <QStringList>
#include <deque>
#include <functional>

#include "ui/prompter.h"

namespace qm::test {

// Answers every modal interaction from prepared answers and records what was
// shown. A question without a prepared answer fails the test.
class ScriptedPrompter : public Prompter {
 public:
  struct Shown {
    QString kind;  // "message", "error", "ask", "input", "open", "save", "color", "font", "dialog",
                   // "open-external"
    QString text;  // the message, question or caption
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::OkCancel;
    Answer defaultAnswer = Answer::Ok;  // of a question: what Enter gives
    FileDialog file;
  };

  std::vector<Shown> shown;
  std::deque<Answer> answers;
  std::deque<std::optional<QString>> inputs;
  std::deque<QString> files;  // open and save dialogs; "" cancels
  std::deque<std::optional<QColor>> colors;
  // Font answers are set through the real font dialog's widgets; a face it
  // does not list, or a size it does not allow, fails the test.
  std::deque<std::optional<FontChoice>> fonts;
  // Drives one of the program's own dialogs in place of exec(); returns the
  // dialog result. Without one, the dialog is rejected.
  std::deque<std::function<int(QDialog&)>> dialogs;
  bool externalOpenSucceeds = true;
  QStringList openedExternally;

  // Texts of the plain messages and error boxes, in order.
  QStringList messages() const;
  QStringList errors() const;
  QStringList questions() const;
  // Every text shown, of every kind, in order.
  QStringList all() const;
  void clear();

  void message(const QString& text) override;
  void error(const QString& text) override;
  Answer ask(const QString& text, const QString& title, Icon icon, Buttons buttons,
             Answer defaultAnswer) override;
  std::optional<QString> input(const QString& caption, const QString& prompt,
                               const QString& defaultText) override;
  QString openFile(const FileDialog& dialog) override;
  QString saveFile(const FileDialog& dialog) override;
  std::optional<QColor> chooseColor(const QColor& initial) override;
  std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
  int execDialog(QDialog& dialog) override;
  bool openExternally(const QString& path) override;
  // Recorded as a "message"; openSavedFolder clicks its folder button.
  void showSavedFile(const QString& text, const QString& folder) override;
  bool openSavedFolder = false;
};

// What the font dialog hands back when the clerk picks this face, size and
// colour.
inline Prompter::FontChoice FontChoiceOf(const char* family, int pointSize, QColor color,
                                         bool bold = false) {
  Prompter::FontChoice f;
  f.family = QString::fromUtf8(family);
  f.pointSize = pointSize;
  f.color = color;
  f.bold = bold;
  return f;
}

}  // namespace qm::test
