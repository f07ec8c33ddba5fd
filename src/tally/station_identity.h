#pragma once

#include <QString>

#include "db/database.h"

namespace qm {

// Every counting run gets an identity of its own, kept in the election
// database, so that a station's file can be told from another station's file
// holding the same ballots, wherever it was copied to.
void NewStationIdentity(Database& db);

// The identity of the run a database holds; empty for a file made before
// runs carried one, or one that carries none.
QString StationIdentity(Database& db);

}  // namespace qm
