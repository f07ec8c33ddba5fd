#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "merge/ballot_union.h"
#include "tally/ballot_identity.h"

namespace qm {

class Election;

inline const QString kMergeIncompatible = QStringLiteral("两个数据库的明细表结构不一致,请核查！");
inline const QString kMergeFailed = QStringLiteral("导入时发生错误！");
inline const QString kMergeTitle = QStringLiteral("合并mdb文件");
inline const QString kMergeRecordsTitle = QStringLiteral("合并记录");
inline const QString kMergeCancelled = QStringLiteral("合并已取消，没有导入任何选票。");
inline const QString kMergeFilter = QStringLiteral("access数据库文件|*.mdb");
QString MergeSucceededText(int ballots);  // "已成功导入选票37张!"
// What a refusal adds to kMergeIncompatible.
inline const QString kNotAnElectionFile = QStringLiteral("不是本程序的选举文件");

// Column names of a file's table detail (id included), in table order.
// The file is opened read-only on a short-lived connection of its own; a
// file without a table detail gives an empty list. Throws DbError when the
// file is not a database this program can read.
QStringList ReadDetailColumns(const QString& path);

struct DetailColumnsMatch {
  QString ownColumns;  // the own list joined by commas
  bool same = false;   // same count, names, order and letter case
  QStringList own;     // the own list itself (names may hold commas)
};
DetailColumnsMatch MatchDetailColumns(const QString& ownPath, const QString& otherPath);
// Why two files' ballot tables cannot be merged: kMergeIncompatible, then
// what differs (the other file is not this program's election file, or
// which candidate names differ, or their order). Empty when they match.
QString IncompatibleText(const QStringList& own, const QStringList& other);

// Whether a file's ballot table has exactly the given columns. Never throws
// and never writes to the file, whatever bytes it holds; a file that cannot
// be read as a database is Unreadable, with the reason in *problem.
enum class DetailColumnsCheck { Same, Different, Unreadable };
DetailColumnsCheck CompareDetailColumns(const QString& path, const QStringList& expected,
                                        QString* problem = nullptr) noexcept;

// Whether two paths name the same file: symbolic links, "..", and hard
// links (same device and inode) all resolve.
bool IsSameFile(const QString& a, const QString& b);

// Another station's database, opened read-only and holding one read
// snapshot for as long as it lives: the ballots planned with are the ballots
// merged.
class OtherStation {
 public:
  // Throws DbError when the file cannot be read or is damaged.
  explicit OtherStation(const QString& path);
  ~OtherStation();
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;

  const QString& path() const { return path_; }
  Database& db() { return db_; }

  int ballotCount();
  // Whether the file holds any identity of its own (this version's or an
  // earlier version's); a file of the first version or of another program
  // holds none.
  bool hasIdentity();
  // The file's own station key (this version's, else an earlier version's).
  QString stationKey();

  // Every ballot over the given columns (票类型 first), in number order,
  // with its identity; read once. identities() runs parallel to it: the
  // number there, whether the file stored it itself, how its identity came.
  const std::vector<TravellingBallot>& ballots(const QStringList& columns);
  const std::vector<BallotIdentity>& identities() const { return identities_; }
  std::vector<BallotWithdrawal> withdrawals();

 private:
  QString path_;
  Database db_;
  QStringList ballotColumns_;
  std::vector<TravellingBallot> ballots_;
  std::vector<BallotIdentity> identities_;
};

// What merging another file does: the union of its ballots and withdrawals
// with this file's. Ballots are told apart by identity alone; only where the
// file holds no identity at all (or ballots here have none of their own)
// does a question decide which of equal ballots are the same.
struct MergePlan {
  QString file;
  bool fileHasIdentity = true;
  int ballots = 0;               // in the file
  int added = 0;                 // not here yet, and not withdrawn here
  int known = 0;                 // here already
  int withdrawnHere = 0;         // in the file, but withdrawn here: not taken
  int newWithdrawals = 0;        // withdrawal records not known here yet
  QList<qint64> removedNumbers;  // ballots here the file has withdrawn (numbers here)
  // Ballots of the file equal to ones merged here earlier, where only the
  // operator can tell whether they are the same (numbers in the file).
  QList<qint64> sameAsEarlier;
  bool sameStation = false;  // the operator said they are the same

  // What ApplyUnion is given.
  std::vector<TravellingBallot> incoming;
  std::vector<BallotWithdrawal> withdrawals;
  std::vector<std::pair<qint64, size_t>> adoptions;

  bool nothingNew() const {
    return added == 0 && removedNumbers.isEmpty() && newWithdrawals == 0 && adoptions.empty();
  }
  // Whether equal ballots need the operator's word; default 否 (another
  // station: every ballot imported, nothing lost).
  bool needsSameStationQuestion() const { return !sameAsEarlier.isEmpty() && !sameStation; }
  QString sameStationQuestion(int addedIfSame) const;
  // Whether ballots counted here would be removed; default 否.
  bool needsRemovalQuestion() const { return !removedNumbers.isEmpty(); }
  QString removalQuestion() const;
  // After the union, or instead of it when nothing is new.
  QString resultText(const UnionResult& result) const;
};

// Plans the union with the other file's ballots over the given columns (the
// columns of detail without id; both tables must have exactly these).
// sameStation: the operator's answer that equal ballots of a file without
// identity are the ones merged earlier. Throws DbError.
MergePlan PlanMerge(Election& election, OtherStation& other, const QStringList& columns,
                    bool sameStation = false);
// Carries out the plan: ApplyUnion, and the record of the merge, in one
// transaction with the recount.
UnionResult ApplyMerge(Election& election, const MergePlan& plan);

// 合并记录: the ballots merged here, by the station that first stored them
// (their origin) and the file they came from, in the order first merged.
struct MergedStation {
  QString station;   // the ballots' origin; empty when unknown
  QString file;      // the file they were merged from; empty when unrecorded
  QString mergedAt;  // "yyyy-MM-dd HH:mm:ss"
  int ballots = 0;   // counted here now
};
std::vector<MergedStation> MergedStations(Election& election);
// Removes every ballot of that station merged from that file and recounts,
// in one transaction; no withdrawal is recorded, so a later merge may bring
// them again. Returns the ballots removed.
int WithdrawStation(Election& election, const MergedStation& station);
QString WithdrawStationQuestion(const MergedStation& station);
QString WithdrawnStationText(int ballots);
// How the list names ballots whose file was not recorded.
inline const QString kUnrecordedFileName = QStringLiteral("（合并时未记录文件）");

}  // namespace qm
