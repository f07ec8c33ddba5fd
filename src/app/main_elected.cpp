// Who is elected: the election facts, the majority line and badges on the
// chart, the warning when more ballots are collected than were issued.
#include <algorithm>
#include <memory>

#include "app/main_window.h"
#include "display/results_chart.h"
#include "settings/election_facts.h"
#include "settings/election_facts_dialog.h"

namespace qm {

inline const QString kOverIssued = QStringLiteral("收回选票多于发出选票");

void MainWindow::openElectionFacts() {
  ElectionFactsDialog dialog(*this, this);
  prompter().execDialog(dialog);
}

void MainWindow::electionFactsChanged() {
  refreshElected();
}

bool MainWindow::showElected() const {
  return settings_->read(keys::ShowElected);
}

std::optional<int> MainWindow::electedBase() {
  return MajorityBaseValue(ReadElectionFacts(*settings_), election_->Counters().total);
}

ElectionOutcome MainWindow::electedOutcome() {
  std::vector<int> yes;
  yes.reserve(candidates_.size());
  for (const Candidate& c : candidates_) yes.push_back(c.yes);
  return DecideElected(yes, state_.seats, electedBase());
}

void MainWindow::refreshElected() {
  if (!resultsChart || !overIssuedLabel) return;
  ChartElected shown;
  if (showElected()) {
    const ElectionOutcome o = electedOutcome();
    shown.threshold = o.threshold;
    shown.status = o.status;
  }
  resultsChart->setElected(shown);

  const bool over =
      MoreCollectedThanIssued(ReadElectionFacts(*settings_), election_->Counters().total);
  if (!over) {
    overIssuedLabel->hide();
    return;
  }
  QPalette pal = overIssuedLabel->palette();
  pal.setColor(QPalette::WindowText, QColor(0xE0, 0x00, 0x00));
  overIssuedLabel->setPalette(pal);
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

bool MainWindow::confirmBeyondIssued(int n) {
  const ElectionFacts facts = ReadElectionFacts(*settings_);
  const int after = election_->Counters().total + std::max(0, n);
  if (!MoreCollectedThanIssued(facts, after)) return true;
  const QString text = QStringLiteral(
                           "发出选票%1张，确认后收回选票将达到%2张，多于发出选票。\n"
                           "请核对是否输错了批量数量。仍要确认这%3张选票吗？")
                           .arg(*facts.ballotsIssued)
                           .arg(after)
                           .arg(n);
  return prompter_.ask(text, QStringLiteral("提示"), Prompter::Icon::Warning,
                       Prompter::Buttons::YesNo, Prompter::Answer::No) == Prompter::Answer::Yes;
}

}  // namespace qm
