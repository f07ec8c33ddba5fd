#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace qm {

class Tfrm_main;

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

// The settings dialog "设置". Opens filled from the settings file and the
// main window's state; most changes show at once on the main window behind
// it. It writes nothing itself except the two font pickers of "系统";
// Tfrm_main::SaveSettings stores the rest on OK.
class Tfrm_config : public QDialog {
  Q_OBJECT
 public:
  // Smallest and largest values the numeric boxes take.
  static constexpr int kSeatsMax = 999;
  static constexpr int kButtonTopMin = -10;
  static constexpr int kButtonTopMax = 110;
  static constexpr int kButtonHeightMin = 16;
  static constexpr int kButtonHeightMax = 120;
  // The bottom margin goes up to the screen's height.
  static int MarginBottomMax();

  static QString DirectionText(int index);
  static const char* const kVerticalHowTo;

  explicit Tfrm_config(Tfrm_main& main);

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;  // 系统
  QWidget* TabSheet2 = nullptr;  // 柱状图
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

  // 系统
  QCheckBox* cb_Checkall = nullptr;
  QCheckBox* cb_ShowNo = nullptr;
  QCheckBox* cb_autoconfig = nullptr;
  QCheckBox* CB_DoubleScreen = nullptr;
  QLabel* Label2 = nullptr;
  QSpinBox* edt_BDY = nullptr;

  QGroupBox* GroupBox_lbls = nullptr;  // 投票信息
  QPushButton* RzBitBtn1 = nullptr;
  QCheckBox* cb_ShowInfoLbls = nullptr;
  ColorLabel* lbl_yxp = nullptr;
  ColorLabel* lbl_wxp = nullptr;
  ColorLabel* lbl_qxp = nullptr;
  ColorLabel* lbl_bdy = nullptr;
  ColorLabel* lbl_all = nullptr;
  ColorLabel* lbl_no = nullptr;

  QGroupBox* GroupBox_btns = nullptr;  // 按钮
  QPushButton* btn_font_btns = nullptr;
  QSpinBox* edt_top_btns = nullptr;
  QSpinBox* edt_height_btns = nullptr;
  QComboBox* Cbb_icon = nullptr;
  QComboBox* cbb_TransparentMode = nullptr;
  ColorPanel* pnl_btns_color = nullptr;
  ColorPanel* pnl_btns_FocusColor = nullptr;

  // 柱状图
  QLineEdit* edt_title = nullptr;
  QToolButton* btn_font_title = nullptr;
  QLineEdit* edt_Subtitle = nullptr;
  QToolButton* btn_font_SubTitle = nullptr;
  QLabel* Label7 = nullptr;
  FileNameEdit* file_back = nullptr;
  QLabel* Label9 = nullptr;
  QSpinBox* edt_MarginBottom = nullptr;
  QCheckBox* cb_view3D = nullptr;
  QCheckBox* cb_view3DWalls = nullptr;
  QCheckBox* cb_BarPen = nullptr;
  QCheckBox* cb_BarColor = nullptr;

  QGroupBox* GroupBox_gradient = nullptr;  // 背景渐变色
  QComboBox* cbb_direction = nullptr;
  ColorPanel* pnl_StartColor = nullptr;
  ColorPanel* pnl_EndColor = nullptr;

  QGroupBox* GroupBox_axis = nullptr;  // 柱状图底轴
  QPushButton* btn_font_bottom = nullptr;
  QCheckBox* cb_alternate = nullptr;
  QPushButton* RzBitBtn2 = nullptr;

  // Handlers with an effect on the main window.
  void cb_autoconfigClick();
  void RzBitBtn1Click();
  void btn_font_btnsClick();
  void edt_top_btnsChange();
  void edt_height_btnsChange();
  void Cbb_iconChange();
  void edt_titleChange();
  void edt_SubtitleChange();
  void btn_font_titleClick();
  void btn_font_SubTitleClick();
  void file_backBrowse();
  void edt_MarginBottomChange();
  void cb_view3DClick();
  void cb_BarPenClick();
  void cbb_directionChange();
  void pnl_ColorDblClick(ColorPanel* panel);
  void lbl_ColorDblClick(ColorLabel* label);
  void btn_font_bottomClick();
  void cb_alternateClick();
  void RzBitBtn2Click();

 private:
  QWidget* BuildSystemTab();
  QWidget* BuildChartTab();
  void FormCreate();
  void Connect();
  // The mark buttons take previewed values only while they are shown.
  bool MarkButtonsShown() const;
  void RepaintBottomPanels();

  Tfrm_main& main_;
};

}  // namespace qm
