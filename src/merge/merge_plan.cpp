// Planning a merge against what earlier merges took from the same station.
#include <QDateTime>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <map>
#include <set>

#include "db/schema.h"
#include "db/statement.h"
#include "merge/ballot_rows.h"
#include "merge/merge.h"
#include "tally/election.h"
#include "tally/station_identity.h"

namespace qm {

namespace {
const QString kDetail = QStringLiteral("detail");
}  // namespace

namespace {

struct EarlierMerge {
  QString file;
  QString mergedAt;
  int ballots = 0;
};

// An earlier merge, recorded before merges remembered their ballots one by
// one, of exactly the same ballots, whose rows are still in detail.
std::optional<EarlierMerge> FindWholeFileMerge(Election& election, OtherStation& other,
                                               const QStringList& columns) {
  Database& db = election.db();
  if (!db.tableExists(QStringLiteral("merge_log")) || !db.tableExists(kDetail)) return std::nullopt;
  CheckColumns(columns);
  const int ballots = other.BallotCount();
  if (ballots == 0) return std::nullopt;
  struct Entry {
    EarlierMerge merge;
    QString fingerprint;
    qint64 firstId;
  };
  std::vector<Entry> entries;
  {
    const QString remembered =
        db.tableExists(QStringLiteral("merge_rows"))
            ? QStringLiteral(" and rowid not in (select log from merge_rows)")
            : QString();
    QSqlQuery q =
        db.query(QStringLiteral("select file,merged_at,fingerprint,first_id from merge_log "
                                "where ballots=?") +
                     remembered + QStringLiteral(" order by rowid desc"),
                 {ballots});
    while (q.next()) {
      entries.push_back({{q.value(0).toString(), q.value(1).toString(), ballots},
                         q.value(2).toString(),
                         q.value(3).toLongLong()});
    }
  }
  // Only a log entry of the same size calls for the fingerprint.
  if (entries.empty()) return std::nullopt;
  const QByteArray fingerprint = other.Fingerprint(columns);
  const QString hex = QString::fromLatin1(fingerprint.toHex());
  // An entry counts only while its ballots are still in detail, numbered as
  // they were appended: a new counting run or a cleared table forgets it.
  Statement sel(db, QStringLiteral("select ") + ColumnList(columns) +
                        QStringLiteral(" from detail where id between ? and ? order by id"));
  for (const Entry& e : entries) {
    if (e.fingerprint != hex) continue;
    sqlite3_reset(sel.get());
    sqlite3_bind_int64(sel.get(), 1, e.firstId);
    sqlite3_bind_int64(sel.get(), 2, e.firstId + ballots - 1);
    int rows = 0;
    if (HashRows(sel, columns, &rows) == fingerprint && rows == ballots) return e.merge;
  }
  return std::nullopt;
}

// The ballots an entry appended are still in detail, numbered as they were
// appended: a new counting run or a cleared table forgets the entry.
bool StillInDetail(Statement& sel, const QStringList& columns, const QString& fingerprintHex,
                   qint64 firstId, int ballots) {
  sqlite3_reset(sel.get());
  sqlite3_bind_int64(sel.get(), 1, firstId);
  sqlite3_bind_int64(sel.get(), 2, firstId + ballots - 1);
  int rows = 0;
  const QByteArray hash = HashRows(sel, columns, &rows);
  return rows == ballots && QString::fromLatin1(hash.toHex()) == fingerprintHex;
}

struct Remembered {
  QString file;
  QString mergedAt;
  std::vector<OtherStation::Row> rows;  // in number order
};

// Per station, the ballots its earlier merges took, as long as they are
// still in detail.
std::map<QString, Remembered> RememberedStations(Database& db, const QStringList& columns) {
  std::map<QString, Remembered> stations;
  if (!db.tableExists(QStringLiteral("merge_log")) ||
      !db.tableExists(QStringLiteral("merge_rows")) || !db.tableExists(kDetail)) {
    return stations;
  }
  Statement sel(db, QStringLiteral("select ") + ColumnList(columns) +
                        QStringLiteral(" from detail where id between ? and ? order by id"));
  std::set<qint64> live;
  {
    QSqlQuery q = db.query(QStringLiteral(
        "select rowid,fingerprint,first_id,ballots,file,merged_at,"
        "(select station from merge_rows r where r.log=l.rowid limit 1) "
        "from merge_log l where rowid in (select log from merge_rows) order by rowid"));
    while (q.next()) {
      if (!StillInDetail(sel, columns, q.value(1).toString(), q.value(2).toLongLong(),
                         q.value(3).toInt())) {
        continue;
      }
      live.insert(q.value(0).toLongLong());
      Remembered& r = stations[q.value(6).toString()];
      r.file = q.value(4).toString();
      r.mergedAt = q.value(5).toString();
    }
  }
  if (live.empty()) return stations;
  Statement rows(db, QStringLiteral("select log,station,number,digest from merge_rows "
                                    "order by station,number"));
  while (rows.step()) {
    if (!live.count(sqlite3_column_int64(rows.get(), 0))) continue;
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 1));
    const auto* digest = static_cast<const char*>(sqlite3_column_blob(rows.get(), 3));
    stations[QString::fromUtf8(key)].rows.push_back(
        {sqlite3_column_int64(rows.get(), 2),
         QByteArray(digest, sqlite3_column_bytes(rows.get(), 3))});
  }
  return stations;
}

// Compares a file's ballots with what was merged from its station before.
void CompareWithEarlier(const std::vector<OtherStation::Row>& earlier,
                        const std::vector<OtherStation::Row>& file, MergePlan& plan) {
  if (file.size() >= earlier.size() && std::equal(earlier.begin(), earlier.end(), file.begin())) {
    plan.kind = file.size() == earlier.size() ? MergePlan::Kind::Again : MergePlan::Kind::Grown;
    plan.earlier = int(earlier.size());
    return;
  }
  plan.kind = MergePlan::Kind::Changed;
  QHash<qint64, QByteArray> inFile;
  for (const auto& f : file) inFile.insert(f.number, f.digest);
  QSet<qint64> inEarlier;
  std::set<qint64> differing;
  for (const auto& e : earlier) {
    inEarlier.insert(e.number);
    const auto it = inFile.constFind(e.number);
    if (it == inFile.constEnd() || *it != e.digest) differing.insert(e.number);
  }
  // A ballot inserted among the ones merged before.
  const qint64 last = earlier.empty() ? 0 : earlier.back().number;
  for (const auto& f : file) {
    if (f.number <= last && !inEarlier.contains(f.number)) differing.insert(f.number);
  }
  plan.differing = QList<qint64>(differing.begin(), differing.end());
}

QString NewStationKey(const QString& kind) {
  return kind + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

void MergePlan::treatAsAnotherStation() {
  kind = Kind::New;
  earlier = 0;
  sureSameStation = false;
  differing.clear();
  station = NewStationKey(QStringLiteral("file:"));
}

void MergePlan::mergeAgainAnyway() {
  treatAsAnotherStation();
  station = NewStationKey(QStringLiteral("copy:"));
}

MergePlan PlanMerge(Election& election, OtherStation& other, const QStringList& columns) {
  MergePlan plan;
  const std::vector<OtherStation::Row>& rows = other.Rows(columns);
  plan.ballots = int(rows.size());
  const QString identity = other.Identity();
  auto stations = RememberedStations(election.db(), columns);
  if (!identity.isEmpty()) {
    // The file says which run it holds: the same run is the same station,
    // another run is another station, whatever ballots they share.
    plan.station = QStringLiteral("run:") + identity;
    const auto it = stations.find(plan.station);
    if (it != stations.end()) {
      plan.sureSameStation = true;
      plan.earlierFile = it->second.file;
      plan.mergedAt = it->second.mergedAt;
      CompareWithEarlier(it->second.rows, rows, plan);
    }
    return plan;
  }
  // A file without an identity: only its ballots tell, so a file whose
  // ballots begin with those of an earlier such file only looks like the
  // same station, and the operator decides.
  plan.station = NewStationKey(QStringLiteral("file:"));
  for (const auto& [key, earlier] : stations) {
    if (!key.startsWith(QStringLiteral("file:")) || earlier.rows.empty()) continue;
    MergePlan candidate = plan;
    CompareWithEarlier(earlier.rows, rows, candidate);
    if (candidate.kind == MergePlan::Kind::Changed) continue;
    if (plan.kind != MergePlan::Kind::New && candidate.earlier <= plan.earlier) continue;
    candidate.station = key;
    candidate.earlierFile = earlier.file;
    candidate.mergedAt = earlier.mergedAt;
    plan = candidate;
  }
  if (plan.kind == MergePlan::Kind::New) {
    if (const auto whole = FindWholeFileMerge(election, other, columns)) {
      plan.kind = MergePlan::Kind::Again;
      plan.earlier = plan.ballots;
      plan.earlierFile = whole->file;
      plan.mergedAt = whole->mergedAt;
    }
  }
  return plan;
}

}  // namespace qm
