#pragma once

#include "settings/settings.h"
#include "tally/elected.h"

namespace qm {

namespace keys {
// The election facts: each empty while unknown.
inline constexpr TextKey DelegatesDue{"DelegatesDue", ""};
inline constexpr TextKey DelegatesPresent{"DelegatesPresent", ""};
inline constexpr TextKey BallotsIssued{"BallotsIssued", ""};
inline constexpr IntKey MajorityBaseKey{"MajorityBase", 0};
// The chart, the report and the summary show who is elected.
inline constexpr BoolKey ShowElected{"ShowElected", false};
}  // namespace keys

// Read from qm.ini; a value that is not a number in range reads as unknown.
ElectionFacts ReadElectionFacts(const Settings& s);
void WriteElectionFacts(Settings& s, const ElectionFacts& facts);

}  // namespace qm
