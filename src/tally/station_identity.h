#pragma once

#include <QString>

#include "db/database.h"

namespace qm {

// Who counted the ballots of an election database. Every counting run gets
// an identity of its own, and every place the file is counted in a station
// part of its own: a file copied to another folder or machine becomes another
// station the first time it is opened there, so two copies that count
// separately never look like one station, while the same station's file stays
// recognisable wherever it is carried for a merge.
struct StationIdentity {
  QString run;      // new at every start of a counting run
  QString station;  // new when the file is first opened in another place
  QString place;    // the machine and the file's folder it was last opened in

  // The key ballots and merges name the station by: "run:<run>/<station>";
  // a file made by a version without station parts gives "run:<run>", a file
  // without any identity an empty key.
  QString key() const;
  // Only a key with both parts tells a station for sure.
  bool complete() const { return !run.isEmpty() && !station.isEmpty(); }
};

// The identity a database holds; empty parts where it holds none. Never
// throws: a file from anywhere may hold a table of that name that is not
// ours.
StationIdentity ReadStationIdentity(Database& db);

// The place a database file is counted in: this machine and the file's
// folder.
QString PlaceOf(const QString& databasePath);

// A new counting run at the file's place: new run and station parts, and the
// sources of earlier ballots forgotten (the ballot table starts anew).
void NewStationIdentity(Database& db);

// Called when the election database is opened. A file opened in a place
// other than the one it was last counted in becomes a new station: its
// station part is renewed and the ballots it holds so far are recorded as the
// earlier station's, so neither undo here nor a merge of both files counts
// them twice. A file without an identity gets one. Returns whether the
// station part was renewed.
bool ClaimStation(Database& db);

// Where the ballots of detail came from. A ballot without a row here (or
// with a row of another run) is the file's own; a merged one names the
// station that counted it (its key), its number there, and the station whose
// file it was merged from (via), which is the one a later merge of that file
// replaces. Rows belong to one counting run, so a ballot table made anew by
// any version of the program never inherits them. The ballots a file held
// when it was opened in a new place are marked copied: counted in this file's
// line (before a move to another machine, say), though no longer its own.
inline const QString kBallotSourceTable = QStringLiteral("ballot_source");
void EnsureBallotSourceTable(Database& db);

// A condition on detail (as "detail") true for the file's own ballots; binds
// the run once.
QString OwnBallotCondition();
// The same, with the ballots the file held when it was copied counted in.
QString CountedHereCondition();

}  // namespace qm
