// The tab "柱状图": titles, background, 3D, bar outlines and colours, the axis.
#include "settings/settings_dialog.h"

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

#include "display/mark_button.h"
#include "display/results_chart.h"
#include "settings/colors.h"
#include "settings/election_facts.h"

#include "settings/settings_dialog_parts.h"
#include "ui/vertical_face.h"

namespace qm {

using namespace settings_dialog;

// Builds the chart page of the settings dialog and turns edits on it into live previews on the
// window behind. The preview handlers share one pattern: copy the host's current ChartLook, change
// the fields their control stands for, and hand the whole copy to previewChartLook, so the
// remaining fields go back as they were read. Where a prompter dialog supplies the value, a
// cancelled dialog ends the handler before anything is changed. The handlers read member widgets
// that buildChartTab creates, so the page must be built before any of them runs.
QWidget* SettingsDialog::buildChartTab() {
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
  backImageCaption = new QLabel(ScreenText(QStringLiteral("背景\r图片")), page);
  backImageEdit = new FileNameEdit(page);
  marginBottomCaption = new QLabel(ScreenText(QStringLiteral("底部\r\n像素")), page);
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
  // Read straight from the settings, as is autoTableViewBox below: the ChartLook handlers in this
  // class part touch neither value.
  showElectedBox->setChecked(host_.settings().read(keys::ShowElected));

  auto* top = new QGridLayout;
  top->addWidget(new QLabel(QStringLiteral("标题"), page), 0, 0);
  // The edits span columns 1 to 3 and leave column 4 to their font buttons; the image row and the
  // row of check boxes span 1 to 4, so they end flush with those buttons.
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
  // Item order matters: gradientDirectionChanged stores the selected index itself as the
  // direction, so item i has to be the text of direction i.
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
  autoTableViewBox->setChecked(host_.settings().read(keys::AutoTableView));
  verticalHowToButton = new QPushButton(QStringLiteral("竖\n\n向"), axisGroup);
  // A push button keeps a fixed height by default; the expanding vertical policy lets this one
  // fill the four rows it spans.
  verticalHowToButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  auto* axisLay = new QGridLayout(axisGroup);
  axisLay->addWidget(axisFontButton, 0, 0);
  axisLay->addWidget(alternateBox, 1, 0);
  axisLay->addWidget(autoTableViewBox, 2, 0);
  axisLay->addWidget(verticalHowToButton, 0, 1, 4, 1);
  // Row 3 holds nothing but the end of the spanning button. Its stretch takes the spare height, so
  // the three controls on the left stay together at the top.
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

// The edit holds one line, so the title becomes a list with exactly one entry, replacing however
// many lines the look had. An emptied edit gives one empty string, not an empty list.
void SettingsDialog::titleChanged() {
  ChartLook look = host_.chartLook();
  look.titleLines = QStringList{titleEdit->text()};
  host_.previewChartLook(look);
}

void SettingsDialog::subtitleChanged() {
  ChartLook look = host_.chartLook();
  look.subtitleLines = QStringList{subtitleEdit->text()};
  host_.previewChartLook(look);
}

// The dialog opens on the look's present font and colour, and both are applied together from one
// choice.
void SettingsDialog::chooseTitleFont() {
  ChartLook look = host_.chartLook();
  const auto chosen = host_.prompter().chooseFont(ChoiceOf(look.titleFont, look.titleColor));
  if (!chosen) return;
  ApplyChoice(look.titleFont, look.titleColor, *chosen);
  host_.previewChartLook(look);
}

void SettingsDialog::chooseSubtitleFont() {
  ChartLook look = host_.chartLook();
  const auto chosen = host_.prompter().chooseFont(ChoiceOf(look.subtitleFont, look.subtitleColor));
  if (!chosen) return;
  ApplyChoice(look.subtitleFont, look.subtitleColor, *chosen);
  host_.previewChartLook(look);
}

// Only fills in the edit and previews nothing itself. An empty answer keeps the name already
// there. Qt's forward slashes become the platform's own, so on Windows C:/a/b.jpg is entered as
// C:\a\b.jpg.
void SettingsDialog::browseBackImage() {
  Prompter::FileDialog spec;
  spec.title = QStringLiteral("背景图片");
  spec.filter = QStringLiteral("图片文件|*.bmp;*.jpg;*.jpeg;*.png;*.gif|所有文件|*.*");
  spec.fileName = backImageEdit->fileName();
  spec.directory = host_.programDir();
  const QString chosen = host_.prompter().openFile(spec);
  if (!chosen.isEmpty()) backImageEdit->setFileName(QDir::toNativeSeparators(chosen));
}

void SettingsDialog::marginBottomChanged() {
  ChartLook look = host_.chartLook();
  look.marginBottom = marginBottomBox->value();
  host_.previewChartLook(look);
}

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

void SettingsDialog::gradientDirectionChanged() {
  ChartLook look = host_.chartLook();
  look.gradientDirection = gradientDirectionBox->currentIndex();
  host_.previewChartLook(look);
  // Comes after the preview, so that the new look has been handed over before the info row is
  // painted again.
  host_.repaintInfoRow();
}

// Works for any ColorPanel: the panel takes the chosen colour first, and only the two gradient
// panels go on to change the chart. Cancelling or an invalid colour leaves the panel as it was.
void SettingsDialog::choosePanelColor(ColorPanel* panel) {
  const auto chosen = host_.prompter().chooseColor(panel->color());
  if (!chosen || !chosen->isValid()) return;
  panel->setColorValue(ColorToInt(*chosen));
  if (panel != gradientStartPanel && panel != gradientEndPanel) return;
  // The check above leaves just the two gradient panels, so whatever is not the start panel is the
  // end panel. The colour is read back from the panel, which keeps the look equal to what the
  // panel holds.
  ChartLook look = host_.chartLook();
  (panel == gradientStartPanel ? look.gradientStart : look.gradientEnd) = panel->color();
  host_.previewChartLook(look);
  host_.repaintInfoRow();
}

void SettingsDialog::chooseAxisFont() {
  ChartLook look = host_.chartLook();
  const auto chosen = host_.prompter().chooseFont(ChoiceOf(look.axisFont, look.axisColor));
  if (!chosen) return;
  // Kept before ApplyChoice overwrites it, for the comparison below. Confirming the dialog with
  // the same colour, for instance to change only the font, therefore leaves axisColorAuto as it
  // was.
  const QColor before = look.axisColor;
  ApplyChoice(look.axisFont, look.axisColor, *chosen);
  // A colour chosen for the names replaces the automatic one.
  if (look.axisColor != before) look.axisColorAuto = false;
  // The angle of the names is derived from the chosen family at each choice, so font and angle
  // change in the same preview.
  look.axisAngle = NameAngleOf(chosen->family);
  host_.previewChartLook(look);
}

void SettingsDialog::alternateToggled() {
  ChartLook look = host_.chartLook();
  look.alternate = alternateBox->isChecked();
  host_.previewChartLook(look);
}

void SettingsDialog::showVerticalHowTo() {
  host_.prompter().message(QString::fromUtf8(kVerticalHowTo));
}

}  // namespace qm
