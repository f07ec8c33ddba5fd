#include <exception>
#include <memory>

#include "app/main_window.h"
#include "display/chart_widget.h"
#include "settings/colors.h"
#include "settings/config_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace qm {

namespace {
int PointSize(const QFont& f, int def) {
  return f.pointSize() > 0 ? f.pointSize() : def;
}
}  // namespace

void MainWindow::openSettings() {
  auto dialog = std::make_unique<SettingsDialog>(*this, this);
  std::exception_ptr failure;
  if (prompter().execDialog(*dialog) == QDialog::Accepted) {
    try {
      SaveSettings(*dialog);
      LoadSettings();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  dialog.reset();
  // Applying the file once more undoes whatever preview OK did not store,
  // also when storing failed half-way: the window then shows what the file
  // holds before the error is reported.
  LoadSettings();
  if (failure) std::rethrow_exception(failure);
}

void MainWindow::SaveSettings(SettingsDialog& d) {
  Settings& s = settings();
  const ChartLook& look = resultsChart->look();
  s.write(writekeys::Title, d.titleEdit->text());
  s.write(writekeys::SubTitle, d.subtitleEdit->text());
  s.write(keys::Checkall, d.selectAllBox->isChecked());
  s.write(writekeys::ShowNo, d.showBallotNumberBox->isChecked());
  s.write(keys::AutoConfig, d.autoSizeBox->isChecked());
  s.write(keys::DoubleScreen, d.doubleScreenBox->isChecked());
  s.write(keys::ShowInfoLbls, d.showInfoRowBox->isChecked());
  s.write(keys::View3D, d.view3DBox->isChecked());
  s.write(keys::View3DWalls, d.view3DWallsBox->isChecked());
  s.write(keys::BarPen, d.barOutlineBox->isChecked());
  s.write(keys::BarColor, d.barColorBox->isChecked());
  s.write(keys::StartColor, d.gradientStartPanel->colorValue());
  s.write(keys::EndColor, d.gradientEndPanel->colorValue());
  s.write(keys::Direction, d.gradientDirectionBox->currentIndex());
  s.write(keys::MarginBottom, d.marginBottomBox->value());
  s.write(keys::BDY, d.seatsBox->value());
  s.write(keys::TopBtns, d.buttonTopBox->value());
  s.write(keys::HeightBtns, d.buttonHeightBox->value());
  s.write(keys::Icon, d.glyphLayoutBox->currentIndex());
  s.write(keys::TransparentMode, d.transparentModeBox->currentIndex());
  s.write(keys::BtnsColor, d.buttonColorPanel->colorValue());
  s.write(keys::BtnsFocusColor, d.buttonFocusColorPanel->colorValue());
  // The fonts come from the chart, where the dialog has already set them.
  s.write(keys::TitleFontName, look.titleFont.family());
  s.write(keys::TitleFontSize, PointSize(look.titleFont, keys::TitleFontSize.def));
  s.write(keys::TitleFontColor, ColorToInt(look.titleColor));
  s.write(keys::SubtitleFontName, look.subtitleFont.family());
  s.write(keys::SubtitleFontSize, PointSize(look.subtitleFont, keys::SubtitleFontSize.def));
  s.write(keys::SubtitleFontColor, ColorToInt(look.subtitleColor));
  s.write(keys::FontNameBottomAxis, look.axisFont.family());
  s.write(keys::FontSizeBottomAxis, PointSize(look.axisFont, keys::FontSizeBottomAxis.def));
  s.write(keys::FontColorBottomAxis, ColorToInt(look.axisColor));
  s.write(keys::Alternate, d.alternateBox->isChecked());
  s.write(keys::BackImage, d.backImageEdit->fileName());
  s.write(keys::YxpFontColor, d.validCountLabel->colorValue());
  s.write(keys::WxpFontColor, d.invalidCountLabel->colorValue());
  s.write(keys::QxpFontColor, d.abstainedCountLabel->colorValue());
  s.write(keys::BDYFontColor, d.seatsLabel->colorValue());
  s.write(keys::AllFontColor, d.totalCountLabel->colorValue());
  s.write(keys::NOFontColor, d.lastBallotLabel->colorValue());
}

}  // namespace qm

namespace qm {

ChartLook MainWindow::chartLook() const {
  return resultsChart->look();
}

void MainWindow::previewChartLook(const ChartLook& look) {
  resultsChart->setLook(look);
}

void MainWindow::previewAutoSize(bool on) {
  state_.autoSize = on;
  resultsChart->setAutoMarksSize(on);
  // The next drawing of the chart arms or disarms the name sizing.
  resultsChart->update();
}

QColor MainWindow::infoLabelColor(InfoLabel label) const {
  const QLabel* labels[kInfoLabelCount] = {validCountLabel, invalidCountLabel, abstainedCountLabel,
                                           seatsLabel,      totalCountLabel,   lastBallotLabel};
  return labels[int(label)]->palette().color(QPalette::WindowText);
}

void MainWindow::repaintInfoRow() {
  if (bottomPanel) bottomPanel->update();
  if (infoRow) infoRow->update();
}

namespace {
// The mark buttons take previewed values only while they are shown.
bool Shown(const std::vector<MarkButton*>& buttons) {
  return !buttons.empty() && buttons.front() && !buttons.front()->isHidden();
}
}  // namespace

void MainWindow::previewButtonTop(int top) {
  if (!Shown(markButtons)) return;
  for (MarkButton* b : markButtons)
    if (b) b->move(b->x(), top);
}

void MainWindow::previewButtonHeight(int height) {
  if (!Shown(markButtons)) return;
  for (MarkButton* b : markButtons)
    if (b) b->resize(b->width(), height);
}

void MainWindow::previewButtonLayout(MarkButton::Layout layout) {
  if (!Shown(markButtons)) return;
  for (MarkButton* b : markButtons)
    if (b) b->setLayout(layout);
}

}  // namespace qm
