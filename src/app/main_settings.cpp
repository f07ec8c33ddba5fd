#include "app/main_window.h"

namespace qm {

void Tfrm_main::LoadSettings() {}
void Tfrm_main::ApplyTitles() {}
void Tfrm_main::LayoutInfoLabels() {}

}  // namespace qm
