#pragma once

#include <QFrame>
#include <QLabel>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace qm {

// A swatch that shows a stored colour value and a caption; double-click asks
// for a new colour. It keeps the stored integer itself, so a system colour
// (button face) goes back to the file as the system colour it came as.
class ColorPanel : public QFrame {
  Q_OBJECT
 public:
  explicit ColorPanel(const QString& caption, QWidget* parent = nullptr);
  int colorValue() const { return value_; }
  void setColorValue(int v);
  QColor color() const;
  QString caption() const { return caption_; }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  QString caption_;
  int value_ = 0;
};

// A sample of one info label: its caption in the label's colour; double-click
// asks for a new colour.
class ColorLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ColorLabel(const QString& caption, QWidget* parent = nullptr);
  int colorValue() const { return value_; }
  void setColorValue(int v);

 Q_SIGNALS:
  void doubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent*) override;

 private:
  int value_ = 0;
};

// A file-name box with a browse button.
class FileNameEdit : public QWidget {
  Q_OBJECT
 public:
  explicit FileNameEdit(QWidget* parent = nullptr);
  QString fileName() const;
  void setFileName(const QString& f);
  QLineEdit* edit = nullptr;
  QToolButton* browse = nullptr;

 Q_SIGNALS:
  void browseClicked();
};

}  // namespace qm
