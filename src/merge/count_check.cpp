/*
 * Compares the ballots two stations entered themselves and reports where they disagree.
 * CheckCounts requires both detail tables to have the same columns, reads each file's own ballots
 * in number order, pairs them by position, and in one pass tallies every candidate for both sides
 * and collects the pairs that differ. The resulting CountCheck then feeds a one-sentence summary
 * or a worksheet, which SaveCountCheck writes to disk. An absent ballot is carried as number 0
 * throughout, and the text helpers rely on that.
 */
#include "merge/count_check.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "db/background_task.h"
#include "db/file_write.h"
#include "db/statement.h"
#include "documents/exports.h"
#include "documents/xls_writer.h"
#include "merge/merge.h"
#include "tally/ballot.h"
#include "tally/ballot_identity.h"
#include "tally/ballot_rows.h"
#include "tally/election.h"

namespace qm {

namespace {

// One stored ballot. The mark of candidate i sits at values[i + 1], because the type takes index
// 0.
struct Row {
  qint64 number = 0;
  QStringList values;  // 票类型, then the marks
};

// A null QString comes back for SQL NULL alone; stored empty text is made non-null, so MarkWord
// can tell a missing mark from an empty one. The text is fetched before its byte count, so the
// count is that of the UTF-8 form.
QString ColumnText(sqlite3_stmt* st, int i) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  if (!t) return QString();
  const QString s = QString::fromUtf8(t, sqlite3_column_bytes(st, i));
  return s.isNull() ? QStringLiteral("") : s;
}

// The ballots a file stored itself (before or after it was copied or
// moved; not the ones it merged), over the given columns, in number order.
std::vector<Row> OwnRows(Database& db, const QStringList& columns) {
  // Ownership comes from the identities, not from detail itself, so the ids are gathered first and
  // the rows filtered against them below.
  QSet<qint64> own;
  for (const BallotIdentity& b : ReadBallotIdentities(db, columns))
    if (b.own) own.insert(b.id);
  Statement sel(db, QStringLiteral("select id,") + ColumnList(columns) +
                        QStringLiteral(" from detail order by id"));
  std::vector<Row> rows;
  const int n = int(columns.size());
  while (sel.step()) {
    Row row;
    row.number = sqlite3_column_int64(sel.get(), 0);
    if (!own.contains(row.number)) continue;
    for (int i = 1; i <= n; ++i) row.values << ColumnText(sel.get(), i);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Counts as the recount counts: valid ballots give yes, no and blank,
// abstained ones only blank, invalid ones nothing.
void Count(const Row& row, std::vector<CandidateCheck>& counts, bool own) {
  // A valid ballot marked "O", "X", " " adds one to c[0] of the first candidate, c[1] of the
  // second and c[2] of the third. An abstained ballot with the same marks adds only the third.
  const QString& type = row.values.at(0);
  const bool valid = type == kTypeValid;
  if (!valid && type != kTypeAbstained) return;
  for (size_t i = 0; i < counts.size(); ++i) {
    const QString& mark = row.values.at(qsizetype(i) + 1);
    auto& c = own ? counts[i].own : counts[i].other;
    if (valid && mark == QStringLiteral("O")) ++c[0];
    if (valid && mark == QStringLiteral("X")) ++c[1];
    if (mark == QStringLiteral(" ")) ++c[2];
  }
}

// Takes its list by value: the caller's column order must survive, since it drives the select and
// the place of each mark.
QStringList Sorted(QStringList names) {
  names.sort();
  return names;
}

}  // namespace

QString CountCheckOwnFileText(const QString& path) {
  return QStringLiteral(
             "“%1”是本站自己的数据库文件，不能与本站核对。请选择另一计票点的数据库文件。")
      .arg(QDir::toNativeSeparators(path));
}

CountCheck CheckCounts(Election& election, const QString& otherPath) {
  return CheckCounts(election.db(), otherPath);
}

CountCheck CheckCounts(Database& db, const QString& otherPath) {
  QStringList columns = db.columns(QStringLiteral("detail"));
  // Tested before "id" is removed, so an empty list here means there is no table to read.
  if (columns.isEmpty()) throw DbError(QStringLiteral("本站还没有明细表，无法核对。"));
  columns.removeAll(QStringLiteral("id"));
  QStringList otherColumns = ReadDetailColumns(otherPath);
  otherColumns.removeAll(QStringLiteral("id"));
  // Order is ignored: the same candidates in another sequence pass, because both files are then
  // read in this station's column order.
  if (Sorted(columns) != Sorted(otherColumns)) {
    QStringList onlyHere, onlyThere;
    for (const QString& c : columns)
      if (!otherColumns.contains(c)) onlyHere << c;
    for (const QString& c : otherColumns)
      if (!columns.contains(c)) onlyThere << c;
    QString text = QStringLiteral("“%1”的候选人与本站的不一致，无法核对。")
                       .arg(QDir::toNativeSeparators(otherPath));
    if (!onlyHere.isEmpty())
      text += QStringLiteral("\r\n本站有而对方没有：") + onlyHere.join(QStringLiteral("、"));
    if (!onlyThere.isEmpty())
      text += QStringLiteral("\r\n对方有而本站没有：") + onlyThere.join(QStringLiteral("、"));
    throw DbError(text);
  }
  OtherStation other(otherPath);
  // Copies handed out by the organiser share the file's station key, so the
  // key cannot tell the own file under another name from a station's: only
  // the very same file is refused (by the caller), any other is compared.

  CountCheck check;
  check.file = QFileInfo(otherPath).absoluteFilePath();
  // Relies on 票类型 being the first column once "id" is gone; what follows are the candidates.
  check.candidates = columns.mid(1);
  const std::vector<Row> own = OwnRows(db, columns);
  const std::vector<Row> theirs = OwnRows(other.db(), columns);
  check.ownBallots = int(own.size());
  check.otherBallots = int(theirs.size());
  // Must be filled before the loop: Count walks as many marks as there are entries here.
  for (const QString& name : check.candidates) check.candidateCounts.push_back({name, {}, {}});
  const size_t n = std::max(own.size(), theirs.size());
  // Pairs by rank, not by ballot number: own numbers 1, 2, 4 against 1, 2, 3 compare 4 with 3 at
  // position 3. With 3 ballots here and 5 there, n is 5 and the last two positions have no own
  // row, so they are listed as differing.
  for (size_t i = 0; i < n; ++i) {
    if ((i & 255) == 0) TaskCheckpoint(qint64(i), qint64(n));
    const Row* a = i < own.size() ? &own[i] : nullptr;
    const Row* b = i < theirs.size() ? &theirs[i] : nullptr;
    if (a) Count(*a, check.candidateCounts, true);
    if (b) Count(*b, check.candidateCounts, false);
    // Type and marks decide; differing numbers alone don't make a pair differ.
    if (a && b && a->values == b->values) continue;
    CheckedBallot d;
    d.position = int(i) + 1;
    if (a) {
      d.ownNumber = a->number;
      d.ownType = a->values.at(0);
      d.ownMarks = a->values.mid(1);
    }
    if (b) {
      d.otherNumber = b->number;
      d.otherType = b->values.at(0);
      d.otherMarks = b->values.mid(1);
    }
    check.differing.push_back(std::move(d));
  }
  return check;
}

QString CountCheck::summary() const {
  const QString name = QDir::toNativeSeparators(file);
  if (same()) {
    return QStringLiteral("本站与“%1”的计票完全一致：各 %2 张选票，逐张核对没有差异。")
        .arg(name)
        .arg(ownBallots);
  }
  return QStringLiteral("本站 %1 张选票，“%2” %3 张选票；按顺序逐张核对，有 %4 张不一致。")
      .arg(ownBallots)
      .arg(name)
      .arg(otherBallots)
      .arg(differing.size());
}

// Wording for one mark; a value outside the three known marks is shown as stored.
QString MarkWord(const QString& mark) {
  if (mark.isNull()) return QStringLiteral("无");
  if (mark == QStringLiteral("O")) return QStringLiteral("赞成");
  if (mark == QStringLiteral("X")) return QStringLiteral("不赞成");
  if (mark == QStringLiteral(" ")) return QStringLiteral("弃权");
  return mark;
}

// Lists only marks, so two ballots differing in type alone give an empty text; the worksheet shows
// both types in columns of their own.
QString MarkDifferenceText(const CheckedBallot& ballot, const QStringList& candidates) {
  if (ballot.ownNumber == 0) return QStringLiteral("本站没有这张选票");
  if (ballot.otherNumber == 0) return QStringLiteral("对方没有这张选票");
  QStringList parts;
  for (qsizetype i = 0; i < candidates.size(); ++i) {
    const QString a = ballot.ownMarks.value(i);
    const QString b = ballot.otherMarks.value(i);
    // QString's == holds null and empty equal, so nullness is compared as well.
    if (a == b && a.isNull() == b.isNull()) continue;
    // The three-argument arg() substitutes in one pass, so a "%2" inside a candidate's name stays
    // as it is.
    parts << QStringLiteral("%1：本站%2，对方%3").arg(candidates.at(i), MarkWord(a), MarkWord(b));
  }
  return parts.join(QStringLiteral("；"));
}

QByteArray CountCheckWorkbook(const CountCheck& check) {
  XlsWriter xls(kCountCheckSheet);
  auto text = [](const QString& s) { return XlsCell(s); };
  auto number = [](qint64 n) { return XlsCell(double(n)); };
  // Number 0 marks a ballot that side lacks, and its cell is left empty instead of showing 0.
  auto numberOrEmpty = [](qint64 n) { return n == 0 ? XlsCell() : XlsCell(double(n)); };
  xls.addRow({text(QStringLiteral("核对文件")), text(QDir::toNativeSeparators(check.file))});
  xls.addRow({text(QStringLiteral("本站选票")), number(check.ownBallots),
              text(QStringLiteral("对方选票")), number(check.otherBallots),
              text(QStringLiteral("不一致")), number(qint64(check.differing.size()))});
  xls.addRow({});
  xls.addRow({text(QStringLiteral("序号")), text(QStringLiteral("本站票号")),
              text(QStringLiteral("对方票号")), text(QStringLiteral("本站票类型")),
              text(QStringLiteral("对方票类型")), text(QStringLiteral("不一致的标记"))});
  for (const CheckedBallot& b : check.differing) {
    xls.addRow({number(b.position), numberOrEmpty(b.ownNumber), numberOrEmpty(b.otherNumber),
                text(b.ownType), text(b.otherType), text(MarkDifferenceText(b, check.candidates))});
  }
  xls.addRow({});
  xls.addRow({text(QStringLiteral("候选人")), text(QStringLiteral("本站赞成")),
              text(QStringLiteral("对方赞成")), text(QStringLiteral("赞成之差")),
              text(QStringLiteral("本站不赞成")), text(QStringLiteral("对方不赞成")),
              text(QStringLiteral("不赞成之差")), text(QStringLiteral("本站弃权")),
              text(QStringLiteral("对方弃权")), text(QStringLiteral("弃权之差"))});
  for (const CandidateCheck& c : check.candidateCounts) {
    std::vector<XlsCell> row = {text(c.name)};
    // k follows the order Count uses: yes, no, blank. The difference is own minus other, so 12
    // here against 15 there gives -3.
    for (size_t k = 0; k < 3; ++k) {
      row.push_back(number(c.own[k]));
      row.push_back(number(c.other[k]));
      row.push_back(number(c.own[k] - c.other[k]));
    }
    xls.addRow(row);
  }
  xls.setColumnWidth(0, 12);
  // Column 5 holds the text from MarkDifferenceText, which grows with each differing candidate.
  xls.setColumnWidth(5, 60);
  return xls.finish();
}

// The workbook is complete in memory before the target is touched, so a failure while building it
// leaves an existing file alone. A failed write is thrown with the reason ReplaceFile gave.
void SaveCountCheck(const CountCheck& check, const QString& path) {
  const QByteArray bytes = CountCheckWorkbook(check);
  QString why;
  if (!ReplaceFile(path, bytes, &why)) throw ExportWriteError(path, why);
}

}  // namespace qm
