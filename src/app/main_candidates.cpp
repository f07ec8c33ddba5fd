// Placeholder until this part of the window is built.
#include "app/main_window.h"

namespace qm {

void Tfrm_main::N_editClick() {}
void Tfrm_main::N_add1Click(int) {}
void Tfrm_main::RenumberCandidates() {}

}  // namespace qm
