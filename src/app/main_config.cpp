#include <exception>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "display/results_chart.h"
#include "settings/colors.h"
#include "settings/election_facts.h"
#include "settings/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVariant>

namespace qm {

namespace {
int PointSize(const QFont& f, int def) {
  return f.pointSize() > 0 ? f.pointSize() : def;
}

// One key as the dialog leaves it.
struct DialogValue {
  const char* key;
  QVariant value;
  // Shown from the window's memory, which is what counts: always stored.
  bool inEffect = false;
};

std::vector<DialogValue> DialogValues(SettingsDialog& d, const ChartLook& look) {
  return {
      {writekeys::Title, d.titleEdit->text()},
      {writekeys::SubTitle, d.subtitleEdit->text()},
      {keys::SelectAllByDefault.name, d.selectAllBox->isChecked(), true},
      {writekeys::ShowBallotNumber, d.showBallotNumberBox->isChecked(), true},
      {keys::AutoSize.name, d.autoSizeBox->isChecked(), true},
      {keys::DoubleScreen.name, d.doubleScreenBox->isChecked()},
      {keys::ShowInfoLbls.name, d.showInfoRowBox->isChecked()},
      {keys::View3D.name, d.view3DBox->isChecked()},
      {keys::View3DWalls.name, d.view3DWallsBox->isChecked()},
      {keys::BarPen.name, d.barOutlineBox->isChecked()},
      {keys::BarColorMode.name, d.barColorBox->isChecked()},
      {keys::StartColor.name, d.gradientStartPanel->colorValue()},
      {keys::EndColor.name, d.gradientEndPanel->colorValue()},
      {keys::Direction.name, d.gradientDirectionBox->currentIndex()},
      {keys::MarginBottom.name, d.marginBottomBox->value()},
      {keys::Seats.name, d.seatsBox->value(), true},
      {keys::TopBtns.name, d.buttonTopBox->value()},
      {keys::HeightBtns.name, d.buttonHeightBox->value()},
      {keys::Icon.name, d.glyphLayoutBox->currentIndex()},
      {keys::TransparentMode.name, d.transparentModeBox->currentIndex()},
      {keys::BtnsColor.name, d.buttonColorPanel->colorValue()},
      {keys::BtnsFocusColor.name, d.buttonFocusColorPanel->colorValue()},
      // The fonts come from the chart, where the dialog has already set them.
      {keys::TitleFontName.name, look.titleFont.family()},
      {keys::TitleFontSize.name, PointSize(look.titleFont, keys::TitleFontSize.def)},
      {keys::TitleFontColor.name, ColorToInt(look.titleColor)},
      {keys::SubtitleFontName.name, look.subtitleFont.family()},
      {keys::SubtitleFontSize.name, PointSize(look.subtitleFont, keys::SubtitleFontSize.def)},
      {keys::SubtitleFontColor.name, ColorToInt(look.subtitleColor)},
      {keys::FontNameBottomAxis.name, look.axisFont.family()},
      {keys::FontSizeBottomAxis.name, PointSize(look.axisFont, keys::FontSizeBottomAxis.def)},
      {keys::FontColorBottomAxis.name, ColorToInt(look.axisColor)},
      {keys::Alternate.name, d.alternateBox->isChecked()},
      {keys::BackImage.name, d.backImageEdit->fileName()},
      {keys::YxpFontColor.name, d.validCountLabel->colorValue()},
      {keys::WxpFontColor.name, d.invalidCountLabel->colorValue()},
      {keys::QxpFontColor.name, d.abstainedCountLabel->colorValue()},
      {keys::BDYFontColor.name, d.seatsLabel->colorValue()},
      {keys::AllFontColor.name, d.totalCountLabel->colorValue()},
      {keys::NOFontColor.name, d.lastBallotLabel->colorValue()},
      // Stored only once it is changed: a file that never used it stays as it was.
      {keys::ShowElected.name, d.showElectedBox->isChecked()},
  };
}

// Stores the values that differ from the ones the dialog showed (all of
// them without those) and the ones in effect in the window, in one write of
// the file. A value the operator left
// alone keeps what is stored, even where the dialog cannot show it exactly
// (a margin beyond this screen, a mode it does not list).
void StoreDialogValues(Settings& s, const std::vector<DialogValue>& values,
                       const std::vector<DialogValue>& shown) {
  Settings::Batch batch(s);
  for (size_t i = 0; i < values.size(); ++i) {
    const DialogValue& v = values[i];
    if (!v.inEffect && i < shown.size() && shown[i].value == v.value) continue;
    switch (v.value.typeId()) {
      case QMetaType::Bool:
        s.write(v.key, v.value.toBool());
        break;
      case QMetaType::Int:
        s.write(v.key, v.value.toInt());
        break;
      default:
        s.write(v.key, v.value.toString());
        break;
    }
  }
  batch.commit();
}

}  // namespace

void MainWindow::openSettings() {
  auto dialog = std::make_unique<SettingsDialog>(*this, this);
  const std::vector<DialogValue> shown = DialogValues(*dialog, resultsChart->look());
  std::exception_ptr failure;
  if (prompter().execDialog(*dialog) == QDialog::Accepted) {
    try {
      StoreDialogValues(settings(), DialogValues(*dialog, resultsChart->look()), shown);
      applySettings();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  dialog.reset();
  // Applying the file once more undoes whatever preview OK did not store,
  // also when storing failed half-way: the window then shows what the file
  // holds before the error is reported.
  applySettings();
  if (failure) std::rethrow_exception(failure);
}

ChartLook MainWindow::chartLook() const {
  return resultsChart->look();
}

void MainWindow::previewChartLook(const ChartLook& look) {
  resultsChart->setLook(look);
}

void MainWindow::previewAutoSize(bool on) {
  mutableRunState().autoSize = on;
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
