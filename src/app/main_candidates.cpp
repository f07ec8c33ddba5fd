// Candidate list commands of the main window: the editor, adding a candidate
// during a counting run, renumbering.
#include <QStringList>

#include "app/main_window.h"
#include "candidates/candidate_list.h"
#include "candidates/edit_dialog.h"

namespace qm {

void Tfrm_main::N_editClick() {
  {
    Tfrm_edit dlg(*this);
    prompter().execDialog(dlg);
  }
  ReloadCandidates();
}

void Tfrm_main::N_add1Click(int tag) {
  QAction* item = tag == 0 ? N_add1 : N_add2;
  const std::optional<QString> typed = prompter().input(item->text(), QString(), QString());
  const AddCandidateResult r = AddCandidate(election(), typed.value_or(QString()), tag != 0);
  if (r.status != AddCandidateResult::Status::Added) {
    if (!r.message.isEmpty()) prompter().message(r.message);
    return;
  }
  ReloadCandidates();
  // The new candidate's mark button comes with the next rebuild of the row.
  Timer1.start();
  // Once a write-in stands in the list, no further regular candidate is added.
  if (tag == 1) N_add1->setVisible(false);
}

void Tfrm_main::RenumberCandidates() {
  QStringList names;
  names.reserve(qsizetype(aq().size()));
  for (const Candidate& c : aq()) names << c.xm;
  qm::RenumberCandidates(election().db(), names);
  ReloadCandidates();
}

}  // namespace qm
