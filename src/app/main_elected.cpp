// Who is elected: the election facts, the majority line and badges on the
// chart, the warning when more ballots are collected than were issued.
#include <algorithm>
#include <memory>

#include "app/main_window.h"
#include "display/results_chart.h"
#include "settings/election_facts_dialog.h"

namespace qm {

inline const QString kOverIssued = QStringLiteral("收回选票多于发出选票");

void MainWindow::openElectionFacts() {
  ElectionFactsDialog dialog(*this, this);
  prompter().execDialog(dialog);
}

void MainWindow::electionFactsChanged() {
  session_->reload();
}

void MainWindow::refreshElected() {
  if (!resultsChart || !overIssuedLabel) return;
  const TallySnapshot& snapshot = session_->snapshot();
  // A void vote shows as such whether or not the elected are shown.
  ChartElected shown = snapshot.showElected ? ChartElected::of(snapshot.outcome) : ChartElected{};
  shown.voided = snapshot.overIssued;
  resultsChart->setElected(shown);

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
  // After the last label of the row, in the row's font, a little smaller
  // where room is short; on a narrow screen, small at the row's right end
  // above the labels' line.
  const QLabel* last = lastBallotLabel->isVisibleTo(infoRow) ? lastBallotLabel : totalCountLabel;
  const int x = last->x() + last->width() + 12;
  const int room = infoRow->width() - x - 4;
  QFont f = totalCountLabel->font();
  f.setBold(true);
  const int largest = std::max(9, f.pointSize());
  int size = largest;
  while (size > 9 && QFontMetrics(f).horizontalAdvance(kOverIssued) + 4 > room)
    f.setPointSize(--size);
  f.setPointSize(size);
  const bool fits = QFontMetrics(f).horizontalAdvance(kOverIssued) + 4 <= room;
  overIssuedLabel->setFont(f);
  overIssuedLabel->adjustSize();
  const int labelY =
      totalCountLabel->y() + (totalCountLabel->height() - overIssuedLabel->height()) / 2;
  if (fits) {
    overIssuedLabel->move(x, labelY);
  } else {
    const int above = totalCountLabel->y() - 1;
    while (size > 6 && overIssuedLabel->height() > above) {
      f.setPointSize(--size);
      overIssuedLabel->setFont(f);
      overIssuedLabel->adjustSize();
    }
    overIssuedLabel->move(std::max(0, infoRow->width() - overIssuedLabel->width() - 4),
                          std::max(0, above - overIssuedLabel->height()));
  }
  overIssuedLabel->show();
  overIssuedLabel->raise();
}

}  // namespace qm
