#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QVariant>
#include <vector>

#include "settings/color_widgets.h"
#include "settings/setting_ranges.h"
#include "settings/settings_host.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace qm {

// The settings dialog "设置". Opens filled from the settings file and the
// main window's state; most changes show at once on the main window behind
// it. It writes nothing itself except the two font pickers of "系统";
// the window stores the rest on OK.
class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  // Smallest and largest values the numeric boxes take.
  static constexpr int kSeatsMax = ranges::Seats.max;
  static constexpr int kButtonTopMin = ranges::ButtonTop.min;
  static constexpr int kButtonTopMax = ranges::ButtonTop.max;
  static constexpr int kButtonHeightMin = ranges::ButtonHeight.min;
  static constexpr int kButtonHeightMax = ranges::ButtonHeight.max;
  // The bottom margin goes up to the screen's height.
  static int marginBottomMax();

  static QString directionText(int index);
  static const char* const kSeatsLockedNote;
  static const char* const kVerticalHowTo;

  SettingsDialog(SettingsHost& host, QWidget* parent);

  // Run on 确定: stores, in one write of the file, what was changed here, the
  // window's values in effect and the chart's title, subtitle and name
  // fonts (the chart editor's too) where they differ from the file. Writes
  // nothing when nothing differs. Throws when the file cannot be written.
  void storeValues();

  QTabWidget* tabs = nullptr;
  QWidget* systemTab = nullptr;  // 系统
  QWidget* chartTab = nullptr;   // 柱状图
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;

  // 系统
  QCheckBox* selectAllBox = nullptr;
  QCheckBox* showBallotNumberBox = nullptr;
  QCheckBox* autoSizeBox = nullptr;
  QCheckBox* doubleScreenBox = nullptr;
  QCheckBox* showLastBallotBox = nullptr;  // 显示上一张选票
  QLabel* seatsCaption = nullptr;
  QSpinBox* seatsBox = nullptr;
  QLabel* seatsLockedNote = nullptr;  // why the seat count cannot be changed now

  QGroupBox* infoGroup = nullptr;  // 投票信息
  QPushButton* infoFontButton = nullptr;
  QCheckBox* showInfoRowBox = nullptr;
  ColorLabel* validCountLabel = nullptr;
  ColorLabel* invalidCountLabel = nullptr;
  ColorLabel* abstainedCountLabel = nullptr;
  ColorLabel* seatsLabel = nullptr;
  ColorLabel* totalCountLabel = nullptr;
  ColorLabel* lastBallotLabel = nullptr;

  QGroupBox* buttonsGroup = nullptr;  // 按钮
  QPushButton* buttonFontButton = nullptr;
  QSpinBox* buttonTopBox = nullptr;
  QSpinBox* buttonHeightBox = nullptr;
  QComboBox* glyphLayoutBox = nullptr;
  QComboBox* transparentModeBox = nullptr;
  ColorPanel* buttonColorPanel = nullptr;
  ColorPanel* buttonFocusColorPanel = nullptr;

  // 柱状图
  QCheckBox* showElectedBox = nullptr;    // 显示当选
  QCheckBox* autoTableViewBox = nullptr;  // 姓名过小时表格显示
  QLineEdit* titleEdit = nullptr;
  QToolButton* titleFontButton = nullptr;
  QLineEdit* subtitleEdit = nullptr;
  QToolButton* subtitleFontButton = nullptr;
  QLabel* backImageCaption = nullptr;
  FileNameEdit* backImageEdit = nullptr;
  QLabel* marginBottomCaption = nullptr;
  QSpinBox* marginBottomBox = nullptr;
  QCheckBox* view3DBox = nullptr;
  QCheckBox* view3DWallsBox = nullptr;
  QCheckBox* barOutlineBox = nullptr;
  QCheckBox* barColorBox = nullptr;

  QGroupBox* gradientGroup = nullptr;  // 背景渐变色
  QComboBox* gradientDirectionBox = nullptr;
  ColorPanel* gradientStartPanel = nullptr;
  ColorPanel* gradientEndPanel = nullptr;

  QGroupBox* axisGroup = nullptr;  // 柱状图底轴
  QPushButton* axisFontButton = nullptr;
  QCheckBox* alternateBox = nullptr;
  QPushButton* verticalHowToButton = nullptr;

  // Handlers with an effect on the main window.
  void autoSizeToggled();
  void chooseInfoFont();
  void chooseButtonFont();
  void buttonTopChanged();
  void buttonHeightChanged();
  void glyphLayoutChanged();
  void titleChanged();
  void subtitleChanged();
  void chooseTitleFont();
  void chooseSubtitleFont();
  void browseBackImage();
  void marginBottomChanged();
  void view3DToggled();
  void barOutlineToggled();
  void gradientDirectionChanged();
  void choosePanelColor(ColorPanel* panel);
  void chooseLabelColor(ColorLabel* label);
  void chooseAxisFont();
  void alternateToggled();
  void showVerticalHowTo();

 private:
  // One key as the dialog leaves it.
  struct StoredValue {
    enum class Source {
      Dialog,    // stored when changed in the dialog
      InEffect,  // the window's value: stored when the file says otherwise
      Chart,     // the chart's: stored when the file says otherwise
    };
    StoredValue(const char* k, QVariant v, Source src = Source::Dialog, QVariant file = {})
        : key(k), value(std::move(v)), source(src), stored(std::move(file)) {}
    const char* key;
    QVariant value;
    Source source;
    QVariant stored;  // what the file gives, for InEffect and Chart
  };
  std::vector<StoredValue> currentValues() const;
  std::vector<StoredValue> shown_;  // as the dialog opened

  QWidget* buildSystemTab();
  QWidget* buildChartTab();
  void loadValues();
  void connectHandlers();

  SettingsHost& host_;
};

}  // namespace qm
