#include "app/main_window.h"

namespace qm {

void Tfrm_main::btn_okClick() {}
void Tfrm_main::InsertBallot(BallotType, int) {}
void Tfrm_main::CountBallots() {}
void Tfrm_main::ShowTotals() {}
void Tfrm_main::ShowLastBallotNo() {}
void Tfrm_main::RecountCandidates() {}

}  // namespace qm
