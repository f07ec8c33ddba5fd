#include "app/main_window.h"

namespace qm {

void Tfrm_main::N_StartClick() {}
void Tfrm_main::ResumeRun() {}
void Tfrm_main::N_endClick() {}
void Tfrm_main::N_ClearClick() {}
void Tfrm_main::N_cancellastClick() {}

}  // namespace qm
