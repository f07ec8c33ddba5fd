/*
 * Keeps the file's identity in the station table and, in ballot_source, the origin of ballots that
 * are not its own. ClaimStation compares the stored place with the present one and, where they
 * differ, renews the station part in one transaction, after recording the ballots held so far
 * under the old key. NewStationIdentity starts over with new parts and no sources. The two
 * condition builders read ballot_source, so that table must exist before a statement uses them.
 */
#include "tally/station_identity.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>

#include "db/statement.h"

namespace qm {

namespace {

const QString kStationTable = QStringLiteral("station");

QString NewId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool HasTable(Database& db, const QString& name) {
  return db.scalarInt(
             QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"),
             {name}) > 0;
}

// The station table as this version keeps it; a table of a version without
// station parts gains the two columns, which that version leaves empty.
void EnsureStationTable(Database& db) {
  // An existing table is left as it is by this statement, so its missing columns are looked up and
  // added below.
  db.exec(QStringLiteral("create table if not exists station(run_id text)"));
  const QStringList columns = db.columns(kStationTable);
  if (!columns.contains(QStringLiteral("station_id")))
    db.exec(QStringLiteral("alter table station add column station_id text"));
  if (!columns.contains(QStringLiteral("place")))
    db.exec(QStringLiteral("alter table station add column place text"));
}

// Deleting first keeps the table at one row. Both callers hold a transaction, without which a
// failed insert would leave the file with no identity.
void WriteIdentity(Database& db, const StationIdentity& id) {
  db.exec(QStringLiteral("delete from station"));
  db.exec(QStringLiteral("insert into station(run_id,station_id,place) values(?,?,?)"),
          {id.run, id.station, id.place});
}

}  // namespace

QString StationIdentity::key() const {
  if (run.isEmpty()) return {};
  const QString key = QStringLiteral("run:") + run;
  return station.isEmpty() ? key : key + QLatin1Char('/') + station;
}

StationIdentity ReadStationIdentity(Database& db) {
  StationIdentity id;
  try {
    if (!HasTable(db, kStationTable)) return id;
    const QStringList columns = db.columns(kStationTable);
    // With either column missing only the run is read; the identity is then not complete(), and
    // ClaimStation writes a new one.
    const bool parts =
        columns.contains(QStringLiteral("station_id")) && columns.contains(QStringLiteral("place"));
    QSqlQuery q = db.query(
        parts
            ? QStringLiteral("select run_id,station_id,place from station where run_id is not "
                             "null and run_id <> '' limit 1")
            : QStringLiteral(
                  "select run_id from station where run_id is not null and run_id <> '' limit 1"));
    if (!q.next()) return id;
    id.run = q.value(0).toString();
    if (parts) {
      id.station = q.value(1).isNull() ? QString() : q.value(1).toString();
      id.place = q.value(2).isNull() ? QString() : q.value(2).toString();
    }
  } catch (const DbError&) {
    return {};  // a table of that name but not ours carries no identity
  }
  return id;
}

QString PlaceOf(const QString& databasePath) {
  QByteArray machine = QSysInfo::machineUniqueId();
  if (machine.isEmpty()) machine = QSysInfo::machineHostName().toUtf8();
  const QFileInfo file(databasePath);
  // The canonical path resolves symbolic links, so a folder reached through a link is still the
  // same place. It is empty for a file that does not exist, hence the fallback.
  QString folder = file.canonicalPath();
  if (folder.isEmpty()) folder = file.absolutePath();
  return QString::fromUtf8(machine) + QLatin1Char('|') + folder;
}

void EnsureBallotSourceTable(Database& db) {
  db.exec(QStringLiteral(
      "create table if not exists ballot_source(id integer primary key, run text not null, "
      "station text not null, number integer not null, via text not null, "
      "copied integer not null default 0)"));
}

QString OwnBallotCondition() {
  return QStringLiteral(
      "not exists (select 1 from ballot_source s where s.id = detail.id and s.run = ?)");
}

QString CountedHereCondition() {
  return QStringLiteral(
      "not exists (select 1 from ballot_source s where s.id = detail.id and s.run = ? "
      "and s.copied = 0)");
}

void NewStationIdentity(Database& db) {
  Transaction tx(db);
  EnsureStationTable(db);
  EnsureBallotSourceTable(db);
  db.exec(QStringLiteral("delete from ballot_source"));
  WriteIdentity(db, {NewId(), NewId(), PlaceOf(db.path())});
  tx.commit();
}

bool ClaimStation(Database& db) {
  const QString place = PlaceOf(db.path());
  StationIdentity id = ReadStationIdentity(db);
  // The usual reopening in the same place ends here without writing anything.
  if (id.complete() && id.place == place) return false;
  Transaction tx(db);
  EnsureStationTable(db);
  EnsureBallotSourceTable(db);
  // A file that has never been claimed (made before stations had places) is
  // taken to be where it was counted: its ballots stay its own.
  const bool moved = id.complete() && !id.place.isEmpty();
  // This must precede the insert below: OwnBallotCondition ignores rows of other runs, so a
  // leftover row with the same id would break the primary key there.
  db.exec(QStringLiteral("delete from ballot_source where run <> ?"), {id.run});
  // Uses id.key() while id still holds the old station part: with run r and station a the rows
  // name "run:r/a". Ballots merged earlier in this run keep the source they have.
  if (moved && db.tableExists(QStringLiteral("detail"))) {
    // Counted before the copy: the earlier station's, which still holds them.
    db.exec(QStringLiteral("insert into ballot_source(id,run,station,number,via,copied) "
                           "select id,?,?,id,?,1 from detail where ") +
                OwnBallotCondition(),
            {id.run, id.key(), id.key(), id.run});
  }
  // An existing run is kept, so copies of one file differ only in their station part.
  if (id.run.isEmpty()) id.run = NewId();
  id.station = NewId();
  id.place = place;
  WriteIdentity(db, id);
  tx.commit();
  return moved;
}

}  // namespace qm
