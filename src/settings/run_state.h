#pragma once

namespace qm {

// The settings in effect: read from the settings file at start and when
// settings are applied. The counting session owns the one instance; dialogs
// read it through their host interface. The run's phase is not among them.
struct RunState {
  int seats = 5;                    // seats to fill; more "yes" marks void a ballot
  bool selectAllByDefault = false;  // a new ballot starts with every mark "yes"
  bool showBallotNumber = false;    // the info row shows the last ballot's number
  bool autoSize = false;            // name font follows the bar width
  bool barColorMode = false;        // bars keep colours of their own
  bool operator==(const RunState&) const = default;
};

}  // namespace qm
