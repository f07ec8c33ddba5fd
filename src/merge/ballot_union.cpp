#include "merge/ballot_union.h"

#include <QSet>
#include <optional>

#include "db/background_task.h"
#include "db/statement.h"
#include "tally/ballot_identity.h"
#include "tally/ballot_rows.h"
#include "tally/election.h"

namespace qm {

namespace {

QString Text(sqlite3_stmt* st, int i) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QString();
}

// Marks are one of three one-character texts: shared, not copied, for the
// thousands of values a file holds.
QString MarkValue(sqlite3_stmt* st, int i) {
  static const QString yes = QStringLiteral("O"), no = QStringLiteral("X"),
                       blank = QStringLiteral(" ");
  if (sqlite3_column_type(st, i) == SQLITE_NULL) return {};
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  const int len = sqlite3_column_bytes(st, i);
  if (len == 1) {
    switch (t[0]) {
      case 'O':
        return yes;
      case 'X':
        return no;
      case ' ':
        return blank;
      default:
        break;
    }
  }
  return QString::fromUtf8(t, len);
}

// The text must outlive the statement's next step.
void BindQString(sqlite3_stmt* st, int i, const QString& s) {
  if (s.isNull()) {
    sqlite3_bind_null(st, i);
  } else {
    sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_STATIC);
  }
}

// A mark is one of three one-character texts: bound from constants, not
// converted value by value.
void BindMark(sqlite3_stmt* st, int i, const QString& s) {
  if (s.size() == 1) {
    switch (s.at(0).unicode()) {
      case u'O':
        sqlite3_bind_text(st, i, "O", 1, SQLITE_STATIC);
        return;
      case u'X':
        sqlite3_bind_text(st, i, "X", 1, SQLITE_STATIC);
        return;
      case u' ':
        sqlite3_bind_text(st, i, " ", 1, SQLITE_STATIC);
        return;
      default:
        break;
    }
  }
  BindQString(st, i, s);
}

void BindText(sqlite3_stmt* st, int i, const QString& s) {
  const QByteArray utf8 = s.toUtf8();
  sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void Step(Statement& st) {
  while (st.step()) {
  }
  sqlite3_reset(st.get());
}

QStringList DetailColumns(Election& election) {
  if (election.detailColumns().isEmpty()) election.loadDetailColumns();
  return election.detailColumns();
}

}  // namespace

bool IsBallotUid(const QString& uid) {
  if (uid.size() != 32) return false;
  for (QChar c : uid) {
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
          (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
      return false;
  }
  return true;
}

std::vector<TravellingBallot> ReadTravellingBallots(Database& db, const QStringList& columns) {
  const std::vector<BallotIdentity> identities = ReadBallotIdentities(db, columns);
  std::vector<TravellingBallot> out;
  out.reserve(identities.size());
  if (columns.isEmpty()) throw DbError(QStringLiteral("明细表没有可合并的列"));
  Statement sel(db, QStringLiteral("select \"id\",") + ColumnList(columns) +
                        QStringLiteral(" from detail order by \"id\""));
  const int n = int(columns.size());
  size_t k = 0;
  while (sel.step()) {
    if ((k & 1023) == 1023) ThrowIfTaskCancelled();
    // Both reads run in the caller's snapshot or transaction: the same rows.
    if (k >= identities.size() || identities[k].id != sqlite3_column_int64(sel.get(), 0))
      throw DbError(QStringLiteral("明细表在读取时发生了变化"));
    const BallotIdentity& id = identities[k++];
    TravellingBallot b;
    b.uid = id.uid;
    b.origin = id.origin;
    b.storedAt = id.storedAt;
    b.type = Text(sel.get(), 1);
    if (sqlite3_column_type(sel.get(), 1) == SQLITE_NULL) b.type = QString();
    b.marks.reserve(n - 1);
    for (int i = 2; i <= n; ++i) b.marks << MarkValue(sel.get(), i);
    out.push_back(std::move(b));
  }
  return out;
}

std::vector<TravellingBallot> ReadTravellingBallots(Election& election) {
  return ReadTravellingBallots(election.db(), DetailColumns(election));
}

std::vector<BallotWithdrawal> ReadWithdrawals(Database& db) {
  std::vector<BallotWithdrawal> out;
  if (!db.tableExists(kBallotWithdrawalTable)) return out;
  Statement st(
      db, QStringLiteral("select uid,withdrawn_at,station from ballot_withdrawal order by rowid"));
  while (st.step()) out.push_back({Text(st.get(), 0), Text(st.get(), 1), Text(st.get(), 2)});
  return out;
}

std::vector<BallotWithdrawal> ReadWithdrawals(Election& election) {
  return ReadWithdrawals(election.db());
}

QString OwnOrigin(Election& election) {
  return OwnStationKey(election.db());
}

UnionResult ApplyUnion(Election& election, const std::vector<TravellingBallot>& ballots,
                       const std::vector<BallotWithdrawal>& withdrawals) {
  return ApplyUnion(election, ballots, withdrawals, {});
}

// Up to this many ballots and withdrawals are looked up one by one.
constexpr size_t kFewBallots = 256;

UnionResult ApplyUnion(Election& election, const std::vector<TravellingBallot>& ballots,
                       const std::vector<BallotWithdrawal>& withdrawals,
                       const std::vector<std::pair<qint64, size_t>>& adoptions) {
  Database& db = election.db();
  if (!db.tableExists(QStringLiteral("detail")))
    throw DbError(QStringLiteral("no such table: detail"));
  const QStringList columns = DetailColumns(election);
  if (columns.isEmpty()) throw DbError(QStringLiteral("明细表没有可合并的列"));
  const int candidates = int(columns.size()) - 1;
  for (const TravellingBallot& b : ballots) {
    if (b.marks.size() != candidates)
      throw DbError(QStringLiteral("选票的候选人列数（%1）与本站明细表（%2）不一致")
                        .arg(b.marks.size())
                        .arg(candidates));
    if (!IsBallotUid(b.uid)) throw DbError(QStringLiteral("选票标识无效：") + b.uid);
  }
  for (const BallotWithdrawal& w : withdrawals) {
    if (!IsBallotUid(w.uid)) throw DbError(QStringLiteral("撤销记录的选票标识无效：") + w.uid);
  }
  for (const auto& [id, index] : adoptions) {
    if (index >= ballots.size()) throw DbError(QStringLiteral("合并计划与文件不符"));
  }

  // Inside a caller's transaction (the merge, with its record) the caller
  // has brought the identities up to date.
  const bool own = !db.inTransaction();
  if (own) EnsureBallotIdentities(db);
  // A few ballots at a time (a station taking in what another confirmed)
  // are looked up one by one and counted onto the tally as it stands; a
  // whole file reads the identities once.
  const bool few = ballots.size() + withdrawals.size() <= kFewBallots && adoptions.empty();
  UnionResult result;
  bool incremental = false;
  bool begun = false;  // the tally taken before the first ballot added
  try {
    std::optional<Transaction> tx;
    if (own) tx.emplace(db);
    // Only a transaction of its own can keep the tally by addition: the
    // caller's may still roll back after.
    incremental = own && adoptions.empty();
    QSet<QString> present, withdrawn;
    std::optional<Statement> isPresent, isWithdrawn;
    if (few) {
      isPresent.emplace(db, QStringLiteral("select 1 from ballot_identity where uid=?"));
      isWithdrawn.emplace(db, QStringLiteral("select 1 from ballot_withdrawal where uid=?"));
    } else {
      Statement st(db, QStringLiteral("select uid from ballot_identity"));
      while (st.step()) present.insert(Text(st.get(), 0));
      Statement wd(db, QStringLiteral("select uid from ballot_withdrawal"));
      while (wd.step()) withdrawn.insert(Text(wd.get(), 0));
    }
    const auto found = [](std::optional<Statement>& st, const QSet<QString>& known,
                          const QString& uid) {
      if (known.contains(uid)) return true;
      if (!st) return false;
      sqlite3_reset(st->get());
      BindText(st->get(), 1, uid);
      const bool hit = st->step();
      sqlite3_reset(st->get());
      return hit;
    };
    if (!adoptions.empty()) {
      Statement adopt(db, QStringLiteral("update ballot_identity set uid=?,origin=?,stored_at=?,"
                                         "source=0 where id=? and source=3"));
      for (const auto& [id, index] : adoptions) {
        const TravellingBallot& b = ballots[index];
        if (present.contains(b.uid)) continue;
        BindText(adopt.get(), 1, b.uid);
        BindText(adopt.get(), 2, b.origin);
        BindText(adopt.get(), 3, b.storedAt);
        sqlite3_bind_int64(adopt.get(), 4, id);
        Step(adopt);
        if (sqlite3_changes(db.rawHandle()) > 0) present.insert(b.uid);
      }
    }
    int recorded = 0;
    {
      Statement rec(db, QStringLiteral("insert or ignore into ballot_withdrawal(uid,withdrawn_at,"
                                       "station) values(?,?,?)"));
      for (const BallotWithdrawal& w : withdrawals) {
        if (found(isWithdrawn, withdrawn, w.uid)) continue;
        BindText(rec.get(), 1, w.uid);
        BindText(rec.get(), 2, w.withdrawnAt);
        BindText(rec.get(), 3, w.where);
        Step(rec);
        recorded += sqlite3_changes(db.rawHandle());
        withdrawn.insert(w.uid);
      }
    }
    // A ballot here is withdrawn only by a record that is new: every
    // earlier one took its ballot away when it came.
    if (recorded > 0 || !few) {
      db.exec(
          QStringLiteral("delete from detail where id in (select i.id from ballot_identity i "
                         "join ballot_withdrawal w on w.uid=i.uid)"));
      result.removed = sqlite3_changes(db.rawHandle());
      db.exec(QStringLiteral(
          "delete from ballot_identity where uid in (select uid from ballot_withdrawal)"));
    }
    // A ballot taken away is counted afresh: the tally is kept by addition
    // only.
    if (result.removed > 0) incremental = false;

    Statement ins(db, QStringLiteral("insert into detail(") + ColumnList(columns) +
                          QStringLiteral(") values(?") + QStringLiteral(",?").repeated(candidates) +
                          QLatin1Char(')'));
    Statement ident(db, QStringLiteral("insert into ballot_identity(id,uid,origin,stored_at,own,"
                                       "source) values(?,?,?,?,0,0)"));
    sqlite3* h = db.rawHandle();
    const QString empty = QStringLiteral("");
    // For the progress of a whole file (a few ballots are not looked up
    // twice: they take no time).
    qint64 toAdd = 0;
    for (const TravellingBallot& b : ballots)
      if (few || (!present.contains(b.uid) && !withdrawn.contains(b.uid))) ++toAdd;
    TaskCheckpoint(0, toAdd);
    for (const TravellingBallot& b : ballots) {
      if (found(isPresent, present, b.uid) || found(isWithdrawn, withdrawn, b.uid)) continue;
      if ((result.added & 255) == 255) TaskCheckpoint(result.added, toAdd);
      // The tally as it stands before the first ballot added, taken here:
      // a union that adds nothing counts nothing.
      if (incremental && !begun) {
        election.beginAdding();
        begun = true;
      }
      BindQString(ins.get(), 1, b.type);
      for (int i = 0; i < candidates; ++i) BindMark(ins.get(), i + 2, b.marks.at(i));
      Step(ins);
      sqlite3_bind_int64(ident.get(), 1, sqlite3_last_insert_rowid(h));
      BindQString(ident.get(), 2, b.uid);
      BindQString(ident.get(), 3, b.origin.isNull() ? empty : b.origin);
      BindQString(ident.get(), 4, b.storedAt.isNull() ? empty : b.storedAt);
      Step(ident);
      present.insert(b.uid);
      if (incremental) election.countAdded(b.type, b.marks);
      ++result.added;
    }
    if (incremental) {
      if (begun) election.finishAdding();
    } else if (result.added > 0 || result.removed > 0 || !adoptions.empty() || !own) {
      election.recountCandidates();
    }
    if (tx) tx->commit();
  } catch (...) {
    election.invalidateTally();
    throw;
  }
  if (incremental) {
    if (begun) election.addingCommitted();
    return result;
  }
  election.invalidateTally();
  return result;
}

}  // namespace qm
