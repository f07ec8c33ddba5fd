/*
 * Turns the snapshot's last change into caption data, listing the names in candidate order so that
 * they match the marks by position.
 */
#include "tally/tally_snapshot.h"

namespace qm {

std::optional<BallotChange> LastBallotChange(const TallySnapshot& s) {
  const LastChange& last = s.lastChange;
  if (last.kind == LastChange::Kind::None || last.count <= 0 || !last.type) return std::nullopt;
  QStringList names;
  names.reserve(qsizetype(s.candidates.size()));
  for (const Candidate& c : s.candidates) names << c.name;
  BallotChange change =
      StoredBallots(*last.type, last.marks, names, last.firstBallotNo, last.count);
  // StoredBallots describes a stored batch, so an undo only needs its action changed.
  if (last.kind == LastChange::Kind::Undone) change.action = BallotChange::Action::Undone;
  return change;
}

}  // namespace qm
