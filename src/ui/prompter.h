#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace qm {

// Every modal interaction of the program goes through this interface: the
// program uses real Qt dialogs, tests plug in a scripted one that records the
// texts asked and returns prepared answers.
class Prompter {
 public:
  enum class Icon { None, Information, Warning, Error };
  enum class Buttons { OkCancel, YesNo };
  enum class Answer { Ok, Cancel, Yes, No };

  struct FileDialog {
    QString title;
    QString defaultExt;  // "xls", without the dot
    QString filter;      // "Excel文件|*.xls" (pipe-separated pairs)
    QString fileName;    // proposed name
    QString directory;   // start folder, may be empty
  };

  struct FontChoice {
    QString family;
    int pointSize = 9;
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    // What the dialog offers besides face and size: only what is kept.
    bool offerStyles = true;    // 粗体, 斜体
    bool offerVertical = true;  // 竖排
    bool offerColor = true;     // 颜色
  };

  virtual ~Prompter() = default;

  // Plain information with an OK button.
  virtual void message(const QString& text) = 0;
  // An error box with an OK button.
  virtual void error(const QString& text) = 0;
  // A question; returns the button chosen (closing the box is Cancel / No).
  virtual Answer ask(const QString& text, const QString& title, Icon icon, Buttons buttons,
                     Answer defaultAnswer) = 0;
  // A one-line input box; nullopt when cancelled.
  virtual std::optional<QString> input(const QString& caption, const QString& prompt,
                                       const QString& defaultText) = 0;
  // File dialogs; empty when cancelled.
  virtual QString openFile(const FileDialog& dialog) = 0;
  virtual QString saveFile(const FileDialog& dialog) = 0;
  virtual std::optional<QColor> chooseColor(const QColor& initial) = 0;
  virtual std::optional<FontChoice> chooseFont(const FontChoice& initial) = 0;
  // Shows one of the program's own dialogs modally; returns QDialog's result.
  virtual int execDialog(QDialog& dialog) = 0;
  // Opens a file with the desktop's default application; false when none did.
  virtual bool openExternally(const QString& path) = 0;
  // Tells where a file was saved, with a button that opens its folder.
  virtual void showSavedFile(const QString& text, const QString& folder) = 0;

  // The window the real dialogs belong to.
  void setParentWidget(QWidget* w) { parent_ = w; }
  QWidget* parentWidget() const { return parent_; }

 private:
  QWidget* parent_ = nullptr;
};

// The real dialogs.
class QtPrompter : public Prompter {
 public:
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
  void showSavedFile(const QString& text, const QString& folder) override;

  static QString qtFilter(const QString& pipeFilter);
};

}  // namespace qm
