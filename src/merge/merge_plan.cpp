// Planning and carrying out the union with another file, and the record of
// the stations merged.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <optional>

#include "db/statement.h"
#include "merge/merge.h"
#include "tally/ballot_identity.h"
#include "tally/ballot_rows.h"
#include "tally/election.h"

namespace qm {

namespace {

const QString kDetail = QStringLiteral("detail");
const QString kMergeFileTable = QStringLiteral("merge_file");

// The text is fetched before its length, because sqlite3_column_bytes then gives the size of the
// UTF-8 form just produced. A null column becomes a null QString, and the text is copied, so it
// survives the next step of the statement.
QString Text(sqlite3_stmt* st, int i) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QString();
}

// A ballot's values as one text, null told apart from empty.
QString ContentKey(const QString& type, const QStringList& marks) {
  // The separator goes before each mark so that neighbouring values cannot run together. Type "A"
  // with the marks "O" and null gives A, 1f, O, 1f, 1e, while an empty mark in place of the null
  // leaves nothing after the last 1f.
  QString key = type.isNull() ? QStringLiteral("\x1e") : type;
  for (const QString& m : marks) {
    key += QLatin1Char('\x1f');
    key += m.isNull() ? QStringLiteral("\x1e") : m;
  }
  return key;
}

QString NumberList(const QList<qint64>& numbers) {
  QStringList shown;
  // At most 20 numbers are written out, to keep the question short; with 21 the list ends in 等.
  for (qint64 n : numbers.mid(0, 20)) shown << QString::number(n);
  QString list = shown.join(QStringLiteral("、"));
  if (numbers.size() > 20) list += QStringLiteral(" 等");
  return list;
}

// The primary key is what lets a repeated merge of the same origin and file replace its row with a
// newer time. The table is made only when a merge adds ballots, so readers check that it exists.
void EnsureMergeFileTable(Database& db) {
  db.exec(
      QStringLiteral("create table if not exists merge_file(origin text not null, file text not "
                     "null, merged_at text not null, primary key(origin,file))"));
}

}  // namespace

// Meant for a plan made with sameStation false, where added is the count for the answer "no";
// addedIfSame is the count for "yes". If 4 of 10 otherwise new ballots are equal to earlier ones,
// the text offers 4 left out and 6 imported, or all 10 imported.
QString MergePlan::sameStationQuestion(int addedIfSame) const {
  const QString name = QDir::toNativeSeparators(file);
  const QString what =
      fileHasIdentity
          ? QStringLiteral(
                "“%1”中有 %2 张选票（该文件编号为 %3）与本站早先合并、来源不明的选票相同。")
          : QStringLiteral(
                "“%1”没有计票点标识（旧版本或其他程序的文件），其中 %2 张选票"
                "（该文件编号为 %3）与本站早先合并的选票相同。");
  return what.arg(name).arg(sameAsEarlier.size()).arg(NumberList(sameAsEarlier)) +
         QStringLiteral(
             "\r\n如果它是早先合并过的同一计票点后来的文件，选“是”：这 %1 张不再导入，"
             "导入其余 %2 张。\r\n如果它是另一个计票点的文件，选“否”：导入全部 %3 张。")
             .arg(sameAsEarlier.size())
             .arg(addedIfSame)
             .arg(added);
}

QString MergePlan::removalQuestion() const {
  QString text =
      QStringLiteral(
          "“%1”中撤销了 %2 张本站已计入的选票（本站编号为 %3）。合并后这些选票将从本站撤下。")
          .arg(QDir::toNativeSeparators(file))
          .arg(removedNumbers.size())
          .arg(NumberList(removedNumbers));
  if (added > 0) text += QStringLiteral("\r\n另有 %1 张新的选票将导入。").arg(added);
  return text + QStringLiteral("\r\n是否合并？");
}

// Added and removed come from what the union really did, while known and withdrawnHere come from
// the plan, so both must belong to the same merge.
QString MergePlan::resultText(const UnionResult& result) const {
  const QString name = QDir::toNativeSeparators(file);
  // A file without ballots reports its 0 as the first merge always did.
  if (result.added == 0 && result.removed == 0 && ballots > 0) {
    return QStringLiteral(
               "“%1”中的选票本站都已计入（或已撤销），没有新的选票，本站的选票没有改动。")
        .arg(name);
  }
  QString text = MergeSucceededText(result.added);
  if (known > 0) text += QStringLiteral("\r\n其余 %1 张本站已计入，不再导入。").arg(known);
  if (withdrawnHere > 0)
    text += QStringLiteral("\r\n%1 张已撤销的选票不再导入。").arg(withdrawnHere);
  if (result.removed > 0)
    text += QStringLiteral("\r\n已撤下 %1 张在该文件中已撤销的选票。").arg(result.removed);
  return text;
}

// Sorts each ballot of the file into exactly one of added, known or withdrawnHere, so the three
// sum to ballots. Withdrawals are combined first because the ballot loop tests against those of
// both sides. The ballots themselves are not merged here; ApplyMerge does that from the plan.
MergePlan PlanMerge(Election& election, OtherStation& other, const QStringList& columns,
                    bool sameStation) {
  CheckColumns(columns);
  Database& db = election.db();
  if (!db.tableExists(kDetail)) throw DbError(QStringLiteral("no such table: detail"));
  EnsureBallotIdentities(db);
  MergePlan plan;
  plan.file = QFileInfo(other.path()).absoluteFilePath();
  plan.sameStation = sameStation;
  // ballots() has to run before identities() is used, since it fills both lists in parallel. The
  // assignment copies the ballots, so changing a uid below leaves the station's own list intact
  // and a second plan with the other answer starts from the same data.
  plan.incoming = other.ballots(columns);
  const std::vector<BallotIdentity>& theirs = other.identities();
  plan.ballots = int(plan.incoming.size());
  plan.fileHasIdentity = other.hasIdentity();
  plan.withdrawals = other.withdrawals();

  // What this file holds: identities, withdrawals, and ballots whose
  // identity is provisional, by their values.
  QHash<QString, qint64> present;
  QSet<QString> withdrawn;
  QHash<QString, QList<qint64>> provisional;
  {
    // The join leaves out identities whose ballot is no longer in detail, so present holds only
    // ballots still counted here.
    Statement st(db, QStringLiteral("select i.uid,i.id,i.source from ballot_identity i join "
                                    "detail d on d.id=i.id"));
    bool anyProvisional = false;
    while (st.step()) {
      present.insert(Text(st.get(), 0), sqlite3_column_int64(st.get(), 1));
      anyProvisional |= sqlite3_column_int(st.get(), 2) == int(IdentitySource::Provisional);
    }
    if (anyProvisional) {
      Statement sel(db, QStringLiteral("select d.id,") + ColumnList(columns) +
                            QStringLiteral(" from detail d join ballot_identity i on i.id=d.id "
                                           "where i.source=? order by d.id"));
      sqlite3_bind_int(sel.get(), 1, int(IdentitySource::Provisional));
      while (sel.step()) {
        QStringList marks;
        // Column 0 is the number and column 1 the ballot type, so marks begin at 2. With the type
        // and three candidates, columns.size() is 4 and the marks are read from 2, 3 and 4.
        for (int c = 2; c <= int(columns.size()); ++c) {
          marks << (sqlite3_column_type(sel.get(), c) == SQLITE_NULL ? QString()
                                                                     : Text(sel.get(), c));
        }
        const QString type =
            sqlite3_column_type(sel.get(), 1) == SQLITE_NULL ? QString() : Text(sel.get(), 1);
        // Equal ballots share one list, in ascending number order because of the query; adoption
        // below takes them from the front.
        provisional[ContentKey(type, marks)] << sqlite3_column_int64(sel.get(), 0);
      }
    }
    if (db.tableExists(kBallotWithdrawalTable)) {
      Statement wd(db, QStringLiteral("select uid from ballot_withdrawal"));
      while (wd.step()) withdrawn.insert(Text(wd.get(), 0));
    }
  }
  for (const BallotWithdrawal& w : plan.withdrawals) {
    // Skips records already known here and repeats within the file, so each uid counts once. A new
    // record adds a number to removedNumbers only if that ballot is still present.
    if (withdrawn.contains(w.uid)) continue;
    withdrawn.insert(w.uid);
    ++plan.newWithdrawals;
    if (const auto it = present.constFind(w.uid); it != present.constEnd())
      plan.removedNumbers << *it;
  }
  std::sort(plan.removedNumbers.begin(), plan.removedNumbers.end());

  // Uids accepted so far from this file. A second ballot with the same uid counts as known and is
  // not added twice.
  QSet<QString> taken;
  for (size_t i = 0; i < plan.incoming.size(); ++i) {
    TravellingBallot& b = plan.incoming[i];
    if (!plan.fileHasIdentity && present.contains(b.uid)) {
      // A file without identity: equal number and values may be another
      // station's ballot. The operator decides; without a "yes" it is
      // another ballot, so nothing is lost.
      plan.sameAsEarlier << theirs[i].id;
      // The checks below then run on the replaced uid, so a ballot already stored here under that
      // uid is still found as known. With a "yes" the uid stays as it is and the next test counts
      // the ballot as known.
      if (!sameStation) b.uid = DerivedBallotUid(QStringLiteral("another:") + b.uid, 0);
    }
    // Tested before the withdrawals: a ballot still present here counts as known even when the
    // file brings a new withdrawal for it, and its removal is already listed in removedNumbers.
    if (present.contains(b.uid) || taken.contains(b.uid)) {
      ++plan.known;
      continue;
    }
    if (withdrawn.contains(b.uid)) {
      ++plan.withdrawnHere;
      continue;
    }
    if (!provisional.isEmpty()) {
      const auto it = provisional.find(ContentKey(b.type, b.marks));
      if (it != provisional.end() && !it->isEmpty()) {
        plan.sameAsEarlier << theirs[i].id;
        if (sameStation) {
          // Each adoption pairs a ballot number here with an index into incoming, so incoming must
          // keep its order until the plan is applied. Taking the number off the list makes the
          // match one to one: with two equal provisional ballots here and three in the file, two
          // are adopted and the third is added.
          plan.adoptions.emplace_back(it->takeFirst(), i);
          taken.insert(b.uid);
          ++plan.known;
          continue;
        }
      }
    }
    taken.insert(b.uid);
    ++plan.added;
  }
  return plan;
}

// The union and the record of its source file are committed together. The tally is invalidated on
// both paths, since after a failure too it may no longer fit the database.
UnionResult ApplyMerge(Election& election, const MergePlan& plan) {
  Database& db = election.db();
  EnsureBallotIdentities(db);
  UnionResult result;
  try {
    Transaction tx(db);
    // The highest number before the union marks the boundary: the statements below treat rows
    // above it with own=0 as the ballots just merged. With last = 120 they touch 121 and up, so
    // this must be read before ApplyUnion.
    const qint64 last = db.scalarInt(QStringLiteral("select coalesce(max(id),0) from detail"));
    result = ApplyUnion(election, plan.incoming, plan.withdrawals, plan.adoptions);
    if (result.added > 0) {
      // The file each station's ballots came from, for 合并记录.
      const QString file = QDir::toNativeSeparators(plan.file);
      db.exec(QStringLiteral("update ballot_identity set via=? where id>? and own=0"),
              {file, last});
      EnsureMergeFileTable(db);
      // One file can carry ballots of several origins, and each gets its own row. The file text
      // must be the same as in via above, because MergedStations joins on it.
      db.exec(QStringLiteral("insert or replace into merge_file(origin,file,merged_at) select "
                             "distinct origin,?,? from ballot_identity where id>? and own=0"),
              {file, IdentityTime(), last});
    }
    tx.commit();
  } catch (...) {
    election.invalidateTally();
    throw;
  }
  election.invalidateTally();
  return result;
}

std::vector<MergedStation> MergedStations(Election& election) {
  std::vector<MergedStation> out;
  Database& db = election.db();
  if (!db.tableExists(kBallotIdentityTable) || !db.tableExists(kDetail)) return out;
  const bool records = db.tableExists(kMergeFileTable);
  // The left join keeps groups that have no merge record. Without the table the query selects null
  // in the same position, so the loop below reads both forms alike. Sorting by the lowest ballot
  // number gives the order of first merging.
  QSqlQuery q = db.query(
      records ? QStringLiteral("select i.origin,i.via,count(*),f.merged_at from ballot_identity i "
                               "join detail d on d.id=i.id left join merge_file f on "
                               "f.origin=i.origin and f.file=i.via where i.own=0 group by "
                               "i.origin,i.via order by min(d.id)")
              : QStringLiteral("select i.origin,i.via,count(*),null from ballot_identity i join "
                               "detail d on d.id=i.id where i.own=0 group by i.origin,i.via "
                               "order by min(d.id)"));
  while (q.next()) {
    out.push_back({q.value(0).toString(), q.value(1).toString(),
                   q.value(3).isNull() ? QString() : q.value(3).toString(), q.value(2).toInt()});
  }
  return out;
}

// Removes by origin and file together, so ballots of the same origin that came through another
// file stay. Deleting, recounting and committing form one transaction.
int WithdrawStation(Election& election, const MergedStation& station) {
  Database& db = election.db();
  if (!db.tableExists(kBallotIdentityTable)) return 0;
  int removed = 0;
  try {
    Transaction tx(db);
    // The ballots go first, because this subquery finds them through the identity rows that the
    // next statement deletes.
    db.exec(QStringLiteral("delete from detail where id in (select id from ballot_identity where "
                           "origin=? and via=? and own=0)"),
            {station.station, station.file});
    // sqlite3_changes reports only the latest completed change, so it is read before the next
    // delete overwrites the count.
    removed = sqlite3_changes(db.rawHandle());
    db.exec(QStringLiteral("delete from ballot_identity where origin=? and via=? and own=0"),
            {station.station, station.file});
    if (db.tableExists(kMergeFileTable))
      db.exec(QStringLiteral("delete from merge_file where origin=? and file=?"),
              {station.station, station.file});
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
  const QString from = station.file.isEmpty() ? kUnrecordedFileName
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
