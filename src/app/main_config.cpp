#include <exception>
#include <memory>

#include "app/main_window.h"
#include "display/results_chart.h"
#include "settings/colors.h"
#include "settings/election_facts.h"
#include "settings/settings_dialog.h"

namespace qm {

void MainWindow::openSettings() {
  auto dialog = std::make_unique<SettingsDialog>(*this, this);
  std::exception_ptr failure;
  if (prompter().execDialog(*dialog) == QDialog::Accepted) {
    try {
      dialog->storeValues();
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
  projector->adoptChartLook();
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
