#include "app/main_window.h"

namespace qm {

void Tfrm_main::Timer1Timer() {}
void Tfrm_main::CreateMarkButtons() {}
void Tfrm_main::ResetMarks() {}
void Tfrm_main::btnanyClick(MarkButton*) {}
void Tfrm_main::Action1Execute(int) {}
void Tfrm_main::action_FocusOKExecute() {}

}  // namespace qm
