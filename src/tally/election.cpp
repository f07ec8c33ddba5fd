/*
 * Stores ballots in detail and keeps the candidates' totals in abc equal to what those ballots add
 * up to. CountDetail walks the rows into a tally, writeCandidateCounts writes it to abc, and
 * remember keeps it in cache_ with marks that show whether the database has changed since. While
 * cacheCurrent holds, storeBallots and beginAdding build on the cached tally instead of reading
 * every row again. Rows inserted by a caller go through beginAdding, countAdded, finishAdding and,
 * after the commit, addingCommitted, in that order. Marks are matched to a tally by column
 * position, candidates by name.
 */
#include "tally/election.h"

#include <sqlite3.h>
#include <QSqlError>
#include <QSqlQuery>

#include "db/background_task.h"
#include "db/statement.h"
#include "tally/ballot_identity.h"

namespace qm {

QString ValidLabelText(int n) {
  return QStringLiteral("有效票：%1").arg(n);
}
QString InvalidLabelText(int n) {
  return QStringLiteral("废票：%1").arg(n);
}
QString AbstainedLabelText(int n) {
  return QStringLiteral("弃权票：%1").arg(n);
}
QString TotalLabelText(int n) {
  return QStringLiteral("总票数：%1").arg(n);
}
QString LastBallotLabelText(const QString& lastId) {
  return QStringLiteral("上次票号：") + lastId;
}
QString SeatsLabelText(int seats) {
  return QStringLiteral("应选人数：≤%1").arg(seats);
}
QString SeatsStandardLabelText(int seats) {
  return QStringLiteral("有效票标准：≤%1").arg(seats);
}

namespace {

QString TypeColumn() {
  return QStringLiteral("票类型");
}

// Runs f inside a transaction unless one is already open on the connection,
// in which case the caller's transaction covers it.
template <typename F>
void InTransaction(Database& db, F&& f) {
  if (db.inTransaction()) {
    f();
    return;
  }
  Transaction tx(db);
  f();
  tx.commit();
}

}  // namespace

Election::Election(Database db) : db_(std::move(db)) {
  // Ballots of earlier versions get their identities. A file that cannot
  // be written to cannot count either; it keeps what it has.
  try {
    EnsureBallotIdentities(db_);
  } catch (const DbError&) {
  }
}

std::vector<Candidate> Election::candidates() {
  std::vector<Candidate> out;
  // rowid settles the order of candidates sharing a number, so the columns createDetailTable makes
  // from this list have a definite order.
  QSqlQuery q = db_.query(QStringLiteral("select id,xm,zc,bzc,qq,nxr from abc order by id,rowid"));
  while (q.next()) {
    Candidate c;
    c.id = q.value(0).toInt();
    c.name = q.value(1).isNull() ? QString() : q.value(1).toString();
    c.yes = q.value(2).toInt();
    c.no = q.value(3).toInt();
    c.blank = q.value(4).toInt();
    c.writeIn = q.value(5).toInt() != 0;
    out.push_back(c);
  }
  return out;
}

bool Election::createDetailTable(QString* error) {
  QStringList defs;
  for (const Candidate& c : candidates())
    defs << QuoteIdent(c.name) + QStringLiteral(" char(1) default null");
  // Cleared before anything is dropped, so a failure further on costs a recount and cannot leave a
  // tally of the wrong table in use.
  cache_.valid = false;
  {
    // The old table goes only with the new one in its place: a failure
    // (another program holding the file, say) leaves the old ballots.
    Transaction tx(db_);
    if (tableExists(QStringLiteral("detail"))) db_.exec(QStringLiteral("drop table detail"));
    try {
      // id comes first, the type second and the candidates from the third column on; CountDetail
      // and loadDetailColumns rely on these positions.
      QString sql = QStringLiteral(
          "create table detail (id integer primary key autoincrement,\"票类型\" char(6)");
      if (!defs.isEmpty()) sql += QLatin1Char(',') + defs.join(QLatin1Char(','));
      sql += QLatin1Char(')');
      db_.exec(sql);
      if (!tableExists(QStringLiteral("detail"))) throw DbError(kCreateDetailFailed);
      loadDetailColumns();
      // The new table numbers its ballots from 1 again, so identities kept by id for the old ones
      // would attach to the wrong ballots.
      NewElectionIdentity(db_);
    } catch (const DbError&) {
      // Also when the new table's columns cannot be read: no run can count
      // into it.
      if (error) *error = kCreateDetailFailed;
      return false;
    }
    // A new table holds no ballots: no candidate has a vote.
    zeroCandidateCounts();
    tx.commit();
  }
  return true;
}

void Election::addDetailColumn(const QString& name) {
  // The engine appends the column, and existing ballots read null in it, which CountBallot takes
  // neither as a vote nor as a blank.
  db_.exec(QStringLiteral("alter table detail add column ") + QuoteIdent(name) +
           QStringLiteral(" char(1)"));
  cache_.valid = false;
  loadDetailColumns();
}

void Election::loadDetailColumns() {
  detailColumns_.clear();
  if (!tableExists(QStringLiteral("detail")))
    throw DbError(QStringLiteral("no such table: detail"));
  QStringList cols = db_.columns(QStringLiteral("detail"));
  // Without id the type sits at index 0 and the candidates follow from index 1, so three
  // candidates give a list of four.
  if (!cols.isEmpty()) cols.removeFirst();
  detailColumns_ = cols;
}

qint64 Election::dataVersion() {
  // Moves when another connection commits a change, not for changes made through this one; those
  // show in totalChanges, so cacheCurrent needs both.
  return db_.scalarInt(QStringLiteral("PRAGMA data_version"));
}

qint64 Election::totalChanges() {
  sqlite3* h = db_.rawHandle();
  return h ? sqlite3_total_changes64(h) : -1;
}

namespace {

enum class Counted { Valid, Invalid, Abstained, Other };

// One ballot onto a tally, by the counting rules: every ballot counts in the
// total and in its type's counter; a valid ballot counts each candidate's
// 同意 (O) and 不同意 (X), a valid or abstained one each blank (a space); an
// invalid ballot, or one of no known type, counts for no candidate.
// markAt(i) is the one-letter mark of candidate column i, 0 when it has none.
template <typename MarkAt>
void CountBallot(BallotTally& t, Counted kind, int columns, MarkAt markAt) {
  ++t.counters.total;
  switch (kind) {
    case Counted::Valid:
      ++t.counters.valid;
      break;
    case Counted::Abstained:
      ++t.counters.abstained;
      break;
    case Counted::Invalid:
      ++t.counters.invalid;
      return;
    case Counted::Other:
      return;
  }
  const bool isValid = kind == Counted::Valid;
  for (int i = 0; i < columns; ++i) {
    switch (markAt(i)) {
      case 'O':
        if (isValid) ++t.counts[size_t(i)][0];
        break;
      case 'X':
        if (isValid) ++t.counts[size_t(i)][1];
        break;
      case ' ':
        ++t.counts[size_t(i)][2];
        break;
      default:
        break;
    }
  }
}

}  // namespace

BallotTally CountDetail(Database& db, const QString& where) {
  BallotTally t;
  QStringList cols = db.columns(QStringLiteral("detail"));
  if (cols.size() < 2) throw DbError(QStringLiteral("no such table: detail"));
  t.columns = cols.mid(2);
  t.counts.assign(t.columns.size(), {0, 0, 0});
  QStringList sel;
  // Selecting from the type on puts it in result column 0 and mark i in column i + 1: for id,
  // type, A, B the mark of B is i = 1, read from column 2.
  for (int i = 1; i < cols.size(); ++i) sel << QuoteIdent(cols.at(i));
  // The condition goes into the statement as it stands, so it has to be complete SQL with its
  // names already quoted.
  const QString sql =
      QStringLiteral("select ") + sel.join(QLatin1Char(',')) + QStringLiteral(" from detail") +
      (where.isEmpty() ? QString() : QStringLiteral(" where ") + where);

  const QByteArray valid = kTypeValid.toUtf8();
  const QByteArray invalid = kTypeInvalid.toUtf8();
  const QByteArray abstained = kTypeAbstained.toUtf8();
  Statement stmt(db, sql);
  sqlite3_stmt* st = stmt.get();
  const int n = int(t.columns.size());
  while (stmt.step()) {
    const char* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const QByteArrayView tv(type ? type : "", sqlite3_column_bytes(st, 0));
    const Counted kind = tv == valid       ? Counted::Valid
                         : tv == abstained ? Counted::Abstained
                         : tv == invalid   ? Counted::Invalid
                                           : Counted::Other;
    CountBallot(t, kind, n, [st](int i) -> char {
      const unsigned char* v = sqlite3_column_text(st, i + 1);
      // Only a one-byte value is a mark; null, empty or longer text gives 0 and is not counted.
      return v && sqlite3_column_bytes(st, i + 1) == 1 ? char(v[0]) : 0;
    });
    if ((t.counters.total & 1023) == 0) TaskPulse(t.counters.total);
  }
  return t;
}

Election::Tally Election::fullTally(const QString& where) {
  Tally t;
  static_cast<BallotTally&>(t) = CountDetail(db_, where);
  t.valid = true;
  return t;
}

bool Election::cacheCurrent() {
  if (!cache_.valid) return false;
  // Row changes by this connection and commits by others are caught here. The column list is
  // compared as well, because adding a column does not raise totalChanges and the cached counts
  // are kept by position.
  if (totalChanges() != cache_.totalChanges || dataVersion() != cache_.dataVersion) return false;
  QStringList cols = db_.columns(QStringLiteral("detail"));
  if (cols.size() < 2) return false;
  return cols.mid(2) == cache_.columns;
}

int Election::writeCandidateCounts(const Tally& t, const Tally* before) {
  int written = 0;
  QHash<QString, int> index;
  for (int i = 0; i < t.columns.size(); ++i) index.insert(t.columns.at(i), i);
  struct Row {
    qint64 rowid;
    QString name;
    int yes, no, blank;
  };
  std::vector<Row> rows;
  {
    // The rows are read in full before the first update, so no select is open on abc while it is
    // written. rowid names the row later, since two candidates may share an id.
    QSqlQuery q = db_.query(QStringLiteral("select rowid,xm,zc,bzc,qq from abc order by id"));
    while (q.next()) {
      rows.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt(),
                      q.value(3).toInt(), q.value(4).toInt()});
    }
  }
  QSqlQuery upd(db_.handle());
  if (!upd.prepare(QStringLiteral("update abc set zc=?,bzc=?,qq=? where rowid=?"))) {
    throw DbError(upd.lastError().text());
  }
  for (const Row& r : rows) {
    // The column list of detail compares names without regard to case, as
    // the engine resolves a column reference.
    auto it = index.constFind(r.name);
    int i = it == index.constEnd() ? -1 : *it;
    if (i < 0) {
      for (int k = 0; k < t.columns.size(); ++k) {
        if (t.columns.at(k).compare(r.name, Qt::CaseInsensitive) == 0) {
          i = k;
          break;
        }
      }
    }
    // A candidate without a column stops the whole write. Rows updated earlier in the loop are
    // undone by the transaction that recountCandidates, adoptTally, storeBallots and
    // undoLastOwnBallot hold around this call.
    if (i < 0) throw DbError(QStringLiteral("no such column: ") + r.name);
    const auto& c = t.counts[size_t(i)];
    // The before tally works only as a switch: its counts are not read, and the row is compared
    // with what abc holds now. When given, it spares unchanged rows and makes the return value the
    // number of rows that differed; null rewrites every row.
    if (before && r.yes == c[0] && r.no == c[1] && r.blank == c[2]) continue;
    upd.bindValue(0, c[0]);
    upd.bindValue(1, c[1]);
    upd.bindValue(2, c[2]);
    upd.bindValue(3, r.rowid);
    if (!upd.exec()) throw DbError(upd.lastError().databaseText());
    ++written;
  }
  return written;
}

void Election::remember(Tally t) {
  t.valid = true;
  // The marks are taken here, after the caller's own writes; taken earlier, those writes would
  // make the tally look outdated at once.
  t.totalChanges = totalChanges();
  t.dataVersion = dataVersion();
  cache_ = std::move(t);
}

const BallotCounters& Election::countBallots() {
  if (tableExists(QStringLiteral("detail")) && !cacheCurrent()) remember(fullTally());
  return cache_.counters;
}

std::vector<Candidate> Election::ownCandidates(BallotCounters* counters) {
  std::vector<Candidate> list = candidates();
  // Without identities every ballot is this file's own.
  const bool identified = db_.tableExists(kBallotIdentityTable) &&
                          db_.tableExists(QStringLiteral("ballot_station"));
  const Tally t = fullTally(
      identified ? QStringLiteral("\"id\" in (select id from ballot_identity where origin = "
                                  "(select origin from ballot_station limit 1))")
                 : QString());
  if (counters) *counters = t.counters;
  for (Candidate& c : list) {
    // The totals read from abc may cover merged ballots, so they are replaced in the returned list
    // while abc itself is not written. A candidate without a column stays at zero here, where
    // writeCandidateCounts would throw.
    c.yes = c.no = c.blank = 0;
    // The column of this name, or one the engine takes for it, as the
    // counts are written.
    qsizetype k = t.columns.indexOf(c.name);
    for (qsizetype i = 0; k < 0 && i < t.columns.size(); ++i)
      if (t.columns.at(i).compare(c.name, Qt::CaseInsensitive) == 0) k = i;
    if (k < 0) continue;
    c.yes = t.counts[size_t(k)][0];
    c.no = t.counts[size_t(k)][1];
    c.blank = t.counts[size_t(k)][2];
  }
  return list;
}

void Election::beginAdding() {
  // Has to run before the caller's rows go in: a full tally taken later would include them, and
  // countAdded would count them twice.
  adding_ = cacheCurrent() ? cache_ : fullTally();
  addingBefore_ = adding_;
}

void Election::countAdded(const QString& type, const QStringList& marks) {
  if (!adding_.valid) throw DbError(QStringLiteral("计数未准备好"));
  const Counted kind = type == kTypeValid       ? Counted::Valid
                       : type == kTypeAbstained ? Counted::Abstained
                       : type == kTypeInvalid   ? Counted::Invalid
                                                : Counted::Other;
  const int n = int(qMin(adding_.counts.size(), size_t(marks.size())));
  CountBallot(adding_, kind, n, [&marks](int i) -> char {
    const QString& v = marks.at(i);
    return v.size() == 1 && v.at(0).unicode() < 0x80 ? char(v.at(0).unicode()) : 0;
  });
}

void Election::finishAdding() {
  if (!adding_.valid) throw DbError(QStringLiteral("计数未准备好"));
  // cache_ is left as it was, because the caller may still roll back; addingCommitted takes the
  // new tally over after the commit.
  writeCandidateCounts(adding_, &addingBefore_);
}

void Election::addingCommitted() {
  if (!adding_.valid) return;
  remember(std::move(adding_));
  // Moving does not reset the flag, so it is cleared by hand; otherwise a further countAdded would
  // pass without beginAdding.
  adding_.valid = false;
  addingBefore_ = {};
}

void Election::recountCandidates() {
  Tally t;
  InTransaction(db_, [&] {
    t = fullTally();
    writeCandidateCounts(t, nullptr);
  });
  lastRecount_ = t;
  // Inside a caller's transaction the counts could still be rolled back, so they are left in
  // lastRecount_ and not cached.
  if (!db_.inTransaction()) remember(std::move(t));
}

BallotCounters Election::quickCounters() {
  if (db_.columns(QStringLiteral("detail")).size() < 2)
    throw DbError(QStringLiteral("no such table: detail"));
  BallotCounters c;
  // Groups by the type alone and reads no marks. A null or unknown type goes into the total only,
  // so the total can exceed the sum of the three.
  QSqlQuery q = db_.query(QStringLiteral("select ") + QuoteIdent(TypeColumn()) +
                          QStringLiteral(",count(*) from detail group by 1"));
  while (q.next()) {
    const QString type = q.value(0).toString();
    const int n = q.value(1).toInt();
    c.total += n;
    if (type == kTypeValid) {
      c.valid += n;
    } else if (type == kTypeInvalid) {
      c.invalid += n;
    } else if (type == kTypeAbstained) {
      c.abstained += n;
    }
  }
  setCounters(c);
  return c;
}

int Election::adoptTally(const BallotTally& tally) {
  Tally t;
  static_cast<BallotTally&>(t) = tally;
  t.valid = true;
  int corrected = 0;
  // Passing the tally as its own before turns the comparison on, so corrected is the number of
  // candidates whose stored counts differed from it.
  InTransaction(db_, [&] { corrected = writeCandidateCounts(t, &t); });
  // From here on the tally stands for the present rows of detail, so the caller must have counted
  // them with no change since.
  remember(std::move(t));
  return corrected;
}

std::pair<qint64, qint64> Election::changeMark() {
  return {dataVersion(), totalChanges()};
}

int Election::lowestCandidateNumber() {
  return db_.scalarInt(QStringLiteral("select min(id) as m from abc;"));
}

bool Election::candidateNumbersUnique() {
  // The distinct count leaves out nulls, so a missing number fails as a repeated one does: 1, 2, 2
  // gives 3 - 2 = 1, and 1, null gives 2 - 1 = 1.
  return db_.scalarInt(QStringLiteral("select count(*) - count(distinct id) from abc")) == 0;
}

int Election::candidateCount() {
  return db_.scalarInt(QStringLiteral("select count(*) from abc"));
}

int Election::ballotCount() {
  return db_.scalarInt(QStringLiteral("select count(*) from detail"));
}

QString Election::lastBallotNo() {
  return db_.scalarText(QStringLiteral("select max(id) as m from detail"));
}

std::optional<BallotType> Election::lastBallotType() {
  // Takes the highest number whoever stored it, so after a merge this may be another ballot than
  // the one lastUndoableBallot names.
  const QString type = db_.scalarText(
      QStringLiteral("select \"票类型\" from detail where id = (select max(id) from detail)"));
  for (BallotType t : {BallotType::Valid, BallotType::Invalid, BallotType::Abstained})
    if (type == BallotTypeText(t)) return t;
  return std::nullopt;
}

bool Election::storeBallots(BallotType type, const std::vector<int>& marks, int n,
                            const std::function<bool(int)>& progress) {
  if (n <= 0) return true;
  if (detailColumns_.isEmpty()) loadDetailColumns();
  const int candidateColumns = int(detailColumns_.size()) - 1;
  // Marks are bound by position, so a list of another length could put votes on the wrong
  // candidates. Abstained ballots store no marks and skip the check.
  if (type != BallotType::Abstained && int(marks.size()) != candidateColumns) {
    throw DbError(
        QStringLiteral(
            "选票的标记数（%1）与明细表的候选人列数（%2）不一致，请重新开始唱票或检查候选人名单。")
            .arg(marks.size())
            .arg(candidateColumns));
  }
  Transaction tx(db_);
  // Taken before the insert, so the n new ballots are added exactly once below.
  Tally t = cacheCurrent() ? cache_ : fullTally();

  QSqlQuery ins(db_.handle());
  QVariantList values;
  if (type == BallotType::Abstained) {
    if (!ins.prepare(QStringLiteral("insert into detail(\"票类型\") values ('弃权票')"))) {
      throw DbError(ins.lastError().databaseText());
    }
  } else {
    QStringList cols, qs;
    for (const QString& c : detailColumns_) {
      cols << QuoteIdent(c);
      qs << QStringLiteral("?");
    }
    if (!ins.prepare(QStringLiteral("insert into detail(") + cols.join(QLatin1Char(',')) +
                     QStringLiteral(") values (") + qs.join(QLatin1Char(',')) + QLatin1Char(')'))) {
      throw DbError(ins.lastError().databaseText());
    }
    values << BallotTypeText(type);
    for (int m : marks) values << MarkLetter(m);
  }
  for (int i = 0; i < values.size(); ++i) ins.bindValue(i, values.at(i));
  if (!ins.exec()) throw DbError(ins.lastError().databaseText());
  // The identities given further down cover first to first + n - 1, which needs consecutive ids.
  // Each insert takes the next id and the transaction keeps other writers out, so first = 41 and n
  // = 3 give 41, 42, 43.
  const qint64 first = ins.lastInsertId().toLongLong();
  if (n > 1) {
    // The other n-1 rows of a batch are copies of the first, made by the
    // engine in chunks: a batch of 100,000 takes well under a second, and
    // between chunks the caller may show progress or cancel. Every column
    // is qualified and the counter has a name of its own, because a
    // candidate column may take any name ("x", "n", "id", "rowid").
    QStringList cols, source;
    for (const QString& c :
         type == BallotType::Abstained ? QStringList{TypeColumn()} : detailColumns_) {
      cols << QuoteIdent(c);
      source << QStringLiteral("\"qm_copy_source\".") + QuoteIdent(c);
    }
    // The counter yields 1 to chunk and is crossed with the single source row, giving chunk
    // copies. The two placeholders are bound in the order chunk, first.
    const QString sql =
        QStringLiteral("insert into detail(") + cols.join(QLatin1Char(',')) +
        QStringLiteral(") select ") + source.join(QLatin1Char(',')) +
        QStringLiteral(
            " from detail as \"qm_copy_source\", (with recursive \"qm_copy_k\"(\"qm_copy_n\") "
            "as (select 1 union all select \"qm_copy_k\".\"qm_copy_n\"+1 from \"qm_copy_k\" "
            "where \"qm_copy_k\".\"qm_copy_n\"<?) select \"qm_copy_k\".\"qm_copy_n\" as "
            "\"qm_copy_n\" from \"qm_copy_k\") as \"qm_copy_counter\" where "
            "\"qm_copy_source\".\"id\"=? order by \"qm_copy_counter\".\"qm_copy_n\"");
    // The first ballot is already in: with n = 5 and chunks of at most 2, done goes 1, 3, 5.
    int done = 1;
    while (done < n) {
      const int chunk = qMin(n - done, kBatchChunk);
      db_.exec(sql, {chunk, first});
      done += chunk;
      // Cancelled: the transaction rolls back, nothing of the batch stays.
      if (progress && !progress(done)) return false;
    }
  }
  // Each ballot is born with its identity, in the same transaction.
  IdentifyStoredBallots(db_, first, first + n - 1);
  const Tally before = t;
  t.counters.total += n;
  switch (type) {
    case BallotType::Valid: {
      t.counters.valid += n;
      // Marks go to the candidate columns by position; the tally is kept
      // per column name, which is the same list in the same order.
      for (int i = 0; i < candidateColumns && i < int(t.counts.size()); ++i) {
        const int slot = marks[size_t(i)] == MarkYes ? 0 : marks[size_t(i)] == MarkNo ? 1 : 2;
        t.counts[size_t(i)][size_t(slot)] += n;
      }
      break;
    }
    case BallotType::Invalid:
      t.counters.invalid += n;
      break;
    case BallotType::Abstained:
      // No blanks are added: the row holds only its type, and its null marks count for nobody in
      // CountDetail either, so both ways agree.
      t.counters.abstained += n;
      break;
  }
  // abc is written before the commit so that ballots and totals change together; the cache follows
  // only after it, when nothing can be rolled back.
  writeCandidateCounts(t, &before);
  tx.commit();
  remember(std::move(t));
  return true;
}

std::optional<Election::RemovedBallot> Election::lastUndoableBallot() {
  const std::optional<OwnBallot> last = LastOwnBallot(db_);
  if (!last) return std::nullopt;
  return RemovedBallot{last->number, last->type};
}

std::optional<Election::RemovedBallot> Election::undoLastOwnBallot() {
  std::optional<OwnBallot> last;
  Tally t;
  {
    Transaction tx(db_);
    // Looked up inside the transaction, since the ballot lastUndoableBallot named earlier may have
    // been removed or followed by another.
    last = LastOwnBallot(db_);
    if (!last) return std::nullopt;
    WithdrawBallot(db_, *last);
    // A full count, because OwnBallot carries the type but not the marks that would have to be
    // subtracted.
    t = fullTally();
    writeCandidateCounts(t, nullptr);
    tx.commit();
  }
  remember(std::move(t));
  return RemovedBallot{last->number, last->type};
}

int Election::ownBallotCount() {
  if (!tableExists(QStringLiteral("detail"))) return 0;
  if (!db_.tableExists(kBallotIdentityTable))
    return int(db_.scalarInt(QStringLiteral("select count(*) from detail")));
  return int(db_.scalarInt(QStringLiteral(
      "select count(*) from detail d join ballot_identity i on i.id=d.id where i.own=1")));
}

void Election::zeroCandidateCounts() {
  db_.exec(QStringLiteral("update abc set zc=0,bzc=0,qq=0"));
}

void Election::clearCounts() {
  {
    Transaction tx(db_);
    zeroCandidateCounts();
    // The rows go but the table and its columns stay, and the withdrawal records are not touched;
    // createDetailTable is the way to a new run.
    if (tableExists(QStringLiteral("detail"))) db_.exec(QStringLiteral("delete from detail"));
    if (db_.tableExists(kBallotIdentityTable))
      db_.exec(QStringLiteral("delete from ballot_identity"));
    tx.commit();
  }
  cache_.valid = false;
  // countBallots returns these as they are when there is no detail table, so they have to be zero
  // and not merely marked stale.
  cache_.counters = BallotCounters{};
}

}  // namespace qm
