// Candidate list commands of the main window: the editor, adding a candidate
// during a counting run, renumbering.
#include <QStringList>

#include "app/main_window.h"
#include "candidates/candidate_list.h"
#include "candidates/candidate_editor.h"

namespace qm {

void MainWindow::editCandidates() {
  {
    CandidateEditor dlg(*this, this);
    prompter().execDialog(dlg);
  }
  reloadCandidates();
}

void MainWindow::addCandidate(int tag) {
  QAction* item = tag == 0 ? addCandidateAction : addWriteInAction;
  const std::optional<QString> typed = prompter().input(
      item->text(),
      tag == 0 ? QStringLiteral("请输入候选人姓名：") : QStringLiteral("请输入另选人姓名："),
      QString());
  const AddCandidateResult r = AddCandidate(election(), typed.value_or(QString()), tag != 0);
  if (r.status != AddCandidateResult::Status::Added) {
    if (!r.message.isEmpty()) prompter().message(r.message);
    return;
  }
  reloadCandidates();
  // The new candidate's mark button comes with the next rebuild of the row.
  buttonRebuildTimer.start();
  // Once a write-in stands in the list, no further regular candidate is added.
  if (tag == 1) addCandidateAction->setVisible(false);
}

void MainWindow::renumberCandidates() {
  QStringList names;
  names.reserve(qsizetype(candidates().size()));
  for (const Candidate& c : candidates()) names << c.name;
  qm::RenumberCandidates(election().db(), names);
  reloadCandidates();
}

}  // namespace qm
