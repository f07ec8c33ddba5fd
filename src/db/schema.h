#pragma once

#include <QString>
#include <QStringList>

namespace qm {

class Database;

// The file names of the program folder.
inline constexpr const char* kDatabaseFileName = "qm.mdb";
inline constexpr const char* kSettingsFileName = "qm.ini";

// Checks that a file is an election database this program can open: present,
// an SQLite 3 file (not an old desktop-database file), holding table abc.
// Returns an empty text when it is fine, else a Chinese message naming the
// file. Writes nothing to the file, except that an SQLite file with a journal
// beside it (a crash in the middle of a write) is rolled back to its last
// commit, as the engine does on opening it for writing.
QString CheckElectionFile(const QString& path);
// Checks only the file's signature (present, SQLite 3, not the old format).
QString CheckDatabaseSignature(const QString& path);

// Creates qm.mdb with an empty candidate table when no file is at the path.
// Returns false (and leaves the file alone) when a file is already there.
bool CreateEmptyElectionDatabase(const QString& path);

// The candidate table, as the candidate import and the grid rely on it:
// rows inserted with id and xm alone count from zero and are not write-ins.
inline constexpr const char* kCreateAbcSql =
    "create table abc (id integer, xm text, zc integer default 0, bzc integer default 0, "
    "qq integer default 0, nxr boolean default false)";

}  // namespace qm
