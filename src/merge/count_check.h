#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace qm {

class Database;
class Election;

// 核对: two stations count the same stack of ballots in the same order, and
// their files are compared ballot by ballot, so a mistyped ballot is found
// before the result is announced. Only each file's own ballots take part
// (not the ones it merged from elsewhere); the n-th of one is compared with
// the n-th of the other. Nothing is merged or written.

inline const QString kCountCheckTitle = QStringLiteral("核对");
inline const QString kCountCheckSheet = QStringLiteral("核对结果");
inline const QString kCountCheckFileName = QStringLiteral("核对结果.xls");

struct CheckedBallot {
  int position = 0;        // in the stack, from 1
  qint64 ownNumber = 0;    // its number here; 0 when this station has fewer ballots
  qint64 otherNumber = 0;  // its number in the other file; 0 when that has fewer
  QString ownType;
  QString otherType;
  QStringList ownMarks;  // per candidate: "O", "X", " ", or a null text for none
  QStringList otherMarks;
};

struct CandidateCheck {
  QString name;
  std::array<int, 3> own{};  // yes, no, blank, counted as the recount counts
  std::array<int, 3> other{};
  bool same() const { return own == other; }
};

struct CountCheck {
  QString file;            // the other file
  QStringList candidates;  // in this station's order
  int ownBallots = 0;
  int otherBallots = 0;
  std::vector<CheckedBallot> differing;
  std::vector<CandidateCheck> candidateCounts;

  bool same() const { return differing.empty(); }
  QString summary() const;
};

QString CountCheckOwnFileText(const QString& path);

// Compares this station's own ballots with the other file's own ballots.
// Throws DbError with a Chinese message when the file cannot be read or its
// candidates are not the same names. (The caller refuses the own file.)
CountCheck CheckCounts(Election& election, const QString& otherPath);
// The same on this station's database given as a connection (a copy of it,
// for a worker thread).
CountCheck CheckCounts(Database& own, const QString& otherPath);

// "张三：本站赞成，对方不赞成；李四：本站弃权，对方无" for the candidates whose
// marks differ.
QString MarkDifferenceText(const CheckedBallot& ballot, const QStringList& candidates);
// "赞成", "不赞成", "弃权", or "无" for a mark never stored.
QString MarkWord(const QString& mark);

// The result as a one-sheet .xls file: the ballots that differ, then every
// candidate's counts on both sides and their difference. Throws XlsError or
// ExportWriteError; the target is replaced only once the file is complete.
QByteArray CountCheckWorkbook(const CountCheck& check);
void SaveCountCheck(const CountCheck& check, const QString& path);

}  // namespace qm
