#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <functional>

#include "display/mark_button.h"
#include "display/projector_view.h"
#include "display/results_chart.h"
#include "settings/run_state.h"
#include "settings/settings.h"
#include "ui/prompter.h"

namespace qm {


// What the settings dialog needs of the window it configures: the stored
// and the effective values, and previews of its changes on the window
// behind it.
class SettingsHost {
 public:
  virtual ~SettingsHost() = default;
  virtual Settings& settings() = 0;
  virtual Prompter& prompter() = 0;
  virtual QString programDir() const = 0;
  virtual const RunState& runState() const = 0;
  // A run is open or has ended: the seat count decided which of its ballots
  // are invalid and stays as it is.
  virtual bool seatsLocked() const = 0;
  // Runs a handler in the window's error guard.
  virtual void guard(const std::function<void()>& handler) = 0;

  virtual ChartLook chartLook() const = 0;
  virtual void previewChartLook(const ChartLook& look) = 0;
  virtual void previewAutoSize(bool on) = 0;
  virtual QColor infoLabelColor(InfoLabel label) const = 0;
  virtual void repaintInfoRow() = 0;
  // The mark buttons take previewed values only while they are shown.
  virtual void previewButtonTop(int top) = 0;
  virtual void previewButtonHeight(int height) = 0;
  virtual void previewButtonLayout(MarkButton::Layout layout) = 0;
};

}  // namespace qm
