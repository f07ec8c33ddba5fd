#include "settings/config_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "app/main_window.h"
#include "display/chart_widget.h"
#include "display/mark_button.h"
#include "settings/colors.h"

namespace qm {

namespace {

// Captions written with CR or CR LF break the line on screen.
QString ScreenText(QString s) {
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

QColor LabelColor(const QLabel* l) {
  return l->palette().color(QPalette::WindowText);
}

// A small "font" picture for the title and subtitle font buttons.
QIcon FontIcon() {
  QPixmap pm(40, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f(QStringLiteral("Serif"));
  f.setPixelSize(30);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0x1F, 0x3A, 0x93));
  p.drawText(QRect(0, -2, 40, 36), Qt::AlignCenter, QStringLiteral("A"));
  p.fillRect(QRect(6, 33, 28, 5), QColor(0xC0, 0x1C, 0x28));
  return QIcon(pm);
}

Prompter::FontChoice ChoiceOf(const QFont& f, const QColor& c) {
  Prompter::FontChoice ch;
  ch.family = f.family();
  ch.pointSize = f.pointSize() > 0 ? f.pointSize() : 9;
  ch.color = c;
  ch.bold = f.bold();
  ch.italic = f.italic();
  return ch;
}

void ApplyChoice(QFont& f, QColor& c, const Prompter::FontChoice& ch) {
  f.setFamily(ch.family);
  if (ch.pointSize > 0) f.setPointSize(ch.pointSize);
  f.setBold(ch.bold);
  f.setItalic(ch.italic);
  c = ch.color;
}

QSpinBox* NumberBox(int lo, int hi, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setRange(lo, hi);
  s->setAccelerated(true);
  return s;
}

}  // namespace

// --- ColorPanel -------------------------------------------------------------

ColorPanel::ColorPanel(const QString& caption, QWidget* parent)
    : QFrame(parent), caption_(caption) {
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setLineWidth(1);
}

void ColorPanel::setColorValue(int v) {
  value_ = v;
  update();
}

QColor ColorPanel::color() const {
  return ColorFromInt(value_);
}

QSize ColorPanel::sizeHint() const {
  const QFontMetrics fm(font());
  return {std::max(72, fm.horizontalAdvance(caption_) + 24), fm.height() + 14};
}

void ColorPanel::paintEvent(QPaintEvent* e) {
  {
    QPainter p(this);
    const QColor c = color();
    p.fillRect(contentsRect(), c);
    // Caption in black or white, whichever reads on the colour.
    p.setPen(c.lightness() > 140 ? Qt::black : Qt::white);
    p.drawText(contentsRect(), Qt::AlignCenter, caption_);
  }
  QFrame::paintEvent(e);
}

void ColorPanel::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  Q_EMIT doubleClicked();
}

// --- ColorLabel -------------------------------------------------------------

ColorLabel::ColorLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setToolTip(QStringLiteral("双击修改颜色"));
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::StyledPanel);
  setMinimumHeight(fontMetrics().height() + 10);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

void ColorLabel::setColorValue(int v) {
  value_ = v;
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, ColorFromInt(v));
  setPalette(pal);
}

void ColorLabel::mouseDoubleClickEvent(QMouseEvent* e) {
  e->accept();
  Q_EMIT doubleClicked();
}

// --- FileNameEdit -----------------------------------------------------------

FileNameEdit::FileNameEdit(QWidget* parent) : QWidget(parent) {
  edit = new QLineEdit(this);
  browse = new QToolButton(this);
  browse->setText(QStringLiteral("…"));
  browse->setToolTip(QStringLiteral("浏览"));
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(2);
  lay->addWidget(edit, 1);
  lay->addWidget(browse);
  connect(browse, &QToolButton::clicked, this, &FileNameEdit::browseClicked);
}

QString FileNameEdit::fileName() const {
  return edit->text();
}
void FileNameEdit::setFileName(const QString& f) {
  edit->setText(f);
}

// --- Tfrm_config ------------------------------------------------------------

const char* const Tfrm_config::kVerticalHowTo =
    "候选人竖向显示设置方法：\r\n\r\n字体选择一个带@的(可以在正常字体前面自己加)。";

int Tfrm_config::MarginBottomMax() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 1080;
}

QString Tfrm_config::DirectionText(int index) {
  static const char* const kItems[] = {"上到下", "下到上", "左到右", "右到左",   "从中央",
                                       "从左上", "从左下", "辐射",   "对角线上", "对角线下"};
  return index >= 0 && index < 10 ? QString::fromUtf8(kItems[index]) : QString();
}

Tfrm_config::Tfrm_config(Tfrm_main& main) : QDialog(&main), main_(main) {
  setObjectName(QStringLiteral("frm_config"));
  setWindowTitle(QStringLiteral("设置"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setModal(true);

  PageControl1 = new QTabWidget(this);
  TabSheet1 = BuildSystemTab();
  TabSheet2 = BuildChartTab();
  PageControl1->addTab(TabSheet1, QStringLiteral("系统"));
  PageControl1->addTab(TabSheet2, QStringLiteral("柱状图"));
  PageControl1->setCurrentIndex(0);

  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setDefault(true);
  btn_cancel = new QPushButton(QStringLiteral("取消"), this);
  connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(PageControl1);
  lay->addLayout(buttons);

  // Controls answer to their names, as the handlers and tests know them.
  const std::pair<QObject*, const char*> named[] = {{PageControl1, "PageControl1"},
                                                    {TabSheet1, "TabSheet1"},
                                                    {TabSheet2, "TabSheet2"},
                                                    {btn_ok, "btn_ok"},
                                                    {btn_cancel, "btn_cancel"},
                                                    {cb_Checkall, "cb_Checkall"},
                                                    {cb_ShowNo, "cb_ShowNo"},
                                                    {cb_autoconfig, "cb_autoconfig"},
                                                    {CB_DoubleScreen, "CB_DoubleScreen"},
                                                    {Label2, "Label2"},
                                                    {edt_BDY, "edt_BDY"},
                                                    {GroupBox_lbls, "GroupBox_lbls"},
                                                    {RzBitBtn1, "RzBitBtn1"},
                                                    {cb_ShowInfoLbls, "cb_ShowInfoLbls"},
                                                    {lbl_yxp, "lbl_yxp"},
                                                    {lbl_wxp, "lbl_wxp"},
                                                    {lbl_qxp, "lbl_qxp"},
                                                    {lbl_bdy, "lbl_bdy"},
                                                    {lbl_all, "lbl_all"},
                                                    {lbl_no, "lbl_no"},
                                                    {GroupBox_btns, "GroupBox_btns"},
                                                    {btn_font_btns, "btn_font_btns"},
                                                    {edt_top_btns, "edt_top_btns"},
                                                    {edt_height_btns, "edt_height_btns"},
                                                    {Cbb_icon, "Cbb_icon"},
                                                    {cbb_TransparentMode, "cbb_TransparentMode"},
                                                    {pnl_btns_color, "pnl_btns_color"},
                                                    {pnl_btns_FocusColor, "pnl_btns_FocusColor"},
                                                    {edt_title, "edt_title"},
                                                    {btn_font_title, "btn_font_title"},
                                                    {edt_Subtitle, "edt_Subtitle"},
                                                    {btn_font_SubTitle, "btn_font_SubTitle"},
                                                    {Label7, "Label7"},
                                                    {file_back, "file_back"},
                                                    {Label9, "Label9"},
                                                    {edt_MarginBottom, "edt_MarginBottom"},
                                                    {cb_view3D, "cb_view3D"},
                                                    {cb_view3DWalls, "cb_view3DWalls"},
                                                    {cb_BarPen, "cb_BarPen"},
                                                    {cb_BarColor, "cb_BarColor"},
                                                    {GroupBox_gradient, "GroupBox_gradient"},
                                                    {cbb_direction, "cbb_direction"},
                                                    {pnl_StartColor, "pnl_StartColor"},
                                                    {pnl_EndColor, "pnl_EndColor"},
                                                    {GroupBox_axis, "GroupBox_axis"},
                                                    {btn_font_bottom, "btn_font_bottom"},
                                                    {cb_alternate, "cb_alternate"},
                                                    {RzBitBtn2, "RzBitBtn2"}};
  for (const auto& [object, name] : named) object->setObjectName(QString::fromLatin1(name));

  FormCreate();
  Connect();
  setFixedSize(sizeHint());
}

QWidget* Tfrm_config::BuildSystemTab() {
  auto* page = new QWidget;

  cb_Checkall = new QCheckBox(QStringLiteral("默认全选"), page);
  cb_Checkall->setToolTip(QStringLiteral("新选票默认将全部候选人状态设置为“赞成”"));
  cb_ShowNo = new QCheckBox(QStringLiteral("提示编号"), page);
  cb_ShowNo->setToolTip(QStringLiteral("每张选票保存后显示选票的编号，方便会后核对"));
  cb_autoconfig = new QCheckBox(QStringLiteral("智能设置"), page);
  cb_autoconfig->setToolTip(QStringLiteral("根据候选人数量自动调整下述配置"));
  CB_DoubleScreen = new QCheckBox(QStringLiteral("双屏"), page);
  Label2 = new QLabel(QStringLiteral("应选人数"), page);
  edt_BDY = NumberBox(0, kSeatsMax, page);
  const QString seatsHint = QStringLiteral("超过此人数的选票会视为无效票");
  Label2->setToolTip(seatsHint);
  edt_BDY->setToolTip(seatsHint);
  Label2->setBuddy(edt_BDY);

  auto* general = new QGridLayout;
  general->addWidget(cb_Checkall, 0, 0);
  general->addWidget(cb_ShowNo, 0, 1);
  general->addWidget(cb_autoconfig, 1, 0);
  general->addWidget(CB_DoubleScreen, 1, 1);
  auto* seats = new QHBoxLayout;
  seats->addWidget(Label2);
  seats->addWidget(edt_BDY);
  seats->addStretch(1);
  general->addLayout(seats, 2, 0, 1, 2);
  general->setColumnStretch(2, 1);

  // Info labels of the main window.
  GroupBox_lbls = new QGroupBox(QStringLiteral("投票信息"), page);
  RzBitBtn1 = new QPushButton(QStringLiteral("字体"), GroupBox_lbls);
  cb_ShowInfoLbls = new QCheckBox(QStringLiteral("显示"), GroupBox_lbls);
  cb_ShowInfoLbls->setToolTip(QStringLiteral("将会影响选票信息、确定按钮等显示"));
  lbl_yxp = new ColorLabel(QStringLiteral("有效票"), GroupBox_lbls);
  lbl_wxp = new ColorLabel(QStringLiteral("废票"), GroupBox_lbls);
  lbl_qxp = new ColorLabel(QStringLiteral("弃权票"), GroupBox_lbls);
  lbl_bdy = new ColorLabel(QStringLiteral("应选人数"), GroupBox_lbls);
  lbl_all = new ColorLabel(QStringLiteral("总票数"), GroupBox_lbls);
  lbl_no = new ColorLabel(QStringLiteral("上次票号"), GroupBox_lbls);
  auto* lblsLay = new QGridLayout(GroupBox_lbls);
  lblsLay->addWidget(RzBitBtn1, 0, 0);
  lblsLay->addWidget(cb_ShowInfoLbls, 0, 1, 1, 2);
  ColorLabel* samples[] = {lbl_yxp, lbl_wxp, lbl_qxp, lbl_bdy, lbl_all, lbl_no};
  for (int i = 0; i < 6; ++i) lblsLay->addWidget(samples[i], 1 + i / 3, i % 3);
  for (int c = 0; c < 3; ++c) lblsLay->setColumnStretch(c, 1);

  // Mark buttons.
  GroupBox_btns = new QGroupBox(QStringLiteral("按钮"), page);
  btn_font_btns = new QPushButton(QStringLiteral("字体"), GroupBox_btns);
  edt_top_btns = NumberBox(kButtonTopMin, kButtonTopMax, GroupBox_btns);
  edt_height_btns = NumberBox(kButtonHeightMin, kButtonHeightMax, GroupBox_btns);
  Cbb_icon = new QComboBox(GroupBox_btns);
  Cbb_icon->addItems({QStringLiteral("左"), QStringLiteral("上")});
  cbb_TransparentMode = new QComboBox(GroupBox_btns);
  cbb_TransparentMode->addItems(
      {QStringLiteral("总是透明"), QStringLiteral("失去焦点"), QStringLiteral("不透明")});
  pnl_btns_color = new ColorPanel(QStringLiteral("不透明颜色"), GroupBox_btns);
  pnl_btns_FocusColor = new ColorPanel(QStringLiteral("聚焦颜色"), GroupBox_btns);

  auto* btnsLay = new QGridLayout(GroupBox_btns);
  auto caption = [](const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  btnsLay->addWidget(btn_font_btns, 0, 0, 1, 2);
  btnsLay->addWidget(caption(QStringLiteral("上"), GroupBox_btns), 0, 2);
  btnsLay->addWidget(edt_top_btns, 0, 3);
  btnsLay->addWidget(caption(QStringLiteral("高"), GroupBox_btns), 0, 4);
  btnsLay->addWidget(edt_height_btns, 0, 5);
  btnsLay->addWidget(caption(QStringLiteral("图标位置"), GroupBox_btns), 1, 0);
  btnsLay->addWidget(Cbb_icon, 1, 1);
  btnsLay->addWidget(caption(QStringLiteral("透明模式"), GroupBox_btns), 1, 2, 1, 2);
  btnsLay->addWidget(cbb_TransparentMode, 1, 4, 1, 2);
  btnsLay->addWidget(pnl_btns_color, 2, 0, 1, 3);
  btnsLay->addWidget(pnl_btns_FocusColor, 2, 3, 1, 3);

  auto* lay = new QVBoxLayout(page);
  lay->addLayout(general);
  lay->addWidget(GroupBox_lbls);
  lay->addWidget(GroupBox_btns);
  lay->addStretch(1);
  return page;
}

QWidget* Tfrm_config::BuildChartTab() {
  auto* page = new QWidget;

  edt_title = new QLineEdit(page);
  btn_font_title = new QToolButton(page);
  edt_Subtitle = new QLineEdit(page);
  btn_font_SubTitle = new QToolButton(page);
  const QIcon icon = FontIcon();
  for (QToolButton* b : {btn_font_title, btn_font_SubTitle}) {
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setToolTip(QStringLiteral("字体"));
  }
  Label7 = new QLabel(ScreenText(QStringLiteral("背景\r图片")), page);
  file_back = new FileNameEdit(page);
  Label9 = new QLabel(ScreenText(QStringLiteral("底部\r\n像素")), page);
  edt_MarginBottom = NumberBox(0, MarginBottomMax(), page);
  cb_view3D = new QCheckBox(QStringLiteral("3D"), page);
  cb_view3DWalls = new QCheckBox(QStringLiteral("壁板"), page);
  cb_view3DWalls->hide();  // carries its stored value through the dialog
  cb_BarPen = new QCheckBox(QStringLiteral("边框线"), page);
  cb_BarColor = new QCheckBox(QStringLiteral("单柱颜色"), page);
  cb_BarColor->setToolTip(QStringLiteral("如果感觉到柱子有闪烁请关闭此选项"));

  auto* top = new QGridLayout;
  top->addWidget(new QLabel(QStringLiteral("标题"), page), 0, 0);
  top->addWidget(edt_title, 0, 1, 1, 3);
  top->addWidget(btn_font_title, 0, 4);
  top->addWidget(new QLabel(QStringLiteral("副标题"), page), 1, 0);
  top->addWidget(edt_Subtitle, 1, 1, 1, 3);
  top->addWidget(btn_font_SubTitle, 1, 4);
  top->addWidget(Label7, 2, 0);
  top->addWidget(file_back, 2, 1, 1, 4);
  top->addWidget(Label9, 3, 0);
  auto* checks = new QHBoxLayout;
  checks->addWidget(edt_MarginBottom);
  checks->addSpacing(12);
  checks->addWidget(cb_view3D);
  checks->addWidget(cb_BarPen);
  checks->addWidget(cb_BarColor);
  checks->addStretch(1);
  top->addLayout(checks, 3, 1, 1, 4);
  top->setColumnStretch(1, 1);

  // Background gradient.
  GroupBox_gradient = new QGroupBox(QStringLiteral("背景渐变色"), page);
  cbb_direction = new QComboBox(GroupBox_gradient);
  for (int i = 0; i < 10; ++i) cbb_direction->addItem(DirectionText(i));
  pnl_StartColor = new ColorPanel(QStringLiteral("开始"), GroupBox_gradient);
  pnl_EndColor = new ColorPanel(QStringLiteral("结束"), GroupBox_gradient);
  auto* gradLay = new QGridLayout(GroupBox_gradient);
  gradLay->addWidget(new QLabel(QStringLiteral("方向"), GroupBox_gradient), 0, 0);
  gradLay->addWidget(cbb_direction, 0, 1);
  gradLay->addWidget(pnl_StartColor, 1, 0, 1, 2);
  gradLay->addWidget(pnl_EndColor, 2, 0, 1, 2);
  gradLay->setColumnStretch(1, 1);

  // Candidate names under the bars.
  GroupBox_axis = new QGroupBox(QStringLiteral("柱状图底轴"), page);
  btn_font_bottom = new QPushButton(QStringLiteral("字体"), GroupBox_axis);
  cb_alternate = new QCheckBox(QStringLiteral("错层显示"), GroupBox_axis);
  RzBitBtn2 = new QPushButton(QStringLiteral("竖\n\n向"), GroupBox_axis);
  RzBitBtn2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  auto* axisLay = new QGridLayout(GroupBox_axis);
  axisLay->addWidget(btn_font_bottom, 0, 0);
  axisLay->addWidget(cb_alternate, 1, 0);
  axisLay->addWidget(RzBitBtn2, 0, 1, 3, 1);
  axisLay->setRowStretch(2, 1);

  auto* groups = new QHBoxLayout;
  groups->addWidget(GroupBox_gradient, 3);
  groups->addWidget(GroupBox_axis, 2);

  auto* lay = new QVBoxLayout(page);
  lay->addLayout(top);
  lay->addLayout(groups);
  lay->addStretch(1);
  return page;
}

void Tfrm_config::FormCreate() {
  Settings& s = main_.settings();
  // The flags and the seat count in effect come from the window's memory.
  cb_Checkall->setChecked(main_.Checkall);
  cb_ShowNo->setChecked(main_.Showno);
  cb_autoconfig->setChecked(main_.AutoConfig);
  edt_BDY->setValue(main_.SeatCount);
  CB_DoubleScreen->setChecked(s.read(keys::DoubleScreen));

  cb_ShowInfoLbls->setChecked(s.read(keys::ShowInfoLbls));
  // Each sample shows the colour of the window's label; the stored value is
  // kept when it names that colour (a system colour stays one).
  const std::pair<ColorLabel*, std::pair<const QLabel*, IntKey>> samples[] = {
      {lbl_yxp, {main_.lbl_yxp, keys::YxpFontColor}},
      {lbl_wxp, {main_.lbl_wxp, keys::WxpFontColor}},
      {lbl_qxp, {main_.lbl_qxp, keys::QxpFontColor}},
      {lbl_bdy, {main_.lbl_bdy, keys::BDYFontColor}},
      {lbl_all, {main_.lbl_all, keys::AllFontColor}},
      {lbl_no, {main_.lbl_no, keys::NOFontColor}}};
  for (const auto& [sample, source] : samples) {
    const QColor shown = LabelColor(source.first);
    const int stored = s.read(source.second);
    sample->setColorValue(ColorFromInt(stored) == shown ? stored : ColorToInt(shown));
  }

  edt_top_btns->setValue(s.read(keys::TopBtns));
  edt_height_btns->setValue(s.read(keys::HeightBtnsDialog));
  Cbb_icon->setCurrentIndex(s.read(keys::Icon) == 0 ? 0 : 1);
  const int mode = s.read(keys::TransparentMode);
  cbb_TransparentMode->setCurrentIndex(mode >= 0 && mode <= 2 ? mode : 0);
  pnl_btns_color->setColorValue(s.read(keys::BtnsColor));
  pnl_btns_FocusColor->setColorValue(s.read(keys::BtnsFocusColor));

  edt_title->setText(s.read(keys::TitleDialog));
  edt_Subtitle->setText(s.read(keys::SubTitle));
  file_back->setFileName(s.read(keys::BackImage));
  edt_MarginBottom->setValue(s.read(keys::MarginBottom));
  cb_view3D->setChecked(s.read(keys::View3D));
  cb_view3DWalls->setChecked(s.read(keys::View3DWalls));
  cb_BarPen->setChecked(s.read(keys::BarPen));
  cb_BarColor->setChecked(s.read(keys::BarColorDialog));

  const int dir = s.read(keys::Direction);
  cbb_direction->setCurrentIndex(dir >= 0 && dir <= 9 ? dir : 0);
  pnl_StartColor->setColorValue(s.read(keys::StartColor));
  pnl_EndColor->setColorValue(s.read(keys::EndColor));
  cb_alternate->setChecked(s.read(keys::Alternate));
}

void Tfrm_config::Connect() {
  // Handlers run in the window's guard: a settings file that cannot be
  // written shows its error and the dialog stays usable.
  auto guarded = [this](void (Tfrm_config::*handler)()) {
    return [this, handler] { main_.Guard([this, handler] { (this->*handler)(); }); };
  };
  connect(cb_autoconfig, &QCheckBox::toggled, this, guarded(&Tfrm_config::cb_autoconfigClick));
  connect(RzBitBtn1, &QPushButton::clicked, this, guarded(&Tfrm_config::RzBitBtn1Click));
  connect(btn_font_btns, &QPushButton::clicked, this, guarded(&Tfrm_config::btn_font_btnsClick));
  connect(edt_top_btns, &QSpinBox::valueChanged, this, guarded(&Tfrm_config::edt_top_btnsChange));
  connect(edt_height_btns, &QSpinBox::valueChanged, this,
          guarded(&Tfrm_config::edt_height_btnsChange));
  connect(Cbb_icon, &QComboBox::currentIndexChanged, this, guarded(&Tfrm_config::Cbb_iconChange));
  connect(edt_title, &QLineEdit::textChanged, this, guarded(&Tfrm_config::edt_titleChange));
  connect(edt_Subtitle, &QLineEdit::textChanged, this, guarded(&Tfrm_config::edt_SubtitleChange));
  connect(btn_font_title, &QToolButton::clicked, this, guarded(&Tfrm_config::btn_font_titleClick));
  connect(btn_font_SubTitle, &QToolButton::clicked, this,
          guarded(&Tfrm_config::btn_font_SubTitleClick));
  connect(file_back, &FileNameEdit::browseClicked, this, guarded(&Tfrm_config::file_backBrowse));
  connect(edt_MarginBottom, &QSpinBox::valueChanged, this,
          guarded(&Tfrm_config::edt_MarginBottomChange));
  connect(cb_view3D, &QCheckBox::toggled, this, guarded(&Tfrm_config::cb_view3DClick));
  connect(cb_BarPen, &QCheckBox::toggled, this, guarded(&Tfrm_config::cb_BarPenClick));
  connect(cbb_direction, &QComboBox::currentIndexChanged, this,
          guarded(&Tfrm_config::cbb_directionChange));
  for (ColorPanel* p : {pnl_StartColor, pnl_EndColor, pnl_btns_color, pnl_btns_FocusColor})
    connect(p, &ColorPanel::doubleClicked, this, [this, p] { pnl_ColorDblClick(p); });
  for (ColorLabel* l : {lbl_yxp, lbl_wxp, lbl_qxp, lbl_bdy, lbl_all, lbl_no})
    connect(l, &ColorLabel::doubleClicked, this, [this, l] { lbl_ColorDblClick(l); });
  connect(btn_font_bottom, &QPushButton::clicked, this,
          guarded(&Tfrm_config::btn_font_bottomClick));
  connect(cb_alternate, &QCheckBox::toggled, this, guarded(&Tfrm_config::cb_alternateClick));
  connect(RzBitBtn2, &QPushButton::clicked, this, guarded(&Tfrm_config::RzBitBtn2Click));
}

bool Tfrm_config::MarkButtonsShown() const {
  return !main_.MarkButtons.empty() && main_.MarkButtons.front() &&
         !main_.MarkButtons.front()->isHidden();
}

void Tfrm_config::RepaintBottomPanels() {
  if (main_.pnl) main_.pnl->update();
  if (main_.pnl_lbls) main_.pnl_lbls->update();
}

void Tfrm_config::cb_autoconfigClick() {
  main_.AutoConfig = cb_autoconfig->isChecked();
  // The next drawing of the chart arms or disarms the name sizing.
  main_.DBChart->update();
}

void Tfrm_config::RzBitBtn1Click() {
  Settings& s = main_.settings();
  Prompter::FontChoice initial;
  initial.family = s.read(keys::FontNameLblsDialog);
  initial.pointSize = s.read(keys::FontSizeLblsDialog);
  const auto chosen = main_.prompter().chooseFont(initial);
  if (!chosen) return;
  s.write(writekeys::FontNameLbls, chosen->family);
  s.write(writekeys::FontSizeLbls, chosen->pointSize);
}

void Tfrm_config::btn_font_btnsClick() {
  Settings& s = main_.settings();
  Prompter::FontChoice initial;
  initial.family = s.read(keys::FontNameBtns);
  initial.pointSize = s.read(keys::FontSizeBtns);
  initial.color = ColorFromInt(s.read(keys::FontColorBtns));
  const auto chosen = main_.prompter().chooseFont(initial);
  if (!chosen) return;
  s.write(keys::FontNameBtns, chosen->family);
  s.write(keys::FontSizeBtns, chosen->pointSize);
  s.write(keys::FontColorBtns, ColorToInt(chosen->color));
}

void Tfrm_config::edt_top_btnsChange() {
  if (!MarkButtonsShown()) return;
  for (MarkButton* b : main_.MarkButtons)
    if (b) b->move(b->x(), edt_top_btns->value());
}

void Tfrm_config::edt_height_btnsChange() {
  if (!MarkButtonsShown()) return;
  for (MarkButton* b : main_.MarkButtons)
    if (b) b->resize(b->width(), edt_height_btns->value());
}

void Tfrm_config::Cbb_iconChange() {
  if (!MarkButtonsShown()) return;
  const auto layout =
      Cbb_icon->currentIndex() == 0 ? MarkButton::Layout::GlyphLeft : MarkButton::Layout::GlyphTop;
  for (MarkButton* b : main_.MarkButtons)
    if (b) b->setLayout(layout);
}

void Tfrm_config::edt_titleChange() {
  ChartLook look = main_.DBChart->look();
  look.titleLines = QStringList{edt_title->text()};
  main_.DBChart->setLook(look);
}

void Tfrm_config::edt_SubtitleChange() {
  ChartLook look = main_.DBChart->look();
  look.subtitleLines = QStringList{edt_Subtitle->text()};
  main_.DBChart->setLook(look);
}

void Tfrm_config::btn_font_titleClick() {
  ChartLook look = main_.DBChart->look();
  const auto chosen = main_.prompter().chooseFont(ChoiceOf(look.titleFont, look.titleColor));
  if (!chosen) return;
  ApplyChoice(look.titleFont, look.titleColor, *chosen);
  main_.DBChart->setLook(look);
}

void Tfrm_config::btn_font_SubTitleClick() {
  ChartLook look = main_.DBChart->look();
  const auto chosen = main_.prompter().chooseFont(ChoiceOf(look.subtitleFont, look.subtitleColor));
  if (!chosen) return;
  ApplyChoice(look.subtitleFont, look.subtitleColor, *chosen);
  main_.DBChart->setLook(look);
}

void Tfrm_config::file_backBrowse() {
  Prompter::FileDialog spec;
  spec.title = QStringLiteral("背景图片");
  spec.filter = QStringLiteral("图片文件|*.bmp;*.jpg;*.jpeg;*.png;*.gif|所有文件|*.*");
  spec.fileName = file_back->fileName();
  spec.directory = main_.programDir();
  const QString chosen = main_.prompter().openFile(spec);
  if (!chosen.isEmpty()) file_back->setFileName(QDir::toNativeSeparators(chosen));
}

void Tfrm_config::edt_MarginBottomChange() {
  ChartLook look = main_.DBChart->look();
  look.marginBottom = edt_MarginBottom->value();
  main_.DBChart->setLook(look);
}

void Tfrm_config::cb_view3DClick() {
  ChartLook look = main_.DBChart->look();
  look.view3D = cb_view3D->isChecked();
  main_.DBChart->setLook(look);
}

void Tfrm_config::cb_BarPenClick() {
  ChartLook look = main_.DBChart->look();
  look.barPen = cb_BarPen->isChecked();
  main_.DBChart->setLook(look);
}

void Tfrm_config::cbb_directionChange() {
  ChartLook look = main_.DBChart->look();
  look.gradientDirection = cbb_direction->currentIndex();
  main_.DBChart->setLook(look);
  RepaintBottomPanels();
}

void Tfrm_config::pnl_ColorDblClick(ColorPanel* panel) {
  const auto chosen = main_.prompter().chooseColor(panel->color());
  if (!chosen || !chosen->isValid()) return;
  panel->setColorValue(ColorToInt(*chosen));
  if (panel != pnl_StartColor && panel != pnl_EndColor) return;
  ChartLook look = main_.DBChart->look();
  (panel == pnl_StartColor ? look.gradientStart : look.gradientEnd) = panel->color();
  main_.DBChart->setLook(look);
  RepaintBottomPanels();
}

void Tfrm_config::lbl_ColorDblClick(ColorLabel* label) {
  const auto chosen = main_.prompter().chooseColor(ColorFromInt(label->colorValue()));
  if (chosen && chosen->isValid()) label->setColorValue(ColorToInt(*chosen));
}

void Tfrm_config::btn_font_bottomClick() {
  ChartLook look = main_.DBChart->look();
  const auto chosen = main_.prompter().chooseFont(ChoiceOf(look.axisFont, look.axisColor));
  if (!chosen) return;
  ApplyChoice(look.axisFont, look.axisColor, *chosen);
  // A vertical-writing face ("@" in its name) stands the names upright.
  look.axisAngle = chosen->family.contains(QLatin1Char('@')) ? 270 : 0;
  main_.DBChart->setLook(look);
}

void Tfrm_config::cb_alternateClick() {
  ChartLook look = main_.DBChart->look();
  look.alternate = cb_alternate->isChecked();
  main_.DBChart->setLook(look);
}

void Tfrm_config::RzBitBtn2Click() {
  main_.prompter().message(QString::fromUtf8(kVerticalHowTo));
}

}  // namespace qm
