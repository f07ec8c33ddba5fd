#include <QGuiApplication>
#include <QScreen>

#include "app/operator_console.h"
#include "app/projector_screens.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "settings/display_look.h"
#include "ui/screen_rect.h"

namespace qm {

void OperatorConsole::fitToScreen() {
  // The window covers the screen, or two screens side by side. While the
  // projector stands on its own screen the window covers the operator's
  // screen alone.
  const QRect screen = ScreenRect(this);
  const bool twoScreens = settings_->read(keys::DoubleScreen) && !presenting();
  setGeometry(screen.left(), screen.top(), screen.width() * (twoScreens ? 2 : 1), screen.height());
}

void OperatorConsole::watchScreens() {
  // A projector plugged in mid-count may change the screen's resolution:
  // the window covers the screen again, and the chart, the buttons and the
  // info row follow its new size.
  const auto watch = [this](QScreen* s) {
    connect(s, &QScreen::geometryChanged, this, [this, s] {
      if (screen() == s && settingsApplied_) guard([this] { fitToScreen(); });
    });
  };
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  connect(qApp, &QGuiApplication::screenAdded, this, watch);
}

void OperatorConsole::applySettings() {
  // The look of the window only: the phase of the run is the session's.
  fitToScreen();
  screens_->setPresenter(settings_->read(keys::PresenterMode),
                         settings_->read(keys::ProjectorScreen));
  session_->readSettings();
  const RunState& state = runState();
  barColorAction->setVisible(state.barColorMode);
  if (state.barColorMode) {
    loadBarColors();
  } else {
    reloadCandidates();
  }
  settingsApplied_ = true;
  // The chart editor's and a template's choices stay under the settings';
  // all bars on one page.
  ChartLook chart = resultsChart->look();
  chart.maxBarsPerPage = 0;
  chart.page = 1;
  applyLook(LookFromSettings(*settings_, programDir_, chart));
  loadBarColors();
}

void OperatorConsole::applyLook(const DisplayLook& look) {
  look_ = look;
  // The name sizing after each drawing of the chart follows the flag.
  mutableRunState().autoSize = look.autoSize;

  // The projector: chart, info row, strip.
  showOnProjector(ProjectorLookOf(look));

  // The operator's buttons: 确定, and the mark buttons shown (an ended
  // run's hidden ones wait for the next run, which makes them anew). Their
  // places under the bars follow the next drawing of the chart.
  confirmButton->setTransparentMode(look.buttons.transparentMode);
  confirmButton->setColor(look.buttons.color);
  confirmButton->setFocusColor(look.buttons.focusColor);
  if (!markButtons.empty() && markButtons.front() && !markButtons.front()->isHidden()) {
    for (MarkButton* b : markButtons)
      if (b) StyleMarkButton(*b, look.buttons, look.autoSize);
  }
  layoutConsole();
}

}  // namespace qm
