#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "tally/ballot.h"
#include "tally/ballot_caption.h"
#include "tally/elected.h"
#include "tally/election.h"

namespace qm {

// What the last change stored or took back, for views that follow it.
struct LastChange {
  enum class Kind { None, Stored, Undone };
  Kind kind = Kind::None;
  qint64 firstBallotNo = 0;  // the first stored, or the one undone
  int count = 0;
  std::optional<BallotType> type;  // unknown only for a ballot row without a type
  std::vector<int> marks;          // of the stored ballot(s)
};

// The tally as the views show it, rebuilt after every change.
struct TallySnapshot {
  std::vector<Candidate> candidates;  // select * from abc order by id
  BallotCounters counters;
  bool ballotTable = false;  // detail exists
  // The counters stand for something: counted from detail, or set by a
  // start, a clear or the candidate editor. Until then the views show none.
  bool countersKnown = false;
  QString lastBallotNo;  // empty without ballots
  bool showElected = false;
  ElectionOutcome outcome;  // empty unless showElected
  bool overIssued = false;  // more ballots collected than issued
  LastChange lastChange;
};

// What the last change stored or took back, with the names its marks stand
// for (candidate i+1 for mark i): the caption the hall reads. Nothing after a
// start, a clear or a merge.
std::optional<BallotChange> LastBallotChange(const TallySnapshot& s);

}  // namespace qm
