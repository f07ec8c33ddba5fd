/*
 * Changes the candidate list in table abc together with the ballot table detail, where a
 * candidate's name is also a column. Names come in singly through AddCandidate, which checks them
 * against the stored list, or in bulk: ReadCandidateFile turns bytes into accepted names and notes
 * on the rest, ImportCandidateNames stores the names, and LeftOutText words the notes for the
 * operator. The writes run in a Transaction, so a function that leaves before commit stores
 * nothing. State held by Election is brought up to date after the database, so it must not be
 * touched before the commit succeeds.
 */
#include "candidates/candidate_list.h"

#include <memory>

#include <sqlite3.h>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include "candidates/candidate_name.h"
#include "candidates/text_import.h"
#include "db/database.h"
#include "db/schema.h"
#include "tally/election.h"

namespace qm {

bool IsAllDigits(const QString& text) {
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

namespace {

const QString kDetail = QStringLiteral("detail");

}  // namespace

bool SameColumnName(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a.at(i).unicode();
    char16_t y = b.at(i).unicode();
    // 'A' (65) becomes 'a' (97); letters outside ASCII stay as they are, so "Ä" and "ä" count as
    // two names.
    if (x >= u'A' && x <= u'Z') x += 32;
    if (y >= u'A' && y <= u'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

void ClearCandidates(Election& election) {
  Database& db = election.db();
  Transaction tx(db);
  db.exec(QStringLiteral("delete from abc"));
  if (election.tableExists(kDetail)) db.exec(QStringLiteral("drop table detail"));
  tx.commit();
  // Reached after the commit: if a statement throws, the tally and counters still match the
  // ballots that remain.
  election.invalidateTally();
  election.setCounters({});
}

void RenumberCandidates(Database& db, const QStringList& namesInOrder) {
  if (namesInOrder.isEmpty()) return;
  Transaction tx(db);
  // The numbers go through an indexed scratch table, so that renumbering a
  // long list costs one pass instead of one table scan per name.
  db.exec(QStringLiteral("drop table if exists temp.qm_renumber"));
  db.exec(QStringLiteral("create temp table qm_renumber (k integer, name text)"));
  {
    QSqlQuery ins(db.handle());
    if (!ins.prepare(QStringLiteral("insert into temp.qm_renumber(k,name) values(?,?)"))) {
      throw DbError(ins.lastError().text());
    }
    // Numbers start at 1 and follow the list, so for A, B, A the scratch table holds 1 A, 2 B, 3
    // A.
    for (int k = 0; k < namesInOrder.size(); ++k) {
      ins.bindValue(0, k + 1);
      ins.bindValue(1, namesInOrder.at(k));
      if (!ins.exec()) throw DbError(ins.lastError().text());
    }
  }
  db.exec(QStringLiteral("create index temp.qm_renumber_name on qm_renumber(name)"));
  // max(k) settles a repeated name: with A stored under 1 and 3, A gets 3. The where clause leaves
  // a candidate missing from the list with its old number instead of setting it to null.
  db.exec(QStringLiteral(
      "update abc set id=(select max(k) from temp.qm_renumber r where r.name=abc.xm) "
      "where xm in (select name from temp.qm_renumber)"));
  db.exec(QStringLiteral("drop table temp.qm_renumber"));
  tx.commit();
}

AddCandidateResult AddCandidate(Election& election, const QString& typed, bool writeIn) {
  using Status = AddCandidateResult::Status;
  AddCandidateResult r;
  r.name = TrimName(typed);
  // The status is still its default, Empty, and there is no message, so the caller has nothing to
  // show.
  if (r.name.isEmpty()) return r;
  // Must follow the empty check: IsAllDigits is true for an empty text, which would then be
  // reported as starting with a digit.
  if (IsAllDigits(r.name.left(1))) {
    r.status = Status::StartsWithDigit;
    r.message = kNameStartsWithDigit;
    return r;
  }
  Database& db = election.db();
  // The name becomes a column of the ballot table; refuse it here rather
  // than let the table reject it after the row is stored.
  {
    // Tested before the columns, because a listed name normally has a column too and would
    // otherwise be reported as a column clash.
    QSqlQuery q = db.query(QStringLiteral("select xm from abc"));
    while (q.next()) {
      if (SameColumnName(q.value(0).toString(), r.name)) {
        r.status = Status::Duplicate;
        r.message = QStringLiteral("候(另)选人“%1”已在名单中，不能重复添加！").arg(r.name);
        return r;
      }
    }
  }
  for (const QString& col : db.columns(kDetail)) {
    if (SameColumnName(col, r.name)) {
      r.status = Status::ClashesWithColumn;
      r.message =
          QStringLiteral("“%1”与明细表中已有的列同名，不能用作候(另)选人姓名！").arg(r.name);
      return r;
    }
  }
  if (const QString problem = CandidateNameProblem(r.name); !problem.isEmpty()) {
    r.status = Status::Refused;
    r.message = QStringLiteral("候(另)选人“%1”不能添加：%2！").arg(r.name, problem);
    return r;
  }
  // With the engine's usual 2000 columns the limit is 1998: the 1998th candidate goes in, the next
  // is refused.
  if (const int max = MaxCandidates(db); election.candidateCount() >= max) {
    r.status = Status::ListFull;
    r.message = MaxCandidatesText(max) + QStringLiteral("，名单已满，不能再添加！");
    return r;
  }

  try {
    Transaction tx(db);
    // Gaps are not filled: after 1, 2 and 7 comes 8. On an empty table max is null, which reads as
    // empty text and gives 1.
    const QString next = db.scalarText(QStringLiteral("select max(id)+1 as id from abc"));
    r.id = next.isEmpty() ? 1 : next.toInt();
    db.exec(QStringLiteral("insert into abc(id,xm,zc,bzc,qq,nxr) values(?,?,0,0,0,?)"),
            {r.id, r.name, writeIn});
    // Inside the same transaction as the insert, so there is never a stored candidate without a
    // column to take its marks.
    election.addDetailColumn(r.name);
    tx.commit();
  } catch (const DbError&) {
    // The column list may already name the column that was rolled back.
    election.invalidateTally();
    // A failure to reload is swallowed here so that the rethrow below reports the error that
    // stopped the adding.
    try {
      election.loadDetailColumns();
    } catch (const DbError&) {
    }
    throw;
  }
  r.status = Status::Added;
  return r;
}

CandidateFile ReadCandidateFile(QByteArrayView bytes) {
  CandidateFile out;
  const AnsiLines lines = DecodeTextLines(bytes);
  out.unreadableLine = lines.failedLine;
  QHash<QString, int> seen;  // folded name -> line
  for (int i = 0; i < lines.lines.size(); ++i) {
    // Counts blank and refused lines too, so the number matches what the operator sees in a text
    // editor.
    const int line = i + 1;
    const QString name = TrimName(lines.lines.at(i));
    if (name.isEmpty()) {
      out.blankLines << line;
      continue;
    }
    if (const QString problem = CandidateNameProblem(name); !problem.isEmpty()) {
      out.leftOut << QStringLiteral("第%1行“%2”：%3").arg(line).arg(name, problem);
      continue;
    }
    QString folded = name;
    for (QChar& c : folded)
      if (c.unicode() < 128) c = c.toLower();
    if (const auto it = seen.constFind(folded); it != seen.constEnd()) {
      out.leftOut << QStringLiteral("第%1行“%2”：与第%3行重名").arg(line).arg(name).arg(*it);
      continue;
    }
    seen.insert(folded, line);
    out.names << name;
  }
  return out;
}

QString LeftOutText(const CandidateFile& file) {
  QStringList out;
  if (!file.blankLines.isEmpty()) {
    QStringList numbers;
    // Lists at most 20 numbers. The count added after them is the total: 25 blank lines give 20
    // numbers and "25".
    for (int i = 0; i < file.blankLines.size() && i < 20; ++i)
      numbers << QString::number(file.blankLines.at(i));
    QString list = numbers.join(QStringLiteral("、"));
    if (file.blankLines.size() > 20)
      list += QStringLiteral(" 等 %1 行").arg(file.blankLines.size());
    out << QStringLiteral("第%1行是空行，已跳过。").arg(list);
  }
  if (!file.leftOut.isEmpty()) {
    out << QStringLiteral("以下各行没有导入：");
    // Here the closing count is the remainder, unlike for blank lines: 25 entries show 20 and then
    // "5".
    constexpr int kShown = 20;
    out << file.leftOut.mid(0, kShown);
    if (file.leftOut.size() > kShown)
      out << QStringLiteral("……另有 %1 行没有导入。").arg(file.leftOut.size() - kShown);
  }
  return out.join(QLatin1Char('\n'));
}

namespace {

// Inserts the names up to (not including) number stopAt, or all when stopAt
// is 0, within the caller's transaction; stops at the first that fails.
ImportResult InsertNames(sqlite3* h, const QStringList& names, int stopAt,
                         const ImportProgress& progress) {
  ImportResult r;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, "insert into abc(id,xm) values(?,?)", -1, &st, nullptr) != SQLITE_OK) {
    // Copied before the finalize call, which may change the connection's error text.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    throw DbError(msg);
  }
  // Finalized however the loop ends: progress may stop the import.
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalize(st, sqlite3_finalize);
  // stopAt is 1-based and excluded: 5 inserts names 1 to 4.
  const int n = stopAt == 0 ? int(names.size()) : qMin(int(names.size()), stopAt - 1);
  for (int i = 0; i < n; ++i) {
    const QByteArray utf8 = names.at(i).toUtf8();
    sqlite3_bind_int(st, 1, i + 1);
    // SQLITE_TRANSIENT makes the engine take its own copy, since utf8 is gone at the end of this
    // pass.
    sqlite3_bind_text(st, 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    // The statement must be reset before it can be bound again; the outcome of the step is already
    // kept in ok.
    sqlite3_reset(st);
    if (!ok) {
      r.failedLine = i + 1;
      break;
    }
    ++r.inserted;
    // Reports after every 1024 names, to keep the callback's cost small.
    if (progress && ((i + 1) & 1023) == 0) progress(i + 1, names.size());
  }
  return r;
}

}  // namespace

ImportResult ImportCandidateNames(Database& db, const QStringList& names,
                                  const ImportProgress& progress) {
  sqlite3* h = db.rawHandle();
  if (!h) throw DbError(QStringLiteral("数据库连接不可用"));

  ImportResult r;
  {
    Transaction tx(db);
    // An exception thrown by progress leaves before the commit, so a stopped import stores no
    // names.
    r = InsertNames(h, names, 0, progress);
    // The names before a failing one stay, as the operator is told.
    if (!r.failedLine || !sqlite3_get_autocommit(h)) {
      tx.commit();
      if (progress) progress(names.size(), names.size());
      return r;
    }
  }
  // The engine rolled the whole transaction back by itself (a full disk, an
  // I/O error): the names before the failing one are stored once more.
  Transaction again(db);
  // Stops short of the name that failed before, and without progress, as these names were already
  // reported once.
  const ImportResult redo = InsertNames(h, names, r.failedLine, {});
  if (redo.failedLine) {
    // Not even those fit: nothing is stored and the first failing name is
    // the one reported.
    r.inserted = 0;
    // Returning without a commit undoes whatever the second run inserted.
    r.failedLine = redo.failedLine;
    return r;
  }
  again.commit();
  // failedLine keeps its value from the first run, so the caller still learns which name stopped
  // the import.
  r.inserted = redo.inserted;
  if (progress) progress(names.size(), names.size());
  return r;
}

ImportResult ImportCandidateLines(Database& db, QByteArrayView text,
                                  const ImportProgress& progress) {
  // failedLine then counts accepted names, not file lines: in "A", "", "B", a failure at B gives
  // 2.
  return ImportCandidateNames(db, ReadCandidateFile(text).names, progress);
}

}  // namespace qm
