// Planning and carrying out a merge against what earlier merges took from
// the same station, and the record of the stations merged.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <map>
#include <set>

#include "db/statement.h"
#include "merge/ballot_rows.h"
#include "merge/merge.h"
#include "tally/election.h"
#include "tally/station_identity.h"

namespace qm {

namespace {

const QString kDetail = QStringLiteral("detail");
const QString kMergeRecordTable = QStringLiteral("merge_record");

using Origin = std::pair<QString, qint64>;  // station key, number there

// A ballot counted here that came from another station.
struct Held {
  QString station;
  qint64 number = 0;
  QString via;
  qint64 id = 0;  // its number here
  QByteArray digest;
};

QString Qualified(const QStringList& columns, const QString& table) {
  QStringList out;
  for (const QString& c : columns) out << table + QLatin1Char('.') + QuoteIdent(c);
  return out.join(QLatin1Char(','));
}

QString Text(sqlite3_stmt* st, int i) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QString();
}

void BindText(sqlite3_stmt* st, int i, const QByteArray& utf8) {
  sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Steps a statement that returns no rows and makes it ready for the next
// bindings.
void Run(Statement& st) {
  while (st.step()) {
  }
  sqlite3_reset(st.get());
  sqlite3_clear_bindings(st.get());
}

std::vector<Held> ReadHeld(Database& db, const QString& run, const QStringList& columns) {
  std::vector<Held> held;
  if (run.isEmpty() || !db.tableExists(kBallotSourceTable)) return held;
  Statement sel(db, QStringLiteral("select s.station,s.number,s.via,d.id,") +
                        Qualified(columns, QStringLiteral("d")) +
                        QStringLiteral(" from ballot_source s join detail d on d.id=s.id "
                                       "where s.run=? order by d.id"));
  BindText(sel.get(), 1, run.toUtf8());
  std::string buffer;
  const int n = int(columns.size());
  while (sel.step()) {
    RowBytes(buffer, sel.get(), 4, n);
    held.push_back({Text(sel.get(), 0), sqlite3_column_int64(sel.get(), 1), Text(sel.get(), 2),
                    sqlite3_column_int64(sel.get(), 3), RowDigest(buffer)});
  }
  return held;
}

// Keys of files that said for sure which station they are: "run:<run>/<station>".
bool IsCompleteKey(const QString& key) {
  return key.startsWith(QStringLiteral("run:")) && key.contains(QLatin1Char('/'));
}

struct Record {
  QString file;
  QString mergedAt;
};

Record ReadRecord(Database& db, const QString& station) {
  if (!db.tableExists(kMergeRecordTable)) return {};
  QSqlQuery q = db.query(QStringLiteral("select file,merged_at from merge_record where station=?"),
                         {station});
  if (!q.next()) return {};
  return {q.value(0).toString(), q.value(1).toString()};
}

// Of the stations merged earlier from files that did not say for sure who
// they are, the one whose ballots the file's own ballots match most (same
// number there, same marks); empty when none matches at all.
QString BestUnsureMatch(const std::vector<Held>& held,
                        const std::vector<OtherStation::Ballot>& ballots, int* matching) {
  std::map<QString, QHash<qint64, QByteArray>> stations;
  for (const Held& h : held) {
    if (!IsCompleteKey(h.via) && h.station == h.via) stations[h.via].insert(h.number, h.digest);
  }
  QString best;
  *matching = 0;
  for (const auto& [key, numbers] : stations) {
    int same = 0;
    for (const auto& b : ballots) {
      if (!b.station.isEmpty()) continue;
      const auto it = numbers.constFind(b.stationNumber);
      if (it != numbers.constEnd() && *it == b.digest) ++same;
    }
    if (same > *matching) {
      *matching = same;
      best = key;
    }
  }
  return best;
}

void EnsureMergeRecordTable(Database& db) {
  db.exec(
      QStringLiteral("create table if not exists merge_record(station text primary key, "
                     "file text, merged_at text)"));
}

QString NewFileKey() {
  return QStringLiteral("file:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString NumberList(const QList<qint64>& numbers) {
  QStringList shown;
  for (qint64 n : numbers.mid(0, 10)) shown << QString::number(n);
  QString list = shown.join(QStringLiteral("、"));
  if (numbers.size() > 10) list += QStringLiteral(" 等");
  return list;
}

}  // namespace

bool MergePlan::needsQuestion() const {
  if (ownFile) return false;
  if (!sureSameStation) return true;
  return !nothingNew() && (mergedBefore || own > 0 || elsewhere > 0);
}

bool MergePlan::questionDefaultsToYes() const {
  return withdrawn == 0 && changed == 0;
}

namespace {

QString LeftOutText(const MergePlan& p) {
  QStringList parts;
  if (p.own > 0) parts << QStringLiteral("%1 张是本站自己的选票").arg(p.own);
  if (p.elsewhere > 0) parts << QStringLiteral("%1 张已从其他计票点的文件合并过").arg(p.elsewhere);
  if (parts.isEmpty()) return {};
  return QStringLiteral("其中 ") + parts.join(QStringLiteral("，")) +
         QStringLiteral("，不再导入。");
}

}  // namespace

QString MergePlan::question() const {
  const QString name = QDir::toNativeSeparators(file);
  const QString changes = MergeChangesText(added, withdrawn, changed);
  if (!sureSameStation) {
    return QStringLiteral(
               "“%1”的 %2 张选票与%3合并的“%4”相同，它可能是同一计票点后来的文件。\r\n"
               "是同一计票点的文件，选“是”：%5。\r\n"
               "是另一个计票点的文件，选“否”：导入全部 %6 张。")
        .arg(name)
        .arg(matching)
        .arg(mergedAt, QDir::toNativeSeparators(earlierFile), changes)
        .arg(addedAsAnother);
  }
  const QString leftOut = LeftOutText(*this);
  if (!mergedBefore) {
    return QStringLiteral("“%1”中有 %2 张选票，%3\r\n是否导入其余的 %4 张？")
        .arg(name)
        .arg(ballots)
        .arg(leftOut)
        .arg(added);
  }
  QString text = QStringLiteral("“%1”是%2合并过的计票点的文件。按它现在的选票更新本站：%3。")
                     .arg(name, mergedAt.isEmpty() ? QStringLiteral("早先") : mergedAt, changes);
  if (withdrawn > 0)
    text +=
        QStringLiteral("\r\n撤回的是该计票点编号为 %1 的选票。").arg(NumberList(withdrawnNumbers));
  if (changed > 0)
    text +=
        QStringLiteral("\r\n改动的是该计票点编号为 %1 的选票。").arg(NumberList(changedNumbers));
  if (!leftOut.isEmpty()) text += QStringLiteral("\r\n") + leftOut;
  return text + QStringLiteral("\r\n是否更新？");
}

QString MergePlan::resultText() const {
  const QString name = QDir::toNativeSeparators(file);
  if (ownFile) return MergeOwnFileText(file);
  const QString leftOut = LeftOutText(*this);
  if (mergedBefore) {
    if (nothingNew()) {
      return QStringLiteral("“%1”与上次合并时相比没有新的选票，本站的选票没有改动。").arg(name);
    }
    return QStringLiteral("已按“%1”更新本站的选票：%2。")
        .arg(name, MergeChangesText(added, withdrawn, changed));
  }
  if (added == 0 && !leftOut.isEmpty())
    return QStringLiteral("“%1”中没有可导入的选票：").arg(name) + leftOut;
  QString text = MergeSucceededText(added);
  if (!leftOut.isEmpty()) text += QStringLiteral("\r\n") + leftOut;
  return text;
}

bool AdoptEarlierMergeRecords(Election& election) {
  Database& db = election.db();
  const QString logTable = QStringLiteral("merge_log");
  const QString rowsTable = QStringLiteral("merge_rows");
  if (!db.tableExists(logTable)) return false;
  const QString run = ReadStationIdentity(db).run;
  if (run.isEmpty() || !db.tableExists(kDetail)) return false;
  QStringList columns = db.columns(kDetail);
  columns.removeAll(QStringLiteral("id"));
  if (columns.isEmpty()) return false;
  const bool rows = db.tableExists(rowsTable);
  Transaction tx(db);
  EnsureBallotSourceTable(db);
  EnsureMergeRecordTable(db);
  db.exec(QStringLiteral("delete from ballot_source where run <> ?"), {run});
  struct Entry {
    qint64 log;
    QString fingerprint, file, mergedAt;
    qint64 firstId;
    int ballots;
  };
  std::vector<Entry> entries;
  {
    QSqlQuery q = db.query(QStringLiteral(
        "select rowid,fingerprint,first_id,ballots,file,merged_at from merge_log order by rowid"));
    while (q.next()) {
      entries.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(4).toString(),
                         q.value(5).toString(), q.value(2).toLongLong(), q.value(3).toInt()});
    }
  }
  Statement sel(db, QStringLiteral("select ") + ColumnList(columns) +
                        QStringLiteral(" from detail where id between ? and ? order by id"));
  for (const Entry& e : entries) {
    // Only the ballots still in detail as they were appended: a new run or
    // a cleared table has forgotten the entry.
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
      // A whole file merged before ballots were remembered one by one: its
      // ballots were taken in number order.
      station = NewFileKey();
      numbers.clear();
      for (int i = 1; i <= e.ballots; ++i) numbers.push_back(i);
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
      db.exec(QStringLiteral("insert or replace into ballot_source(id,run,station,number,via) "
                             "values(?,?,?,?,?)"),
              {e.firstId + qint64(i), run, station, numbers[i], station});
    }
    db.exec(QStringLiteral("insert or replace into merge_record(station,file,merged_at) "
                           "values(?,?,?)"),
            {station, e.file, e.mergedAt});
  }
  db.exec(QStringLiteral("drop table merge_log"));
  if (rows) db.exec(QStringLiteral("drop table merge_rows"));
  tx.commit();
  return true;
}

MergePlan PlanMerge(Election& election, OtherStation& other, const QStringList& columns,
                    MergePlan::Choice choice) {
  CheckColumns(columns);
  Database& db = election.db();
  if (!db.tableExists(kDetail)) throw DbError(QStringLiteral("no such table: detail"));
  AdoptEarlierMergeRecords(election);
  MergePlan plan;
  plan.file = QFileInfo(other.path()).absoluteFilePath();
  const std::vector<OtherStation::Ballot>& ballots = other.ballots(columns);
  plan.ballots = int(ballots.size());

  const StationIdentity mine = ReadStationIdentity(db);
  const QString ownKey = mine.key();
  const StationIdentity theirs = other.identity();
  const QString fileKey = theirs.key();
  if (!fileKey.isEmpty() && fileKey == ownKey) {
    plan.ownFile = true;
    return plan;
  }
  const std::vector<Held> held = ReadHeld(db, mine.run, columns);
  std::set<QString> vias;
  for (const Held& h : held) vias.insert(h.via);

  // Which station the file is. Only a complete identity tells for sure;
  // otherwise the ballots give a guess that the operator confirms.
  QString recordKey;
  if (choice == MergePlan::Choice::AnotherStation) {
    plan.station = NewFileKey();
  } else if (theirs.complete()) {
    plan.station = fileKey;
    recordKey = fileKey;
    if (!vias.count(fileKey)) {
      const QString earlier = BestUnsureMatch(held, ballots, &plan.matching);
      if (!earlier.isEmpty()) {
        plan.sureSameStation = false;
        plan.rekeyFrom = earlier;
        recordKey = earlier;
      }
    }
  } else {
    QString earlier;
    if (!fileKey.isEmpty() && vias.count(fileKey)) {
      earlier = fileKey;  // copies made by an older version share it
    } else {
      earlier = BestUnsureMatch(held, ballots, &plan.matching);
    }
    if (!earlier.isEmpty()) {
      plan.sureSameStation = false;
      plan.station = earlier;
    } else {
      plan.station = fileKey.isEmpty() ? NewFileKey() : fileKey;
    }
    recordKey = plan.station;
  }
  if (!plan.sureSameStation && plan.matching == 0) {
    // Counted by ballots equal at the same number.
    QHash<qint64, QByteArray> numbers;
    for (const Held& h : held)
      if (h.via == recordKey && h.station == recordKey) numbers.insert(h.number, h.digest);
    for (const auto& b : ballots) {
      const auto it = numbers.constFind(b.stationNumber);
      if (b.station.isEmpty() && it != numbers.constEnd() && *it == b.digest) ++plan.matching;
    }
  }
  const Record record = ReadRecord(db, recordKey);
  plan.earlierFile = record.file;
  plan.mergedAt = record.mergedAt;

  const auto translate = [&](const QString& key) {
    return !plan.rekeyFrom.isEmpty() && key == plan.rekeyFrom ? plan.station : key;
  };
  std::map<Origin, size_t> heldByOrigin;
  for (size_t i = 0; i < held.size(); ++i)
    heldByOrigin.emplace(Origin{translate(held[i].station), held[i].number}, i);

  std::set<Origin> seen;
  for (size_t i = 0; i < ballots.size(); ++i) {
    const OtherStation::Ballot& b = ballots[i];
    const Origin origin{b.station.isEmpty() ? plan.station : b.station, b.stationNumber};
    if (!ownKey.isEmpty() && origin.first == ownKey) {
      ++plan.own;
      continue;
    }
    if (!seen.insert(origin).second) {
      ++plan.elsewhere;
      continue;
    }
    const auto it = heldByOrigin.find(origin);
    if (it == heldByOrigin.end()) {
      ++plan.added;
      plan.inserts.push_back({i, origin.first, origin.second});
    } else {
      const Held& h = held[it->second];
      if (translate(h.via) != plan.station) {
        ++plan.elsewhere;
        continue;
      }
      if (h.digest == b.digest) {
        ++plan.unchanged;
      } else {
        ++plan.changed;
        plan.changedNumbers << origin.second;
        plan.updates.emplace_back(h.id, i);
      }
    }
    plan.expected.push_back(origin);
  }
  for (const Held& h : held) {
    if (translate(h.via) != plan.station) continue;
    plan.mergedBefore = true;
    if (seen.count(Origin{translate(h.station), h.number})) continue;
    ++plan.withdrawn;
    plan.withdrawnNumbers << h.number;
    plan.deletes.push_back(h.id);
  }
  std::sort(plan.withdrawnNumbers.begin(), plan.withdrawnNumbers.end());
  std::sort(plan.changedNumbers.begin(), plan.changedNumbers.end());

  if (!plan.sureSameStation) {
    for (const auto& b : ballots) {
      if (b.station.isEmpty()) {
        ++plan.addedAsAnother;
      } else if (b.station != ownKey && !heldByOrigin.count(Origin{b.station, b.stationNumber})) {
        ++plan.addedAsAnother;
      }
    }
  }

  return plan;
}

namespace {

// The ballots counted from a station are exactly the ones planned: none
// lost, none twice.
void CheckStationBallots(Database& db, const QString& run, const MergePlan& plan) {
  std::vector<Origin> expected = plan.expected;
  std::sort(expected.begin(), expected.end());
  std::vector<Origin> found;
  found.reserve(expected.size());
  Statement sel(db, QStringLiteral("select s.station,s.number from ballot_source s join detail d "
                                   "on d.id=s.id where s.via=? and s.run=?"));
  BindText(sel.get(), 1, plan.station.toUtf8());
  BindText(sel.get(), 2, run.toUtf8());
  while (sel.step()) found.emplace_back(Text(sel.get(), 0), sqlite3_column_int64(sel.get(), 1));
  std::sort(found.begin(), found.end());
  if (found != expected) throw DbError(QStringLiteral("合并后的选票与文件中的选票不一致"));
}

}  // namespace

void ApplyMerge(Election& election, OtherStation& other, const QStringList& columns,
                const MergePlan& plan) {
  CheckColumns(columns);
  if (plan.ownFile) throw DbError(MergeOwnFileText(plan.file));
  const std::vector<OtherStation::Ballot>& ballots = other.ballots(columns);
  if (int(ballots.size()) != plan.ballots) throw DbError(QStringLiteral("合并计划与文件不符"));
  Database& db = election.db();
  QString run = ReadStationIdentity(db).run;
  if (run.isEmpty()) {
    ClaimStation(db);
    run = ReadStationIdentity(db).run;
    if (run.isEmpty()) throw DbError(QStringLiteral("本站的数据库文件没有计票点标识"));
  }
  const QByteArray runUtf8 = run.toUtf8();
  const QByteArray viaUtf8 = plan.station.toUtf8();
  try {
    Transaction tx(db);
    EnsureBallotSourceTable(db);
    EnsureMergeRecordTable(db);
    db.exec(QStringLiteral("delete from ballot_source where run <> ?"), {run});
    if (!plan.rekeyFrom.isEmpty()) {
      db.exec(QStringLiteral("update ballot_source set station=? where station=?"),
              {plan.station, plan.rekeyFrom});
      db.exec(QStringLiteral("update ballot_source set via=? where via=?"),
              {plan.station, plan.rekeyFrom});
      db.exec(QStringLiteral("delete from merge_record where station=?"), {plan.rekeyFrom});
    }
    if (!plan.deletes.empty()) {
      Statement delBallot(db, QStringLiteral("delete from detail where id=?"));
      Statement delSource(db, QStringLiteral("delete from ballot_source where id=?"));
      for (qint64 id : plan.deletes) {
        sqlite3_bind_int64(delBallot.get(), 1, id);
        Run(delBallot);
        sqlite3_bind_int64(delSource.get(), 1, id);
        Run(delSource);
      }
    }
    const int n = int(columns.size());
    if (!plan.updates.empty()) {
      QStringList sets;
      for (const QString& c : columns) sets << QuoteIdent(c) + QStringLiteral("=?");
      Statement upd(db, QStringLiteral("update detail set ") + sets.join(QLatin1Char(',')) +
                            QStringLiteral(" where id=?"));
      for (const auto& [id, index] : plan.updates) {
        BindRowBytes(upd.get(), ballots.at(index).values, 1);
        sqlite3_bind_int64(upd.get(), n + 1, id);
        Run(upd);
      }
    }
    if (!plan.inserts.empty()) {
      QStringList marks;
      for (int i = 0; i < n; ++i) marks << QStringLiteral("?");
      Statement ins(db, QStringLiteral("insert into detail(") + ColumnList(columns) +
                            QStringLiteral(") values(") + marks.join(QLatin1Char(',')) +
                            QLatin1Char(')'));
      Statement src(db, QStringLiteral("insert into ballot_source(id,run,station,number,via) "
                                       "values(?,?,?,?,?)"));
      sqlite3* h = db.rawHandle();
      for (const MergePlan::Insert& insert : plan.inserts) {
        BindRowBytes(ins.get(), ballots.at(insert.ballot).values, 1);
        Run(ins);
        sqlite3_bind_int64(src.get(), 1, sqlite3_last_insert_rowid(h));
        sqlite3_bind_text(src.get(), 2, runUtf8.constData(), int(runUtf8.size()), SQLITE_STATIC);
        BindText(src.get(), 3, insert.station.toUtf8());
        sqlite3_bind_int64(src.get(), 4, insert.stationNumber);
        sqlite3_bind_text(src.get(), 5, viaUtf8.constData(), int(viaUtf8.size()), SQLITE_STATIC);
        Run(src);
      }
    }
    if (plan.expected.empty()) {
      db.exec(QStringLiteral("delete from merge_record where station=?"), {plan.station});
    } else if (!plan.nothingNew() || !plan.mergedBefore) {
      db.exec(QStringLiteral("insert or replace into merge_record(station,file,merged_at) "
                             "values(?,?,?)"),
              {plan.station, QDir::toNativeSeparators(plan.file),
               QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    }
    CheckStationBallots(db, run, plan);
    election.recountCandidates();
    tx.commit();
  } catch (...) {
    election.invalidateTally();
    throw;
  }
  election.invalidateTally();
}

std::vector<MergedStation> MergedStations(Election& election) {
  std::vector<MergedStation> out;
  Database& db = election.db();
  AdoptEarlierMergeRecords(election);
  const QString run = ReadStationIdentity(db).run;
  if (run.isEmpty() || !db.tableExists(kBallotSourceTable) || !db.tableExists(kDetail)) return out;
  const bool records = db.tableExists(kMergeRecordTable);
  QSqlQuery q = db.query(
      records
          ? QStringLiteral(
                "select s.via,count(*),r.file,r.merged_at from ballot_source s "
                "join detail d on d.id=s.id left join merge_record r on "
                "r.station=s.via where s.run=? and s.copied=0 group by s.via order by min(d.id)")
          : QStringLiteral(
                "select s.via,count(*),null,null from ballot_source s join detail "
                "d on d.id=s.id where s.run=? and s.copied=0 group by s.via order by min(d.id)"),
      {run});
  while (q.next()) {
    out.push_back({q.value(0).toString(), q.value(2).isNull() ? QString() : q.value(2).toString(),
                   q.value(3).isNull() ? QString() : q.value(3).toString(), q.value(1).toInt()});
  }
  return out;
}

int WithdrawStation(Election& election, const QString& station) {
  Database& db = election.db();
  const QString run = ReadStationIdentity(db).run;
  if (run.isEmpty() || !db.tableExists(kBallotSourceTable)) return 0;
  int removed = 0;
  try {
    Transaction tx(db);
    db.exec(QStringLiteral("delete from detail where id in "
                           "(select id from ballot_source where via=? and run=? and copied=0)"),
            {station, run});
    removed = sqlite3_changes(db.rawHandle());
    db.exec(QStringLiteral("delete from ballot_source where via=? and copied=0"), {station});
    if (db.tableExists(kMergeRecordTable))
      db.exec(QStringLiteral("delete from merge_record where station=?"), {station});
    election.recountCandidates();
    tx.commit();
  } catch (...) {
    election.invalidateTally();
    throw;
  }
  election.invalidateTally();
  return removed;
}

QString WithdrawStationQuestion(const MergedStation& station) {
  const QString from = station.file.isEmpty() ? kCopiedBallotsName
                                              : QStringLiteral("从“%1”合并来的").arg(station.file);
  return QStringLiteral(
             "撤回%1 %2 张选票？\r\n撤回后这些选票不再计入本站，以后可以再次合并该计票点的文件。")
      .arg(from)
      .arg(station.ballots);
}

QString WithdrawnStationText(int ballots) {
  return QStringLiteral("已撤回 %1 张选票。").arg(ballots);
}

}  // namespace qm
