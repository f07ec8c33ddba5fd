#include "tally/ballot_identity.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QUuid>

#include "db/statement.h"
#include "tally/ballot_rows.h"

namespace qm {

namespace {

const QString kDetail = QStringLiteral("detail");
// Tables of earlier versions: the station's identity (run, and a station part
// renewed at every new place), where merged ballots came from, and the
// first merge log.
const QString kOldStationTable = QStringLiteral("station");
const QString kOldSourceTable = QStringLiteral("ballot_source");

bool HasTable(Database& db, const QString& name) {
  return db.scalarInt(
             QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"),
             {name}) > 0;
}

QString Hex128(const QByteArray& bytes) {
  return QString::fromLatin1(
      QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(16).toHex());
}

QString Text(sqlite3_stmt* st, int i) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QString();
}

// An earlier version's identity of the file: "run:<run>/<station>", or
// "run:<run>" from a version without station parts; empty without one.
// Never throws: a file from anywhere may hold a table of that name that is
// not ours.
struct OldStation {
  QString run;
  QString key;
};
OldStation ReadOldStation(Database& db) {
  OldStation s;
  try {
    if (!HasTable(db, kOldStationTable)) return s;
    const bool parts = db.columns(kOldStationTable).contains(QStringLiteral("station_id"));
    QSqlQuery q = db.query(
        parts
            ? QStringLiteral("select run_id,station_id from station where run_id is not null "
                             "and run_id <> '' limit 1")
            : QStringLiteral(
                  "select run_id from station where run_id is not null and run_id <> '' limit 1"));
    if (!q.next()) return s;
    s.run = q.value(0).toString();
    s.key = QStringLiteral("run:") + s.run;
    if (parts && !q.value(1).isNull() && !q.value(1).toString().isEmpty())
      s.key += QLatin1Char('/') + q.value(1).toString();
  } catch (const DbError&) {
    return {};
  }
  return s;
}

struct OldSource {
  QString station;
  qint64 number = 0;
  bool copied = false;
};

// Where an earlier version recorded the merged ballots of its current run
// to come from.
QHash<qint64, OldSource> ReadOldSources(Database& db, const QString& run) {
  QHash<qint64, OldSource> sources;
  if (run.isEmpty() || !HasTable(db, kOldSourceTable)) return sources;
  const bool copied = db.columns(kOldSourceTable).contains(QStringLiteral("copied"));
  try {
    Statement st(db, copied ? QStringLiteral("select id,station,number,copied from ballot_source "
                                             "where run=?")
                            : QStringLiteral("select id,station,number,0 from ballot_source "
                                             "where run=?"));
    const QByteArray r = run.toUtf8();
    sqlite3_bind_text(st.get(), 1, r.constData(), int(r.size()), SQLITE_TRANSIENT);
    while (st.step()) {
      const QString station = Text(st.get(), 1);
      if (station.isEmpty()) continue;
      sources.insert(sqlite3_column_int64(st.get(), 0), {station, sqlite3_column_int64(st.get(), 2),
                                                         sqlite3_column_int(st.get(), 3) != 0});
    }
  } catch (const DbError&) {
    sources.clear();  // not our table after all
  }
  return sources;
}

struct OwnKey {
  QString origin;
  QString run;
};
std::optional<OwnKey> ReadOwnKey(Database& db) {
  if (!HasTable(db, kBallotStationTable)) return std::nullopt;
  QSqlQuery q = db.query(QStringLiteral("select origin,run from ballot_station limit 1"));
  if (!q.next()) return std::nullopt;
  return OwnKey{q.value(0).toString(), q.value(1).toString()};
}

QString NewId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void EnsureTables(Database& db) {
  db.exec(QStringLiteral(
      "create table if not exists ballot_identity(id integer primary key, uid text not null "
      "unique, origin text not null default '', stored_at text not null default '', own integer "
      "not null default 0, source integer not null default 0, via text not null default '')"));
  db.exec(QStringLiteral(
      "create table if not exists ballot_withdrawal(uid text primary key, withdrawn_at text not "
      "null default '', station text not null default '')"));
  db.exec(QStringLiteral(
      "create table if not exists ballot_station(origin text not null, run text not null "
      "default '')"));
}

// A new own key, written also where earlier versions look for a station's
// identity, so that they still tell this file from others.
void WriteNewOwnKey(Database& db, QString run) {
  if (run.isEmpty()) run = NewId();
  const QString station = NewId();
  const QString origin = QStringLiteral("run:") + run + QLatin1Char('/') + station;
  db.exec(QStringLiteral("delete from ballot_station"));
  db.exec(QStringLiteral("insert into ballot_station(origin,run) values(?,?)"), {origin, run});
  db.exec(QStringLiteral("create table if not exists station(run_id text)"));
  const QStringList columns = db.columns(kOldStationTable);
  if (!columns.contains(QStringLiteral("station_id")))
    db.exec(QStringLiteral("alter table station add column station_id text"));
  if (!columns.contains(QStringLiteral("place")))
    db.exec(QStringLiteral("alter table station add column place text"));
  db.exec(QStringLiteral("delete from station"));
  db.exec(QStringLiteral("insert into station(run_id,station_id,place) values(?,?,'')"),
          {run, station});
}

// The first merge log (merge_log, with or without merge_rows) names where
// its ballots came from in the form of the later source records: a logged
// ballot with its station's number keeps it; one of a whole file logged
// without rows has no known origin and gets a provisional one.
void AdoptMergeLog(Database& db, const QString& run, const QStringList& columns) {
  const QString logTable = QStringLiteral("merge_log");
  const QString rowsTable = QStringLiteral("merge_rows");
  if (!HasTable(db, logTable) || run.isEmpty() || columns.isEmpty()) return;
  const bool rows = HasTable(db, rowsTable);
  db.exec(QStringLiteral(
      "create table if not exists ballot_source(id integer primary key, run text not null, "
      "station text not null, number integer not null, via text not null, "
      "copied integer not null default 0)"));
  struct Entry {
    qint64 log;
    QString fingerprint;
    qint64 firstId;
    int ballots;
  };
  std::vector<Entry> entries;
  {
    QSqlQuery q = db.query(
        QStringLiteral("select rowid,fingerprint,first_id,ballots from merge_log order by rowid"));
    while (q.next()) {
      entries.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(),
                         q.value(3).toInt()});
    }
  }
  Statement sel(db, QStringLiteral("select ") + ColumnList(columns) +
                        QStringLiteral(" from detail where id between ? and ? order by id"));
  for (const Entry& e : entries) {
    // Only the ballots still in detail as they were appended.
    sqlite3_reset(sel.get());
    sqlite3_bind_int64(sel.get(), 1, e.firstId);
    sqlite3_bind_int64(sel.get(), 2, e.firstId + e.ballots - 1);
    int found = 0;
    const QByteArray hash = HashRows(sel, columns, &found);
    if (found != e.ballots || QString::fromLatin1(hash.toHex()) != e.fingerprint) continue;
    QString station;
    std::vector<qint64> numbers;
    if (rows) {
      QSqlQuery q = db.query(
          QStringLiteral("select station,number from merge_rows where log=? order by number"),
          {e.log});
      while (q.next()) {
        station = q.value(0).toString();
        numbers.push_back(q.value(1).toLongLong());
      }
    }
    if (numbers.size() != size_t(e.ballots)) {
      station = QStringLiteral("log:") + e.fingerprint;
      numbers.clear();
      for (int i = 1; i <= e.ballots; ++i) numbers.push_back(i);
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
      db.exec(QStringLiteral("insert or replace into ballot_source(id,run,station,number,via) "
                             "values(?,?,?,?,?)"),
              {e.firstId + qint64(i), run, station, numbers[i], station});
    }
  }
  db.exec(QStringLiteral("drop table merge_log"));
  if (rows) db.exec(QStringLiteral("drop table merge_rows"));
}

}  // namespace

QString NewBallotUid() {
  return QString::fromLatin1(QUuid::createUuid().toRfc4122().toHex());
}

QString DerivedBallotUid(const QString& stationKey, qint64 number) {
  return Hex128(stationKey.toUtf8() + '\n' + QByteArray::number(number));
}

QString AnonymousBallotUid(qint64 number, const std::string& rowBytes) {
  return Hex128(QByteArray("anonymous\n") + QByteArray::number(number) + '\n' +
                QByteArray(rowBytes.data(), qsizetype(rowBytes.size())));
}

QString IdentityTime() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool HasStationIdentity(Database& db) {
  try {
    return HasTable(db, kBallotStationTable) || !ReadOldStation(db).run.isEmpty();
  } catch (const DbError&) {
    return false;
  }
}

std::vector<BallotIdentity> ReadBallotIdentities(Database& db, const QStringList& columns) {
  std::vector<BallotIdentity> out;
  if (!HasTable(db, kDetail)) return out;
  const std::optional<OwnKey> own = ReadOwnKey(db);
  const OldStation old = ReadOldStation(db);
  // Identity records belong to the run they were made in; an earlier
  // version starting a run anew leaves them behind.
  const bool stored =
      HasTable(db, kBallotIdentityTable) && own && (old.run.isEmpty() || old.run == own->run);
  QHash<qint64, BallotIdentity> identities;
  if (stored) {
    Statement st(db,
                 QStringLiteral("select id,uid,origin,stored_at,own,source from ballot_identity"));
    while (st.step()) {
      BallotIdentity b;
      b.id = sqlite3_column_int64(st.get(), 0);
      b.uid = Text(st.get(), 1);
      b.origin = Text(st.get(), 2);
      b.storedAt = Text(st.get(), 3);
      b.own = sqlite3_column_int(st.get(), 4) != 0;
      b.source = IdentitySource(qBound(0, sqlite3_column_int(st.get(), 5), 3));
      identities.insert(b.id, std::move(b));
    }
  }
  const QHash<qint64, OldSource> sources = ReadOldSources(db, old.run);
  const QString ownKey = old.key;

  QString sql = QStringLiteral("select \"id\"");
  if (!columns.isEmpty()) sql += QLatin1Char(',') + ColumnList(columns);
  Statement sel(db, sql + QStringLiteral(" from detail order by \"id\""));
  std::string bytes;
  const int n = int(columns.size());
  while (sel.step()) {
    const qint64 id = sqlite3_column_int64(sel.get(), 0);
    if (const auto it = identities.constFind(id); it != identities.constEnd()) {
      out.push_back(*it);
      continue;
    }
    BallotIdentity b;
    b.id = id;
    b.own = true;
    if (const auto s = sources.constFind(id); s != sources.constEnd()) {
      b.own = s->copied;
      if (s->station.startsWith(QStringLiteral("run:"))) {
        b.uid = DerivedBallotUid(s->station, s->number);
        b.origin = s->station;
        b.source = IdentitySource::Derived;
      } else if (s->station.startsWith(QStringLiteral("log:"))) {
        b.uid = DerivedBallotUid(s->station, s->number);
        b.source = IdentitySource::Provisional;
      } else {
        // Merged from a file without identity: what that file's ballot gives.
        RowBytes(bytes, sel.get(), 1, n);
        b.uid = AnonymousBallotUid(s->number, bytes);
        b.source = IdentitySource::Anonymous;
      }
    } else if (!ownKey.isEmpty()) {
      b.uid = DerivedBallotUid(ownKey, id);
      b.origin = ownKey;
      b.source = IdentitySource::Derived;
    } else {
      RowBytes(bytes, sel.get(), 1, n);
      b.uid = AnonymousBallotUid(id, bytes);
      b.source = IdentitySource::Anonymous;
    }
    out.push_back(std::move(b));
  }
  return out;
}

void EnsureBallotIdentities(Database& db) {
  const bool detail = HasTable(db, kDetail);
  const std::optional<OwnKey> own = ReadOwnKey(db);
  const OldStation old = ReadOldStation(db);
  const bool staleRun = own && !old.run.isEmpty() && old.run != own->run;
  if (own && !staleRun && !detail) return;
  if (own && !staleRun && detail && !HasTable(db, QStringLiteral("merge_log"))) {
    // Every ballot has an identity and every identity a ballot: with the
    // numbers unique on both sides, no ballot lacks one and there are as
    // many identities as ballots. One pass over the ballots, in number
    // order, instead of a lookup of each identity's ballot.
    QSqlQuery q = db.query(QStringLiteral(
        "select count(*),coalesce(sum(id not in (select id from ballot_identity)),0) from detail"));
    const bool complete = q.next() && q.value(1).toLongLong() == 0 &&
                          db.scalarInt(QStringLiteral("select count(*) from ballot_identity")) ==
                              q.value(0).toLongLong();
    if (complete) return;  // nothing to do: the usual opening
  }
  Transaction tx(db);
  EnsureTables(db);
  if (staleRun) db.exec(QStringLiteral("delete from ballot_identity"));
  if (detail) {
    QStringList columns = db.columns(kDetail);
    if (!columns.isEmpty()) columns.removeFirst();
    AdoptMergeLog(db, old.run, columns);
    db.exec(QStringLiteral("delete from ballot_identity where id not in (select id from detail)"));
    // Identities derived before the own key changes: the key an earlier
    // version gave names its ballots.
    std::vector<BallotIdentity> all = ReadBallotIdentities(db, columns);
    if (!own || staleRun) WriteNewOwnKey(db, old.run);
    Statement ins(db, QStringLiteral("insert or ignore into ballot_identity(id,uid,origin,"
                                     "stored_at,own,source) values(?,?,?,?,?,?)"));
    for (const BallotIdentity& b : all) {
      const QByteArray uid = b.uid.toUtf8(), origin = b.origin.toUtf8(), at = b.storedAt.toUtf8();
      sqlite3_bind_int64(ins.get(), 1, b.id);
      sqlite3_bind_text(ins.get(), 2, uid.constData(), int(uid.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins.get(), 3, origin.constData(), int(origin.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(ins.get(), 4, at.constData(), int(at.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(ins.get(), 5, b.own ? 1 : 0);
      sqlite3_bind_int(ins.get(), 6, int(b.source));
      while (ins.step()) {
      }
      sqlite3_reset(ins.get());
    }
  } else if (!own || staleRun) {
    WriteNewOwnKey(db, old.run);
  }
  tx.commit();
}

QString OwnStationKey(Database& db) {
  const std::optional<OwnKey> own = ReadOwnKey(db);
  return own ? own->origin : QString();
}

void NewElectionIdentity(Database& db) {
  const auto work = [&] {
    EnsureTables(db);
    db.exec(QStringLiteral("delete from ballot_identity"));
    db.exec(QStringLiteral("delete from ballot_withdrawal"));
    if (HasTable(db, kOldSourceTable)) db.exec(QStringLiteral("delete from ballot_source"));
    WriteNewOwnKey(db, QString());
  };
  if (db.inTransaction()) {
    work();
    return;
  }
  Transaction tx(db);
  work();
  tx.commit();
}

void IdentifyStoredBallots(Database& db, qint64 first, qint64 last) {
  // Random identities from the engine's own generator, which is seeded from
  // the system: one statement for a ballot or a batch of any size.
  // One statement on the confirm path, the own key read in it.
  db.exec(QStringLiteral("insert into ballot_identity(id,uid,origin,stored_at,own,source) select "
                         "id,lower(hex(randomblob(16))),coalesce((select origin from "
                         "ballot_station limit 1),''),?,1,0 from detail where id between ? and ?"),
          {IdentityTime(), first, last});
}

std::optional<OwnBallot> LastOwnBallot(Database& db) {
  if (!HasTable(db, kBallotIdentityTable) || !HasTable(db, kDetail)) return std::nullopt;
  QSqlQuery q = db.query(QStringLiteral(
      "select d.id,i.uid,d.\"票类型\" from detail d join ballot_identity i on i.id=d.id "
      "where i.own=1 order by d.id desc limit 1"));
  if (!q.next()) return std::nullopt;
  return OwnBallot{q.value(0).toLongLong(), q.value(1).toString(),
                   q.value(2).isNull() ? QString() : q.value(2).toString()};
}

void WithdrawBallot(Database& db, const OwnBallot& ballot) {
  db.exec(QStringLiteral("delete from detail where id=?"), {ballot.number});
  db.exec(QStringLiteral("delete from ballot_identity where id=?"), {ballot.number});
  db.exec(QStringLiteral("insert or ignore into ballot_withdrawal(uid,withdrawn_at,station) "
                         "values(?,?,?)"),
          {ballot.uid, IdentityTime(), OwnStationKey(db)});
}

}  // namespace qm
