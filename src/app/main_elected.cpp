// Who is elected: the election facts, the majority line and badges on the
// chart, the warning when more ballots are collected than were issued.
#include <memory>

#include "app/main_window.h"
#include "display/results_chart.h"
#include "settings/election_facts_dialog.h"

namespace qm {

void MainWindow::openElectionFacts() {
  ElectionFactsDialog dialog(*this, this);
  prompter().execDialog(dialog);
}

void MainWindow::electionFactsChanged() {
  session_->reload();
}

}  // namespace qm
