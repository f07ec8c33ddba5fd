#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "ui/prompter.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qm {

// The program's font dialog: face, size, bold/italic, colour and vertical
// writing, with a Chinese sample. A vertical face is stored as the family with
// a leading "@", the way the settings file names it.
class FontDialog : public QDialog {
  Q_OBJECT
 public:
  using ColorPicker = std::function<std::optional<QColor>(const QColor&)>;

  static constexpr int kMinSize = 4;
  static constexpr int kMaxSize = 400;

  // pickColor opens the colour dialog for the colour button.
  FontDialog(const Prompter::FontChoice& initial, ColorPicker pickColor, QWidget* parent = nullptr);

  Prompter::FontChoice choice() const;
  QColor color() const { return color_; }

  // The faces offered: the Windows names the settings use (宋体, 黑体, ...;
  // mapped to the installed CJK faces), then the machine's own families.
  static QStringList families();

  QComboBox* familyBox = nullptr;
  QSpinBox* sizeBox = nullptr;
  QCheckBox* boldBox = nullptr;
  QCheckBox* italicBox = nullptr;
  QCheckBox* verticalBox = nullptr;
  QPushButton* colorButton = nullptr;
  QLabel* sample = nullptr;
  QDialogButtonBox* buttons = nullptr;

 private:
  void setColor(const QColor& c);
  void refreshSample();

  ColorPicker pickColor_;
  QColor color_;
};

}  // namespace qm
