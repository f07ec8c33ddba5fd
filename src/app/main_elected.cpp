// Who is elected: the election facts, the majority line and badges on the
// chart, the warning when more ballots are collected than were issued.
#include <memory>

#include "app/main_window.h"
#include "dialogs/election_facts_dialog.h"
#include "display/results_chart.h"

namespace qm {

inline const QString kOverIssued = QStringLiteral("收回选票多于发出选票");

QFont OverIssuedFont(QFont rowFont) {
  rowFont.setBold(true);
  return rowFont;
}

int OverIssuedWidth(const QFont& rowFont) {
  const QFont f = OverIssuedFont(rowFont);
  // The text and its backdrop's padding.
  return QFontMetrics(f).horizontalAdvance(kOverIssued) +
         2 * qMax(3, QFontMetrics(f).height() / 8) + 4;
}

void MainWindow::openElectionFacts() {
  ElectionFactsDialog dialog(*session_, prompter(), this);
  prompter().execDialog(dialog);
}

void MainWindow::refreshElected() {
  if (!resultsChart || !overIssuedLabel) return;
  const TallySnapshot& snapshot = shownSnapshot();
  // A void vote shows as such whether or not the elected are shown.
  ChartElected shown = snapshot.showElected ? ChartElected::of(snapshot.outcome) : ChartElected{};
  shown.voided = snapshot.overIssued;
  resultsChart->setElected(shown);

  // The row makes room for the warning, or gives it back.
  if (overIssuedLaidOut_ != snapshot.overIssued && settingsApplied_ && infoRow->isVisibleTo(this)) {
    layoutInfoLabels();
    return;
  }
  if (!snapshot.overIssued) {
    overIssuedLabel->hide();
    return;
  }
  QPalette pal = overIssuedLabel->palette();
  pal.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
  overIssuedLabel->setPalette(pal);
  // Red on the blue of the chart's foot does not stand out: a white backdrop.
  overIssuedLabel->setProperty(kBackdropProperty, QColor(Qt::white));
  overIssuedLabel->setText(kOverIssued);
  // The one warning the hall must not miss: after the last label, in the
  // row's own type, bold, never smaller than the labels around it.
  overIssuedLabel->setFont(OverIssuedFont(totalCountLabel->font()));
  overIssuedLabel->adjustSize();
  overIssuedLabel->move(
      overIssuedLeft_,
      totalCountLabel->y() + (totalCountLabel->height() - overIssuedLabel->height()) / 2);
  overIssuedLabel->show();
  overIssuedLabel->raise();
}

}  // namespace qm
