#pragma once

namespace qm {

// What the whole counting run shares: read from the settings file at start
// and by the settings dialog, changed by the run's commands. The main window
// owns the one instance; dialogs read it through their host interface.
struct RunState {
  int seats = 5;                    // seats to fill; more "yes" marks void a ballot
  bool runEnded = true;             // no counting run is open
  bool selectAllByDefault = false;  // a new ballot starts with every mark "yes"
  bool showBallotNumber = false;    // the info row shows the last ballot's number
  bool autoSize = false;            // name font follows the bar width
  bool barColorMode = false;        // bars keep colours of their own
  bool operator==(const RunState&) const = default;
};

}  // namespace qm
