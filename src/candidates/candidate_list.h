#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "tally/name_text.h"

namespace qm {

class Database;
class Election;

inline const QString kClearCandidatesQuestion = QStringLiteral("清空候选人？");
inline const QString kImportListNotEmpty = QStringLiteral("请先清空现有代表！");
inline const QString kImportNotAnsi = QStringLiteral(
    "请先将此文本文件转换为ANSI格式再导入！\r\n转换方法:记事本打开文件，另存为，选择编码");
inline const QString kImportFailed = QStringLiteral("导入出错！!") + kImportNotAnsi;
inline const QString kNameStartsWithDigit = QStringLiteral("候(另)选人不能以数字开头！");

// Only the digits 0-9 (an empty text too).
bool IsAllDigits(const QString& text);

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
  enum class Status {
    Added,
    Empty,
    StartsWithDigit,
    Refused,  // against the name rules
    Duplicate,
    ClashesWithColumn,
    ListFull,
  };
  Status status = Status::Empty;
  QString name;     // the trimmed name
  int id = 0;       // the new number when added
  QString message;  // what to tell the operator when refused; empty otherwise
};
// Trims the typed name and refuses an empty one (silently), one that begins
// with a digit or breaks another name rule, one the ballot table could not
// take as a new column (a name already in the list, or a name of another
// column), and any name once the list holds MaxCandidates. Otherwise
// stores the row (next number, counts 0) and appends its ballot column in
// one transaction: on an error neither is stored and DbError is thrown.
AddCandidateResult AddCandidate(Election& election, const QString& typed, bool writeIn);

// A candidate file read for the import, under the rules of CandidateName:
// every line trimmed at both ends; blank lines skipped; a line whose name the
// rules refuse, or that repeats an earlier name, left out and said why.
struct CandidateFile {
  QStringList names;       // to import, in file order
  QStringList leftOut;     // one Chinese line per line left out, in file order
  QList<int> blankLines;   // 1-based numbers of the skipped blank lines
  int unreadableLine = 0;  // the first line that is no readable text; 0 when none
};
CandidateFile ReadCandidateFile(QByteArrayView bytes);
// What the import tells about the lines it skipped and left out; empty when
// it took every line.
QString LeftOutText(const CandidateFile& file);

// Inserts the names as candidates 1..n (id and name alone: the other
// columns take the table's defaults), in one transaction. Stops at the first
// name the database refuses; the names before it stay.
struct ImportResult {
  int inserted = 0;
  int failedLine = 0;  // 1-based index of the failing name; 0 when all went in
};
using ImportProgress = std::function<void(qsizetype done, qsizetype total)>;
ImportResult ImportCandidateNames(Database& db, const QStringList& names,
                                  const ImportProgress& progress = {});
// ReadCandidateFile and ImportCandidateNames together, without a limit on
// the number: the names up to the first unreadable line go in.
ImportResult ImportCandidateLines(Database& db, QByteArrayView text,
                                  const ImportProgress& progress = {});

}  // namespace qm
