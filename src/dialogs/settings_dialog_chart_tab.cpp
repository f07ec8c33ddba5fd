// The tab "柱状图": titles, background, 3D, bar outlines and colours, the axis.
#include "dialogs/settings_dialog.h"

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

#include "dialogs/settings_dialog_parts.h"
#include "session/counting_session.h"
#include "settings/colors.h"
#include "settings/election_facts.h"
#include "ui/vertical_face.h"

namespace qm {

using namespace settings_dialog;

// Creates the tab's controls, stores them in the members and returns the page. The constructor
// calls it before naming, loading and connecting, all of which use these members. Apart from two
// check boxes the values are left to loadValues().
QWidget* SettingsDialog::buildChartTab() {
  // Made without a parent; QTabWidget takes ownership when the constructor adds the page.
  auto* page = new QWidget;

  titleEdit = new QLineEdit(page);
  titleFontButton = new QToolButton(page);
  subtitleEdit = new QLineEdit(page);
  subtitleFontButton = new QToolButton(page);
  const QIcon icon = FontIcon();
  for (QToolButton* b : {titleFontButton, subtitleFontButton}) {
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setToolTip(QStringLiteral("字体"));
  }
  // The carriage return becomes a line feed, which splits the caption over two lines beside the
  // field.
  backImageCaption = new QLabel(ScreenText(QStringLiteral("背景\r图片")), page);
  backImageEdit = new FileNameEdit(page);
  marginBottomCaption = new QLabel(ScreenText(QStringLiteral("底部\r\n像素")), page);
  // The upper bound is asked for when the tab is built. With a bound of 1080, a stored 1200 is
  // loaded as 1080, and shown_ is recorded after that.
  marginBottomBox = NumberBox(0, marginBottomMax(), page);
  view3DBox = new QCheckBox(QStringLiteral("3D"), page);
  view3DWallsBox = new QCheckBox(QStringLiteral("壁板"), page);
  view3DWallsBox->hide();  // carries its stored value through the dialog
  barOutlineBox = new QCheckBox(QStringLiteral("边框线"), page);
  barColorBox = new QCheckBox(QStringLiteral("单柱颜色"), page);
  barColorBox->setToolTip(QStringLiteral("如果感觉到柱子有闪烁请关闭此选项"));
  showElectedBox = new QCheckBox(QStringLiteral("显示当选"), page);
  showElectedBox->setToolTip(
      QStringLiteral("显示过半数线，并标出当选人；需要时请在“选举信息”中填写基数"));
  // Set here and not in loadValues(), but still before shown_ is recorded, so the stored state
  // counts as unchanged.
  showElectedBox->setChecked(session_.settings().read(keys::ShowElected));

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
  checks->addWidget(showElectedBox);
  checks->addStretch(1);
  top->addLayout(checks, 3, 1, 1, 4);
  top->setColumnStretch(1, 1);

  // Background gradient.
  gradientGroup = new QGroupBox(QStringLiteral("背景渐变色"), page);
  gradientDirectionBox = new QComboBox(gradientGroup);
  // Added in the order of directionText(), so the box's index equals the stored direction; the ten
  // entries match the range 0..9 that loadValues() accepts.
  for (int i = 0; i < 10; ++i) gradientDirectionBox->addItem(directionText(i));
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
  autoTableViewBox = new QCheckBox(QStringLiteral("姓名过小时表格显示"), axisGroup);
  autoTableViewBox->setToolTip(
      QStringLiteral("柱下放不下清晰可读的姓名时，改为表格显示序号、姓名和赞成票"));
  // Filled here for the same reason and under the same order as the box for elected candidates;
  // its handler is connected later, so this causes no preview.
  autoTableViewBox->setChecked(session_.settings().read(keys::AutoTableView));
  verticalHowToButton = new QPushButton(QStringLiteral("竖\n\n向"), axisGroup);
  verticalHowToButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  auto* axisLay = new QGridLayout(axisGroup);
  axisLay->addWidget(axisFontButton, 0, 0);
  axisLay->addWidget(alternateBox, 1, 0);
  axisLay->addWidget(autoTableViewBox, 2, 0);
  // Spans all four rows, so the button's expanding height runs along the three controls on the
  // left and the empty row below them.
  axisLay->addWidget(verticalHowToButton, 0, 1, 4, 1);
  // The fourth row holds no control of its own and takes the spare height, which keeps the three
  // on the left together at the top.
  axisLay->setRowStretch(3, 1);

  auto* groups = new QHBoxLayout;
  groups->addWidget(gradientGroup, 3);
  groups->addWidget(axisGroup, 2);

  auto* lay = new QVBoxLayout(page);
  lay->addLayout(top);
  lay->addLayout(groups);
  lay->addStretch(1);
  return page;
}

// The chosen font and colour live in chart_ alone, as no control holds them, and look() passes
// chart_ on to the preview. When the picker returns nothing, chart_ stays as it was and no preview
// runs.
void SettingsDialog::chooseTitleFont() {
  const auto chosen = prompter_.chooseFont(ChoiceOf(chart_.titleFont, chart_.titleColor));
  if (!chosen) return;
  ApplyChoice(chart_.titleFont, chart_.titleColor, *chosen);
  previewChanges();
}

// Works as chooseTitleFont() does, on the subtitle's font and colour.
void SettingsDialog::chooseSubtitleFont() {
  const auto chosen = prompter_.chooseFont(ChoiceOf(chart_.subtitleFont, chart_.subtitleColor));
  if (!chosen) return;
  ApplyChoice(chart_.subtitleFont, chart_.subtitleColor, *chosen);
  previewChanges();
}

// Opens the file picker with the present image as its file name and the program's directory as its
// folder, then puts the choice into the edit field.
void SettingsDialog::browseBackImage() {
  Prompter::FileDialog dialog;
  dialog.title = QStringLiteral("背景图片");
  dialog.filter = QStringLiteral("图片文件|*.bmp;*.jpg;*.jpeg;*.png;*.gif|所有文件|*.*");
  dialog.fileName = backImageEdit->fileName();
  dialog.directory = programDir_;
  const QString chosen = prompter_.openFile(dialog);
  // An empty name means that no file was chosen; the present image stays.
  if (chosen.isEmpty()) return;
  // Qt writes paths with forward slashes; on Windows "C:/a/b.png" becomes "C:\a\b.png" in the
  // field.
  backImageEdit->setFileName(QDir::toNativeSeparators(chosen));
  previewChanges();
}

// Serves the four colour panels of both tabs; connectHandlers() passes the one that was
// double-clicked.
void SettingsDialog::choosePanelColor(ColorPanel* panel) {
  const auto chosen = prompter_.chooseColor(panel->color());
  // Two cases end here without a change: no answer at all, and an answer holding a QColor that is
  // not valid.
  if (!chosen || !chosen->isValid()) return;
  panel->setColorValue(ColorToInt(*chosen));
  // Needed because the panels are wired only for double clicks, so setting a colour does not start
  // a preview through connectHandlers().
  previewChanges();
}

// Like the title's picker, but the names' colour can also be automatic, and that has to survive a
// change of font alone.
void SettingsDialog::chooseAxisFont() {
  const auto chosen = prompter_.chooseFont(ChoiceOf(chart_.axisFont, chart_.axisColor));
  if (!chosen) return;
  // Kept before ApplyChoice() overwrites it, for the comparison below. If the operator changes
  // only the size, say from 9 to 12, the picker hands back the same colour and axisColorAuto is
  // left as it is; a different colour clears it.
  const QColor before = chart_.axisColor;
  ApplyChoice(chart_.axisFont, chart_.axisColor, *chosen);
  // A colour chosen for the names replaces the automatic one.
  if (chart_.axisColor != before) chart_.axisColorAuto = false;
  previewChanges();
}

void SettingsDialog::showVerticalHowTo() {
  prompter_.message(QString::fromUtf8(kVerticalHowTo));
}

}  // namespace qm
