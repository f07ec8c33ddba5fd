// The election facts the majority line and the elected are judged by.
#include <memory>

#include "app/operator_console.h"
#include "dialogs/election_facts_dialog.h"
#include "display/results_chart.h"

namespace qm {

void OperatorConsole::openElectionFacts() {
  ElectionFactsDialog dialog(*session_, prompter(), this);
  prompter().execDialog(dialog);
}

}  // namespace qm
