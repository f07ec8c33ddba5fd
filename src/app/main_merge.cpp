// Placeholder until this part of the window is built.
#include "app/main_window.h"

namespace qm {

void Tfrm_main::N_importClick() {}

}  // namespace qm
