// Candidate list commands of the main window: the editor, adding a candidate
// during a counting run, renumbering.
#include "app/operator_console.h"
#include "dialogs/candidate_editor.h"

namespace qm {

void OperatorConsole::editCandidates() {
  // The editor writes through the session: the chart follows every change.
  CandidateEditor dlg(*session_, prompter(), this);
  prompter().execDialog(dlg);
}

void OperatorConsole::addCandidate(int tag) {
  QAction* item = tag == 0 ? addCandidateAction : addWriteInAction;
  const std::optional<QString> typed = prompter().input(
      item->text(),
      tag == 0 ? QStringLiteral("请输入候选人姓名：") : QStringLiteral("请输入另选人姓名："),
      QString());
  bool added = false;
  const SessionMessage m = session_->addCandidate(typed.value_or(QString()), tag != 0, &added);
  if (m) prompter().message(m.text);
  // The new candidate's mark button comes with the next rebuild of the row.
  if (added) buttonRebuildTimer.start();
}

void OperatorConsole::renumberCandidates() {
  session_->renumberCandidates();
}

}  // namespace qm
