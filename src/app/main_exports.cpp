// Placeholder until this part of the window is built.
#include "app/main_window.h"

namespace qm {

void Tfrm_main::N_exp_xhClick(int) {}
void Tfrm_main::N_exp_detailClick() {}
void Tfrm_main::N6Click() {}

}  // namespace qm
