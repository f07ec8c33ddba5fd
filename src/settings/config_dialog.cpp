/*
 * Builds the modal settings window, fills it from the host's run state, settings and label
 * colours, and reports edits back while it is open. The constructor creates both tabs, names the
 * controls, loads the values and only then connects the signals, so that loading does not trigger
 * the handlers. Most chart handlers copy the host's current ChartLook, change the fields they own
 * and hand the copy to previewChartLook; the mark-button controls use narrower preview calls. The
 * info and button fonts differ: they are written to the settings as soon as they are chosen.
 * Dialogs for fonts, colours and files all go through the host's prompter.
 */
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

#include "display/chart_widget.h"
#include "display/mark_button.h"
#include "settings/colors.h"

namespace qm {

namespace {

// Captions written with CR or CR LF break the line on screen.
QString ScreenText(QString s) {
  // CR LF must go first: if single CRs were replaced before it, each pair would become two line
  // feeds and the caption would gain an empty line.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// A small "font" picture for the title and subtitle font buttons.
QIcon FontIcon() {
  QPixmap pixmap(40, 40);
  // A new pixmap starts with undefined contents, so it is cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f(QStringLiteral("Serif"));
  f.setPixelSize(30);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0x1F, 0x3A, 0x93));
  p.drawText(QRect(0, -2, 40, 36), Qt::AlignCenter, QStringLiteral("A"));
  p.fillRect(QRect(6, 33, 28, 5), QColor(0xC0, 0x1C, 0x28));
  return QIcon(pixmap);
}

// Packs a font and its colour into the form the font prompt takes. A font sized in pixels reports
// a point size of -1, and the prompt then starts at 9 points. ApplyChoice is the way back.
Prompter::FontChoice ChoiceOf(const QFont& f, const QColor& c) {
  Prompter::FontChoice ch;
  ch.family = f.family();
  ch.pointSize = f.pointSize() > 0 ? f.pointSize() : 9;
  ch.color = c;
  ch.bold = f.bold();
  ch.italic = f.italic();
  return ch;
}

// Writes a choice into an existing font, so attributes the choice does not carry, such as
// underline, stay as they were. A point size of 0 or less leaves the old size in place, while the
// colour is replaced in every case.
void ApplyChoice(QFont& f, QColor& c, const Prompter::FontChoice& ch) {
  f.setFamily(ch.family);
  if (ch.pointSize > 0) f.setPointSize(ch.pointSize);
  f.setBold(ch.bold);
  f.setItalic(ch.italic);
  c = ch.color;
}

// The range is set before a value arrives, so a later setValue outside it is clamped: with a range
// of 0 to 100, 120 becomes 100. The box belongs to the parent passed in.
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

// --- SettingsDialog ------------------------------------------------------------

const char* const SettingsDialog::kVerticalHowTo =
    "候选人竖向显示设置方法：\r\n\r\n字体选择一个带@的(可以在正常字体前面自己加)。";

// Upper limit for the bottom margin: the height of the primary screen, or 1080 when there is no
// screen to ask. BuildChartTab reads it once, when it sets the range of the box.
int SettingsDialog::MarginBottomMax() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 1080;
}

// The position in the table is the direction number itself, so the order of the entries must not
// change: 4 gives the fifth text, while -1 or 10 gives a null string. BuildChartTab fills the
// combo box from here in the same order.
QString SettingsDialog::DirectionText(int index) {
  static const char* const kItems[] = {"上到下", "下到上", "左到右", "右到左",   "从中央",
                                       "从左上", "从左下", "辐射",   "对角线上", "对角线下"};
  return index >= 0 && index < 10 ? QString::fromUtf8(kItems[index]) : QString();
}

SettingsDialog::SettingsDialog(SettingsHost& host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName(QStringLiteral("frm_config"));
  setWindowTitle(QStringLiteral("设置"));
  // This call replaces the whole set of flags, so each title-bar part that is wanted has to be
  // listed.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setModal(true);

  tabs = new QTabWidget(this);
  // The pages are created without a parent; addTab below hands them to the tab widget, which then
  // owns them.
  systemTab = BuildSystemTab();
  chartTab = BuildChartTab();
  tabs->addTab(systemTab, QStringLiteral("系统"));
  tabs->addTab(chartTab, QStringLiteral("柱状图"));
  tabs->setCurrentIndex(0);

  okButton = new QPushButton(QStringLiteral("确定"), this);
  // Makes Enter press this button when no other button takes the key.
  okButton->setDefault(true);
  cancelButton = new QPushButton(QStringLiteral("取消"), this);
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(tabs);
  lay->addLayout(buttons);

  // Controls answer to their names, as the handlers and tests know them.
  const std::pair<QObject*, const char*> named[] = {
      {tabs, "tabs"},
      {systemTab, "systemTab"},
      {chartTab, "chartTab"},
      {okButton, "okButton"},
      {cancelButton, "cancelButton"},
      {selectAllBox, "selectAllBox"},
      {showBallotNumberBox, "showBallotNumberBox"},
      {autoSizeBox, "autoSizeBox"},
      {doubleScreenBox, "doubleScreenBox"},
      {seatsCaption, "seatsCaption"},
      {seatsBox, "seatsBox"},
      {infoGroup, "infoGroup"},
      {infoFontButton, "infoFontButton"},
      {showInfoRowBox, "showInfoRowBox"},
      {validCountLabel, "validCountLabel"},
      {invalidCountLabel, "invalidCountLabel"},
      {abstainedCountLabel, "abstainedCountLabel"},
      {seatsLabel, "seatsLabel"},
      {totalCountLabel, "totalCountLabel"},
      {lastBallotLabel, "lastBallotLabel"},
      {buttonsGroup, "buttonsGroup"},
      {buttonFontButton, "buttonFontButton"},
      {buttonTopBox, "buttonTopBox"},
      {buttonHeightBox, "buttonHeightBox"},
      {glyphLayoutBox, "glyphLayoutBox"},
      {transparentModeBox, "transparentModeBox"},
      {buttonColorPanel, "buttonColorPanel"},
      {buttonFocusColorPanel, "buttonFocusColorPanel"},
      {titleEdit, "titleEdit"},
      {titleFontButton, "titleFontButton"},
      {subtitleEdit, "subtitleEdit"},
      {subtitleFontButton, "subtitleFontButton"},
      {backImageCaption, "backImageCaption"},
      {backImageEdit, "backImageEdit"},
      {marginBottomCaption, "marginBottomCaption"},
      {marginBottomBox, "marginBottomBox"},
      {view3DBox, "view3DBox"},
      {view3DWallsBox, "view3DWallsBox"},
      {barOutlineBox, "barOutlineBox"},
      {barColorBox, "barColorBox"},
      {gradientGroup, "gradientGroup"},
      {gradientDirectionBox, "gradientDirectionBox"},
      {gradientStartPanel, "gradientStartPanel"},
      {gradientEndPanel, "gradientEndPanel"},
      {axisGroup, "axisGroup"},
      {axisFontButton, "axisFontButton"},
      {alternateBox, "alternateBox"},
      {verticalHowToButton, "verticalHowToButton"}};
  // The table holds copies of the pointers, so it has to come after both Build functions have set
  // them. A control added to the dialog needs an entry here to be found by name.
  for (const auto& [object, name] : named) object->setObjectName(QString::fromLatin1(name));

  // Must stay ahead of Connect. Setting a check box, spin box or line edit from code emits the
  // same signals as a user's edit, and with the handlers attached the loading itself would send
  // previews built from half-loaded controls.
  loadValues();
  Connect();
  // Comes last, when all contents exist, because the size hint is taken once and then frozen.
  setFixedSize(sizeHint());
}

// Creates the controls of the first tab and lays them out, setting ranges and item lists but no
// stored values; those come from loadValues. The returned page has no parent yet, and the controls
// belong to it or to one of its group boxes.
QWidget* SettingsDialog::BuildSystemTab() {
  auto* page = new QWidget;

  selectAllBox = new QCheckBox(QStringLiteral("默认全选"), page);
  selectAllBox->setToolTip(QStringLiteral("新选票默认将全部候选人状态设置为“赞成”"));
  showBallotNumberBox = new QCheckBox(QStringLiteral("提示编号"), page);
  showBallotNumberBox->setToolTip(QStringLiteral("每张选票保存后显示选票的编号，方便会后核对"));
  autoSizeBox = new QCheckBox(QStringLiteral("智能设置"), page);
  autoSizeBox->setToolTip(QStringLiteral("根据候选人数量自动调整下述配置"));
  doubleScreenBox = new QCheckBox(QStringLiteral("双屏"), page);
  seatsCaption = new QLabel(QStringLiteral("应选人数"), page);
  seatsBox = NumberBox(0, kSeatsMax, page);
  const QString seatsHint = QStringLiteral("超过此人数的选票会视为无效票");
  seatsCaption->setToolTip(seatsHint);
  seatsBox->setToolTip(seatsHint);
  seatsCaption->setBuddy(seatsBox);

  auto* general = new QGridLayout;
  general->addWidget(selectAllBox, 0, 0);
  general->addWidget(showBallotNumberBox, 0, 1);
  general->addWidget(autoSizeBox, 1, 0);
  general->addWidget(doubleScreenBox, 1, 1);
  auto* seats = new QHBoxLayout;
  seats->addWidget(seatsCaption);
  seats->addWidget(seatsBox);
  seats->addStretch(1);
  general->addLayout(seats, 2, 0, 1, 2);
  // The empty third column takes the spare width, which keeps the two columns of check boxes close
  // together.
  general->setColumnStretch(2, 1);

  // Info labels of the main window.
  infoGroup = new QGroupBox(QStringLiteral("投票信息"), page);
  infoFontButton = new QPushButton(QStringLiteral("字体"), infoGroup);
  showInfoRowBox = new QCheckBox(QStringLiteral("显示"), infoGroup);
  showInfoRowBox->setToolTip(QStringLiteral("将会影响选票信息、确定按钮等显示"));
  validCountLabel = new ColorLabel(QStringLiteral("有效票"), infoGroup);
  invalidCountLabel = new ColorLabel(QStringLiteral("废票"), infoGroup);
  abstainedCountLabel = new ColorLabel(QStringLiteral("弃权票"), infoGroup);
  seatsLabel = new ColorLabel(QStringLiteral("应选人数"), infoGroup);
  totalCountLabel = new ColorLabel(QStringLiteral("总票数"), infoGroup);
  lastBallotLabel = new ColorLabel(QStringLiteral("上次票号"), infoGroup);
  auto* infoLayout = new QGridLayout(infoGroup);
  infoLayout->addWidget(infoFontButton, 0, 0);
  infoLayout->addWidget(showInfoRowBox, 0, 1, 1, 2);
  // The order here decides the position in the grid, three to a row.
  ColorLabel* samples[] = {validCountLabel, invalidCountLabel, abstainedCountLabel,
                           seatsLabel,      totalCountLabel,   lastBallotLabel};
  // Row 0 already holds the font button and the check box, so samples start at row 1: number 4,
  // the total, lands in row 1 + 4 / 3 = 2, column 4 % 3 = 1.
  for (int i = 0; i < 6; ++i) infoLayout->addWidget(samples[i], 1 + i / 3, i % 3);
  for (int c = 0; c < 3; ++c) infoLayout->setColumnStretch(c, 1);

  // Mark buttons.
  buttonsGroup = new QGroupBox(QStringLiteral("按钮"), page);
  buttonFontButton = new QPushButton(QStringLiteral("字体"), buttonsGroup);
  // Both boxes are limited to the allowed button geometry, so a stored value outside it is shown
  // as the nearest limit.
  buttonTopBox = NumberBox(kButtonTopMin, kButtonTopMax, buttonsGroup);
  buttonHeightBox = NumberBox(kButtonHeightMin, kButtonHeightMax, buttonsGroup);
  glyphLayoutBox = new QComboBox(buttonsGroup);
  // The item order carries meaning: loadValues and glyphLayoutChanged both take index 0 as the
  // glyph on the left and the other as the glyph on top.
  glyphLayoutBox->addItems({QStringLiteral("左"), QStringLiteral("上")});
  transparentModeBox = new QComboBox(buttonsGroup);
  // The index of an item is the stored mode, 0 to 2, so entries must not be reordered or inserted
  // before others.
  transparentModeBox->addItems(
      {QStringLiteral("总是透明"), QStringLiteral("失去焦点"), QStringLiteral("不透明")});
  buttonColorPanel = new ColorPanel(QStringLiteral("不透明颜色"), buttonsGroup);
  buttonFocusColorPanel = new ColorPanel(QStringLiteral("聚焦颜色"), buttonsGroup);

  auto* buttonsLayout = new QGridLayout(buttonsGroup);
  // Makes the right-aligned captions of this group; the parent owns each label, so no pointer is
  // kept.
  auto caption = [](const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  buttonsLayout->addWidget(buttonFontButton, 0, 0, 1, 2);
  buttonsLayout->addWidget(caption(QStringLiteral("上"), buttonsGroup), 0, 2);
  buttonsLayout->addWidget(buttonTopBox, 0, 3);
  buttonsLayout->addWidget(caption(QStringLiteral("高"), buttonsGroup), 0, 4);
  buttonsLayout->addWidget(buttonHeightBox, 0, 5);
  buttonsLayout->addWidget(caption(QStringLiteral("图标位置"), buttonsGroup), 1, 0);
  buttonsLayout->addWidget(glyphLayoutBox, 1, 1);
  buttonsLayout->addWidget(caption(QStringLiteral("透明模式"), buttonsGroup), 1, 2, 1, 2);
  buttonsLayout->addWidget(transparentModeBox, 1, 4, 1, 2);
  buttonsLayout->addWidget(buttonColorPanel, 2, 0, 1, 3);
  buttonsLayout->addWidget(buttonFocusColorPanel, 2, 3, 1, 3);

  auto* lay = new QVBoxLayout(page);
  lay->addLayout(general);
  lay->addWidget(infoGroup);
  lay->addWidget(buttonsGroup);
  lay->addStretch(1);
  return page;
}

// Creates the controls of the second tab on the same terms as the first: an unparented page is
// returned and the values are loaded afterwards. MarginBottomMax has to be known here, because it
// bounds the margin box.
QWidget* SettingsDialog::BuildChartTab() {
  auto* page = new QWidget;

  titleEdit = new QLineEdit(page);
  titleFontButton = new QToolButton(page);
  subtitleEdit = new QLineEdit(page);
  subtitleFontButton = new QToolButton(page);
  // Drawn once and shared by both buttons. The picture is 40 pixels square and shown at 20.
  const QIcon icon = FontIcon();
  for (QToolButton* b : {titleFontButton, subtitleFontButton}) {
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setToolTip(QStringLiteral("字体"));
  }
  backImageCaption = new QLabel(ScreenText(QStringLiteral("背景\r图片")), page);
  backImageEdit = new FileNameEdit(page);
  marginBottomCaption = new QLabel(ScreenText(QStringLiteral("底部\r\n像素")), page);
  marginBottomBox = NumberBox(0, MarginBottomMax(), page);
  view3DBox = new QCheckBox(QStringLiteral("3D"), page);
  view3DWallsBox = new QCheckBox(QStringLiteral("壁板"), page);
  view3DWallsBox->hide();  // carries its stored value through the dialog
  barOutlineBox = new QCheckBox(QStringLiteral("边框线"), page);
  barColorBox = new QCheckBox(QStringLiteral("单柱颜色"), page);
  barColorBox->setToolTip(QStringLiteral("如果感觉到柱子有闪烁请关闭此选项"));

  auto* top = new QGridLayout;
  top->addWidget(new QLabel(QStringLiteral("标题"), page), 0, 0);
  top->addWidget(titleEdit, 0, 1, 1, 3);
  top->addWidget(titleFontButton, 0, 4);
  top->addWidget(new QLabel(QStringLiteral("副标题"), page), 1, 0);
  top->addWidget(subtitleEdit, 1, 1, 1, 3);
  top->addWidget(subtitleFontButton, 1, 4);
  top->addWidget(backImageCaption, 2, 0);
  top->addWidget(backImageEdit, 2, 1, 1, 4);
  top->addWidget(marginBottomCaption, 3, 0);
  auto* checks = new QHBoxLayout;
  checks->addWidget(marginBottomBox);
  checks->addSpacing(12);
  checks->addWidget(view3DBox);
  checks->addWidget(barOutlineBox);
  checks->addWidget(barColorBox);
  checks->addStretch(1);
  top->addLayout(checks, 3, 1, 1, 4);
  top->setColumnStretch(1, 1);

  // Background gradient.
  gradientGroup = new QGroupBox(QStringLiteral("背景渐变色"), page);
  gradientDirectionBox = new QComboBox(gradientGroup);
  // Filling the list by index makes the current index equal to the stored direction, which
  // loadValues and gradientDirectionChanged rely on. The 10 must match the length of the table in
  // DirectionText.
  for (int i = 0; i < 10; ++i) gradientDirectionBox->addItem(DirectionText(i));
  gradientStartPanel = new ColorPanel(QStringLiteral("开始"), gradientGroup);
  gradientEndPanel = new ColorPanel(QStringLiteral("结束"), gradientGroup);
  auto* gradLay = new QGridLayout(gradientGroup);
  gradLay->addWidget(new QLabel(QStringLiteral("方向"), gradientGroup), 0, 0);
  gradLay->addWidget(gradientDirectionBox, 0, 1);
  gradLay->addWidget(gradientStartPanel, 1, 0, 1, 2);
  gradLay->addWidget(gradientEndPanel, 2, 0, 1, 2);
  gradLay->setColumnStretch(1, 1);

  // Candidate names under the bars.
  axisGroup = new QGroupBox(QStringLiteral("柱状图底轴"), page);
  axisFontButton = new QPushButton(QStringLiteral("字体"), axisGroup);
  alternateBox = new QCheckBox(QStringLiteral("错层显示"), axisGroup);
  verticalHowToButton = new QPushButton(QStringLiteral("竖\n\n向"), axisGroup);
  // Lets the button grow down the three rows it spans, so its caption can stand vertically, while
  // its width stays at the hint.
  verticalHowToButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  auto* axisLay = new QGridLayout(axisGroup);
  axisLay->addWidget(axisFontButton, 0, 0);
  axisLay->addWidget(alternateBox, 1, 0);
  axisLay->addWidget(verticalHowToButton, 0, 1, 3, 1);
  // The empty last row takes up the spare height, keeping the font button and the check box at the
  // top.
  axisLay->setRowStretch(2, 1);

  auto* groups = new QHBoxLayout;
  // Spare width is shared 3 to 2 between the gradient and the axis group.
  groups->addWidget(gradientGroup, 3);
  groups->addWidget(axisGroup, 2);

  auto* lay = new QVBoxLayout(page);
  lay->addLayout(top);
  lay->addLayout(groups);
  lay->addStretch(1);
  return page;
}

// Brings the controls to the state in effect, from three sources: the run state for the flags and
// seats, the host for the label colours, and the settings for the rest. It assumes that both tabs
// are built and that no handler is connected yet.
void SettingsDialog::loadValues() {
  Settings& s = host_.settings();
  // The flags and the seat count in effect come from the window's memory.
  const RunState& run = host_.runState();
  selectAllBox->setChecked(run.selectAllByDefault);
  showBallotNumberBox->setChecked(run.showBallotNumber);
  autoSizeBox->setChecked(run.autoSize);
  seatsBox->setValue(run.seats);
  doubleScreenBox->setChecked(s.read(keys::DoubleScreen));

  showInfoRowBox->setChecked(s.read(keys::ShowInfoLbls));
  // Each sample shows the colour of the window's label; the stored value is
  // kept when it names that colour (a system colour stays one).
  const std::pair<ColorLabel*, std::pair<InfoLabel, IntKey>> samples[] = {
      {validCountLabel, {InfoLabel::Valid, keys::YxpFontColor}},
      {invalidCountLabel, {InfoLabel::Invalid, keys::WxpFontColor}},
      {abstainedCountLabel, {InfoLabel::Abstained, keys::QxpFontColor}},
      {seatsLabel, {InfoLabel::Seats, keys::BDYFontColor}},
      {totalCountLabel, {InfoLabel::Total, keys::AllFontColor}},
      {lastBallotLabel, {InfoLabel::LastBallot, keys::NOFontColor}}};
  for (const auto& [sample, source] : samples) {
    const QColor shown = host_.infoLabelColor(source.first);
    const int stored = s.read(source.second);
    // The integer is kept only if it resolves to the colour on screen. A stored -16777201 beside a
    // label showing F0F0F0 stays -16777201; beside a pure red label it is replaced by ColorToInt's
    // 255.
    sample->setColorValue(ColorFromInt(stored) == shown ? stored : ColorToInt(shown));
  }

  buttonTopBox->setValue(s.read(keys::TopBtns));
  buttonHeightBox->setValue(s.read(keys::HeightBtnsDialog));
  // The combo box has two items, so any stored value other than 0 selects the second.
  glyphLayoutBox->setCurrentIndex(s.read(keys::Icon) == 0 ? 0 : 1);
  const int mode = s.read(keys::TransparentMode);
  // A mode outside 0 to 2 falls back to the first item; passing it on, say 7, would leave the box
  // without a selection.
  transparentModeBox->setCurrentIndex(mode >= 0 && mode <= 2 ? mode : 0);
  buttonColorPanel->setColorValue(s.read(keys::BtnsColor));
  buttonFocusColorPanel->setColorValue(s.read(keys::BtnsFocusColor));

  titleEdit->setText(s.read(keys::TitleDialog));
  subtitleEdit->setText(s.read(keys::SubTitle));
  backImageEdit->setFileName(s.read(keys::BackImage));
  marginBottomBox->setValue(s.read(keys::MarginBottom));
  view3DBox->setChecked(s.read(keys::View3D));
  view3DWallsBox->setChecked(s.read(keys::View3DWalls));
  barOutlineBox->setChecked(s.read(keys::BarPen));
  barColorBox->setChecked(s.read(keys::BarColorDialog));

  const int dir = s.read(keys::Direction);
  // Same fallback as for the mode: a stored 12 selects direction 0, and 9 is the last one
  // accepted.
  gradientDirectionBox->setCurrentIndex(dir >= 0 && dir <= 9 ? dir : 0);
  gradientStartPanel->setColorValue(s.read(keys::StartColor));
  gradientEndPanel->setColorValue(s.read(keys::EndColor));
  alternateBox->setChecked(s.read(keys::Alternate));
}

// Attaches the handlers once the values are loaded. Controls without a connection here, such as
// the seat count, the double-screen box and the transparency mode, only hold their value and cause
// no preview while the dialog is open.
void SettingsDialog::Connect() {
  // Handlers run in the window's guard: a settings file that cannot be
  // written shows its error and the dialog stays usable.
  auto guarded = [this](void (SettingsDialog::*handler)()) {
    // The member pointer is captured by value, because the lambda outlives this call. It takes no
    // arguments, so whatever the signal carries is dropped and the handler reads the control
    // instead.
    return [this, handler] { host_.guard([this, handler] { (this->*handler)(); }); };
  };
  connect(autoSizeBox, &QCheckBox::toggled, this, guarded(&SettingsDialog::autoSizeToggled));
  connect(infoFontButton, &QPushButton::clicked, this, guarded(&SettingsDialog::chooseInfoFont));
  connect(buttonFontButton, &QPushButton::clicked, this,
          guarded(&SettingsDialog::chooseButtonFont));
  connect(buttonTopBox, &QSpinBox::valueChanged, this, guarded(&SettingsDialog::buttonTopChanged));
  connect(buttonHeightBox, &QSpinBox::valueChanged, this,
          guarded(&SettingsDialog::buttonHeightChanged));
  connect(glyphLayoutBox, &QComboBox::currentIndexChanged, this,
          guarded(&SettingsDialog::glyphLayoutChanged));
  connect(titleEdit, &QLineEdit::textChanged, this, guarded(&SettingsDialog::titleChanged));
  connect(subtitleEdit, &QLineEdit::textChanged, this, guarded(&SettingsDialog::subtitleChanged));
  connect(titleFontButton, &QToolButton::clicked, this, guarded(&SettingsDialog::chooseTitleFont));
  connect(subtitleFontButton, &QToolButton::clicked, this,
          guarded(&SettingsDialog::chooseSubtitleFont));
  connect(backImageEdit, &FileNameEdit::browseClicked, this,
          guarded(&SettingsDialog::browseBackImage));
  connect(marginBottomBox, &QSpinBox::valueChanged, this,
          guarded(&SettingsDialog::marginBottomChanged));
  connect(view3DBox, &QCheckBox::toggled, this, guarded(&SettingsDialog::view3DToggled));
  connect(barOutlineBox, &QCheckBox::toggled, this, guarded(&SettingsDialog::barOutlineToggled));
  connect(gradientDirectionBox, &QComboBox::currentIndexChanged, this,
          guarded(&SettingsDialog::gradientDirectionChanged));
  // Each connection captures its own panel, so one handler serves all four and is told which one
  // was clicked.
  for (ColorPanel* p :
       {gradientStartPanel, gradientEndPanel, buttonColorPanel, buttonFocusColorPanel})
    connect(p, &ColorPanel::doubleClicked, this, [this, p] { choosePanelColor(p); });
  // The six samples share a handler in the same way.
  for (ColorLabel* l : {validCountLabel, invalidCountLabel, abstainedCountLabel, seatsLabel,
                        totalCountLabel, lastBallotLabel})
    connect(l, &ColorLabel::doubleClicked, this, [this, l] { chooseLabelColor(l); });
  connect(axisFontButton, &QPushButton::clicked, this, guarded(&SettingsDialog::chooseAxisFont));
  connect(alternateBox, &QCheckBox::toggled, this, guarded(&SettingsDialog::alternateToggled));
  connect(verticalHowToButton, &QPushButton::clicked, this,
          guarded(&SettingsDialog::showVerticalHowTo));
}

// Reports the new state in both directions, so the host hears about switching off as well as on.
void SettingsDialog::autoSizeToggled() {
  host_.previewAutoSize(autoSizeBox->isChecked());
}

// Lets the user pick the font of the info labels and writes it at once, without waiting for the OK
// button. Only family and size take part: a colour, bold or italic picked in the prompt is not
// stored. The starting values come from the dialog's own read keys, while the result goes to the
// separate write keys.
void SettingsDialog::chooseInfoFont() {
  Settings& s = host_.settings();
  Prompter::FontChoice initial;
  initial.family = s.read(keys::FontNameLblsDialog);
  initial.pointSize = s.read(keys::FontSizeLblsDialog);
  const auto chosen = host_.prompter().chooseFont(initial);
  // An empty result means that nothing was picked, and the settings stay untouched.
  if (!chosen) return;
  s.write(writekeys::FontNameLbls, chosen->family);
  s.write(writekeys::FontSizeLbls, chosen->pointSize);
}

// Works like chooseInfoFont but carries the colour too, and reads and writes the same keys. Bold
// and italic are not stored.
void SettingsDialog::chooseButtonFont() {
  Settings& s = host_.settings();
  Prompter::FontChoice initial;
  initial.family = s.read(keys::FontNameBtns);
  initial.pointSize = s.read(keys::FontSizeBtns);
  initial.color = ColorFromInt(s.read(keys::FontColorBtns));
  const auto chosen = host_.prompter().chooseFont(initial);
  if (!chosen) return;
  s.write(keys::FontNameBtns, chosen->family);
  s.write(keys::FontSizeBtns, chosen->pointSize);
  // ColorToInt produces only plain colours, so a system colour stored here turns into its RGB
  // value once the prompt is confirmed, even if the user left the colour alone.
  s.write(keys::FontColorBtns, ColorToInt(chosen->color));
}

// The spin box signals each change of value, so the host is told at every step and not just at the
// end.
void SettingsDialog::buttonTopChanged() {
  host_.previewButtonTop(buttonTopBox->value());
}

void SettingsDialog::buttonHeightChanged() {
  host_.previewButtonHeight(buttonHeightBox->value());
}

// Translates the combo index into the button layout, using the same meaning of 0 as loadValues.
void SettingsDialog::glyphLayoutChanged() {
  host_.previewButtonLayout(glyphLayoutBox->currentIndex() == 0 ? MarkButton::Layout::GlyphLeft
                                                                : MarkButton::Layout::GlyphTop);
}

// Changes the title in a copy of the host's look; starting from that look keeps the fields set by
// other controls. The whole list is replaced by a single entry, so an emptied box gives a list
// with one empty string and not an empty list.
void SettingsDialog::titleChanged() {
  ChartLook look = host_.chartLook();
  look.titleLines = QStringList{titleEdit->text()};
  host_.previewChartLook(look);
}

// Same steps as titleChanged, on the subtitle's list.
void SettingsDialog::subtitleChanged() {
  ChartLook look = host_.chartLook();
  look.subtitleLines = QStringList{subtitleEdit->text()};
  host_.previewChartLook(look);
}

// The prompt starts from the font and colour of the current look. When it is cancelled the method
// returns before previewChartLook, and the edited copy is simply dropped.
void SettingsDialog::chooseTitleFont() {
  ChartLook look = host_.chartLook();
  const auto chosen = host_.prompter().chooseFont(ChoiceOf(look.titleFont, look.titleColor));
  if (!chosen) return;
  ApplyChoice(look.titleFont, look.titleColor, *chosen);
  host_.previewChartLook(look);
}

// Separate from the title's handler because the look keeps a font and a colour of its own for the
// subtitle.
void SettingsDialog::chooseSubtitleFont() {
  ChartLook look = host_.chartLook();
  const auto chosen = host_.prompter().chooseFont(ChoiceOf(look.subtitleFont, look.subtitleColor));
  if (!chosen) return;
  ApplyChoice(look.subtitleFont, look.subtitleColor, *chosen);
  host_.previewChartLook(look);
}

// Offers the current name as the starting point and changes only the text of the box. An empty
// answer keeps the old name, so the picture can be removed only by clearing the box by hand.
void SettingsDialog::browseBackImage() {
  Prompter::FileDialog spec;
  spec.title = QStringLiteral("背景图片");
  spec.filter = QStringLiteral("图片文件|*.bmp;*.jpg;*.jpeg;*.png;*.gif|所有文件|*.*");
  spec.fileName = backImageEdit->fileName();
  spec.directory = host_.programDir();
  const QString chosen = host_.prompter().openFile(spec);
  // Qt uses forward slashes in paths; on Windows this turns C:/a/b.png into C:\a\b.png, and
  // elsewhere it changes nothing.
  if (!chosen.isEmpty()) backImageEdit->setFileName(QDir::toNativeSeparators(chosen));
}

// The value is already within 0 and MarginBottomMax, because the spin box enforces its range.
void SettingsDialog::marginBottomChanged() {
  ChartLook look = host_.chartLook();
  look.marginBottom = marginBottomBox->value();
  host_.previewChartLook(look);
}

// Passes on the 3D flag alone; the hidden box for the walls plays no part here.
void SettingsDialog::view3DToggled() {
  ChartLook look = host_.chartLook();
  look.view3D = view3DBox->isChecked();
  host_.previewChartLook(look);
}

void SettingsDialog::barOutlineToggled() {
  ChartLook look = host_.chartLook();
  look.barPen = barOutlineBox->isChecked();
  host_.previewChartLook(look);
}

// The index goes into the look unchanged, which works because the list follows the numbering of
// DirectionText. The info row needs a repaint request of its own, made after the new look has been
// handed over.
void SettingsDialog::gradientDirectionChanged() {
  ChartLook look = host_.chartLook();
  look.gradientDirection = gradientDirectionBox->currentIndex();
  host_.previewChartLook(look);
  host_.repaintInfoRow();
}

// Serves all four panels. Each keeps the picked colour, but only the two gradient panels also
// change the chart look; a button colour stays in its panel. Confirming the prompt makes a system
// colour a plain one: the button face, -16777201, comes back as F0F0F0, which is 15790320.
void SettingsDialog::choosePanelColor(ColorPanel* panel) {
  const auto chosen = host_.prompter().chooseColor(panel->color());
  // An invalid colour is turned away as well, since ColorToInt would store it as 0, which is
  // black.
  if (!chosen || !chosen->isValid()) return;
  panel->setColorValue(ColorToInt(*chosen));
  if (panel != gradientStartPanel && panel != gradientEndPanel) return;
  ChartLook look = host_.chartLook();
  (panel == gradientStartPanel ? look.gradientStart : look.gradientEnd) = panel->color();
  host_.previewChartLook(look);
  host_.repaintInfoRow();
}

// Recolours the sample and keeps the new integer in it; the label in the window is not told. A
// cancelled prompt or an invalid colour leaves the sample alone.
void SettingsDialog::chooseLabelColor(ColorLabel* label) {
  const auto chosen = host_.prompter().chooseColor(ColorFromInt(label->colorValue()));
  if (chosen && chosen->isValid()) label->setColorValue(ColorToInt(*chosen));
}

// Takes the same path as the title font, with one addition: the angle of the names is derived from
// the chosen family every time. Going back to a face without the mark therefore resets the angle
// to 0, and no separate control for it is needed.
void SettingsDialog::chooseAxisFont() {
  ChartLook look = host_.chartLook();
  const auto chosen = host_.prompter().chooseFont(ChoiceOf(look.axisFont, look.axisColor));
  if (!chosen) return;
  ApplyChoice(look.axisFont, look.axisColor, *chosen);
  // A vertical-writing face ("@" in its name) stands the names upright.
  look.axisAngle = chosen->family.contains(QLatin1Char('@')) ? 270 : 0;
  host_.previewChartLook(look);
}

// Hands the flag on through a copy of the look, like the other chart check boxes.
void SettingsDialog::alternateToggled() {
  ChartLook look = host_.chartLook();
  look.alternate = alternateBox->isChecked();
  host_.previewChartLook(look);
}

void SettingsDialog::showVerticalHowTo() {
  // The text is a plain char array, so it is decoded as UTF-8 here; it keeps its CR LF pairs, as
  // it does not pass through ScreenText.
  host_.prompter().message(QString::fromUtf8(kVerticalHowTo));
}

}  // namespace qm
