#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "db/database.h"

namespace qm {

class Election;

// One ballot as it travels between files, stations and the server.
struct TravellingBallot {
  QString uid;        // the ballot's global identity: 32 lowercase hex digits, random at first
                      // store, kept for ever
  QString origin;     // name/key of the station that first stored it ("" when unknown)
  QString storedAt;   // when it was first stored, "yyyy-MM-dd HH:mm:ss" local time ("" when
                      // unknown)
  QString type;       // the 票类型 column as stored
  QStringList marks;  // detail's value per candidate column, in the order of Election's detail
                      // columns (null stored value -> null QString())
};

struct BallotWithdrawal {
  QString uid;
  QString withdrawnAt;  // "yyyy-MM-dd HH:mm:ss"
  QString where;        // station that withdrew it
};

// Every ballot of this election's detail with its identity, in detail order.
std::vector<TravellingBallot> ReadTravellingBallots(Election& election);
// Every withdrawal record this file holds.
std::vector<BallotWithdrawal> ReadWithdrawals(Election& election);

struct UnionResult {
  int added = 0;
  int removed = 0;
};

// The union, in ONE transaction together with the recount: records every
// withdrawal not yet known; removes every ballot here whose uid is withdrawn;
// adds every given ballot whose uid is neither present nor withdrawn (new
// detail numbers above every ballot; the uid, origin and storedAt are kept).
// Idempotent: applying the same input twice changes nothing the second time.
// Marks must be over the same candidate columns as here (the caller checks;
// throws DbError otherwise, and for a uid that is not 32 lowercase hex
// digits). On any failure nothing of it stays.
UnionResult ApplyUnion(Election& election, const std::vector<TravellingBallot>& ballots,
                       const std::vector<BallotWithdrawal>& withdrawals);

// This file's own station name/key used as `origin` for ballots stored here.
QString OwnOrigin(Election& election);

// --- beyond the shared contract: the same over any open database -----------

// The ballots of a database's detail over the given columns (票类型 first,
// then the candidate columns), with the identities they have or, for a file
// of an earlier version or another program, the ones derived from what it
// holds. Reads only. Throws DbError.
std::vector<TravellingBallot> ReadTravellingBallots(Database& db, const QStringList& columns);
std::vector<BallotWithdrawal> ReadWithdrawals(Database& db);
// ApplyUnion that first gives ballots here whose identity was provisional
// (merged by an early version without record of their origin) the identity
// of the given ballot they were found to be: pairs of detail id here and
// index into ballots.
UnionResult ApplyUnion(Election& election, const std::vector<TravellingBallot>& ballots,
                       const std::vector<BallotWithdrawal>& withdrawals,
                       const std::vector<std::pair<qint64, size_t>>& adoptions);
// Whether uid has the form identities take.
bool IsBallotUid(const QString& uid);

}  // namespace qm
