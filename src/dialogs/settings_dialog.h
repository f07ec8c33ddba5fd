#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QVariant>
#include <functional>
#include <utility>
#include <vector>

#include "display/results_chart.h"
#include "settings/color_widgets.h"
#include "settings/display_look.h"
#include "settings/setting_ranges.h"
#include "ui/prompter.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace qm {

class CountingSession;

// The settings dialog "设置". Opens filled from the settings file and the
// session's values in effect; every change shows at once through the
// preview, as the look 确定 would give. It writes nothing itself except the
// two font pickers of "系统"; storeValues() stores the rest on OK.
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
  static int marginBottomMax() { return MarginBottomMax(); }

  static QString directionText(int index);
  static const char* const kSeatsLockedNote;
  static const char* const kVerticalHowTo;

  // Called with the look to show whenever a value changes, and with the
  // stored look on 取消.
  using Preview = std::function<void(const DisplayLook&)>;

  // `chart` is the chart's look as the screen shows it now: what the chart
  // editor or a template set stays, and its fonts are the dialog's to start
  // from.
  SettingsDialog(CountingSession& session, Prompter& prompter, QString programDir,
                 const ChartLook& chart, Preview preview, QWidget* parent);

  // Run on 确定: stores, in one write of the file, what was changed here, the
  // session's values in effect and the chart's title, subtitle and name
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
  // The projector's screen alone shows the chart (presenter mode), and
  // which screen that is.
  QCheckBox* presenterModeBox = nullptr;
  QComboBox* projectorScreenBox = nullptr;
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

  // The look 确定 would give, as the preview shows it.
  DisplayLook look() const;

  void reject() override;

 private:
  void previewChanges();
  void chooseInfoFont();
  void chooseButtonFont();
  void chooseTitleFont();
  void chooseSubtitleFont();
  void browseBackImage();
  void choosePanelColor(ColorPanel* panel);
  void chooseLabelColor(ColorLabel* label);
  void chooseAxisFont();
  void showVerticalHowTo();
  // Runs a handler; a settings file that cannot be written shows its error
  // and the dialog stays usable.
  void guard(const std::function<void()>& handler);

  // One key as the dialog leaves it.
  struct StoredValue {
    enum class Source {
      Dialog,    // stored when changed in the dialog
      InEffect,  // the session's value: stored when the file says otherwise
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
  // The keys and values 确定 would write.
  std::vector<std::pair<const char*, QVariant>> pendingWrites() const;
  std::vector<StoredValue> shown_;  // as the dialog opened

  QWidget* buildSystemTab();
  QWidget* buildChartTab();
  void loadValues();
  void connectHandlers();

  CountingSession& session_;
  Prompter& prompter_;
  QString programDir_;
  const ChartLook openedChart_;
  // The chart with the fonts chosen here.
  ChartLook chart_;
  Preview preview_;
};

}  // namespace qm
