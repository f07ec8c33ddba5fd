#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "db/database.h"

namespace qm {

// Every ballot of detail has an identity of its own from the moment it is
// first stored, kept beside detail (detail itself stays as every version
// writes it) and carried to every file the ballot reaches. An undo leaves a
// withdrawal record of the identity, which travels too. Nothing about a
// ballot is decided from where its file lies or from its number.
inline const QString kBallotIdentityTable = QStringLiteral("ballot_identity");
inline const QString kBallotWithdrawalTable = QStringLiteral("ballot_withdrawal");
inline const QString kBallotStationTable = QStringLiteral("ballot_station");

// 32 lowercase hex digits, random.
QString NewBallotUid();
// The identity a ballot counted by an earlier version gets: the key of the
// station that counted it and its number there, so that the station's own
// file and every file that merged it agree.
QString DerivedBallotUid(const QString& stationKey, qint64 number);
// The identity of a ballot of a file without any identity (another
// program's, or the first version's): its number and its values, the same
// wherever the file is read.
QString AnonymousBallotUid(qint64 number, const std::string& rowBytes);
// Now, as identities and withdrawals record it: "yyyy-MM-dd HH:mm:ss".
QString IdentityTime();

// How a ballot got the identity it has.
enum class IdentitySource {
  Born,         // stored with it (this version on)
  Derived,      // from the station key and number an earlier version kept
  Anonymous,    // from a file without any identity: number and values
  Provisional,  // merged by an early version without record of its origin
};

// One row of detail with its identity.
struct BallotIdentity {
  qint64 id = 0;  // detail.id in this file
  QString uid;
  QString origin;
  QString storedAt;
  bool own = false;  // stored by this file (before or after a copy or move)
  IdentitySource source = IdentitySource::Born;
};

// Every ballot of detail with its identity, in number order: the identity
// stored, or for rows without one what an earlier version's records give
// (see EnsureBallotIdentities). Reads only; columns are detail's without id
// (needed for anonymous identities). Throws DbError.
std::vector<BallotIdentity> ReadBallotIdentities(Database& db, const QStringList& columns);

// Whether the file holds an identity of its own (this version's or an
// earlier version's); never throws.
bool HasStationIdentity(Database& db);

// Called when the election database is opened: ballots without an identity
// (all of them in a file of an earlier version, or ballots an earlier
// version stored since) get the one ReadBallotIdentities derives, records of
// a run an earlier version started anew are dropped, and a file without an
// own station key gets one. In one transaction; throws DbError.
void EnsureBallotIdentities(Database& db);

// The key this file's ballots name as their origin; empty before
// EnsureBallotIdentities gave it one.
QString OwnStationKey(Database& db);

// A new counting run: a new station key, and the identities and withdrawals
// of the earlier ballot table forgotten. Inside the caller's transaction or
// its own.
void NewElectionIdentity(Database& db);

// Gives the ballots first..last (detail ids, just inserted) new identities
// as this file's own; inside the storing transaction.
void IdentifyStoredBallots(Database& db, qint64 first, qint64 last);

// The last ballot this file itself stored (never a merged one).
struct OwnBallot {
  qint64 number = 0;
  QString uid;
  QString type;
};
std::optional<OwnBallot> LastOwnBallot(Database& db);
// Removes one ballot and its identity, leaving a withdrawal record of it
// (when, where); inside the caller's transaction.
void WithdrawBallot(Database& db, const OwnBallot& ballot);

}  // namespace qm
