#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>

namespace qm {

class Database;
class Election;

inline const QString kClearCandidatesQuestion = QStringLiteral("清空候选人？");
inline const QString kImportListNotEmpty = QStringLiteral("请先清空现有代表！");
inline const QString kImportNotAnsi = QStringLiteral(
    "请先将此文本文件转换为ANSI格式再导入！\r\n转换方法:记事本打开文件，另存为，选择编码");
inline const QString kImportFailed = QStringLiteral("导入出错！!") + kImportNotAnsi;
inline const QString kNameStartsWithDigit = QStringLiteral("候(另)选人不能以数字开头！");

// A typed name without spaces and control characters at either end.
// Only the digits 0-9 (an empty text too).
bool IsAllDigits(const QString& text);
QString TrimName(const QString& typed);

// Whether two names are the same column name to the database engine, which
// folds ASCII letters and nothing else.
bool SameColumnName(const QString& a, const QString& b);

// Deletes every candidate and the ballot table with all its ballots, in one
// transaction, and zeroes the ballot counters.
void ClearCandidates(Election& election);

// Gives the candidates the numbers 1..n in the order given, one candidate by
// its name each (a name listed twice ends with the later number). Counts,
// flags and the ballot table are not touched. One transaction.
void RenumberCandidates(Database& db, const QStringList& namesInOrder);

// Adding one candidate while a counting run is open.
struct AddCandidateResult {
  enum class Status { Added, Empty, StartsWithDigit, Duplicate, ClashesWithColumn };
  Status status = Status::Empty;
  QString name;     // the trimmed name
  int id = 0;       // the new number when added
  QString message;  // what to tell the operator when refused; empty otherwise
};
// Trims the typed name and refuses an empty one (silently), one that begins
// with a digit, and one the ballot table could not take as a new column
// (a name already in the list, or a name of another column). Otherwise
// stores the row (next number, counts 0) and appends its ballot column in
// one transaction: on an error neither is stored and DbError is thrown.
AddCandidateResult AddCandidate(Election& election, const QString& typed, bool writeIn);

// Imports the lines of an 8-bit text file into the candidate list: line i
// becomes candidate i, named by the line unchanged. Stops at the first line
// that is not readable text; the lines before it stay. One transaction.
struct ImportResult {
  int inserted = 0;
  int failedLine = 0;  // 1-based; 0 when every line was imported
};
using ImportProgress = std::function<void(qsizetype done, qsizetype total)>;
ImportResult ImportCandidateLines(Database& db, QByteArrayView text,
                                  const ImportProgress& progress = {});

}  // namespace qm
