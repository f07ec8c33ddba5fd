#include "app/main_window.h"

namespace qm {

void Tfrm_main::DBChartDblClick() {}
void Tfrm_main::DBChartAfterDraw() {}
void Tfrm_main::Timer2Timer() {}
void Tfrm_main::N_BarColorClick() {}
void Tfrm_main::DBChartClickSeries(int) {}
void Tfrm_main::LoadBarColors() {}
void Tfrm_main::SaveBarColors() {}
void Tfrm_main::aqAfterOpen() {}
void Tfrm_main::Timer_LoadBarColorsTimer() {}
void Tfrm_main::N_SaveChartClick() {}
void Tfrm_main::N_LoadChartClick() {}

}  // namespace qm
