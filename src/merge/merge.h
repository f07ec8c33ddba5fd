#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "tally/station_identity.h"

namespace qm {

class Election;

inline const QString kMergeIncompatible = QStringLiteral("两个数据库的明细表结构不一致,请核查！");
inline const QString kMergeFailed = QStringLiteral("导入时发生错误！");
inline const QString kMergeTitle = QStringLiteral("合并mdb文件");
inline const QString kMergeFilter = QStringLiteral("access数据库文件|*.mdb");
QString MergeSucceededText(int ballots);  // "已成功导入选票37张!"
QString MergeOwnFileText(const QString& path);
// "新增 2 张，撤回 1 张，改动 0 张"
QString MergeChangesText(int added, int withdrawn, int changed);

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
  StationIdentity identity();

  // One ballot of the file: its number there, where it came from (empty: the
  // file's own ballot, otherwise the key of the station that counted it and
  // its number there), its values over the merged columns and their digest.
  struct Ballot {
    qint64 number = 0;
    QString station;
    qint64 stationNumber = 0;
    std::string values;  // see RowBytes
    QByteArray digest;
  };
  // Every ballot over the given columns, in number order; read once.
  const std::vector<Ballot>& ballots(const QStringList& columns);

 private:
  QString path_;
  Database db_;
  QStringList ballotColumns_;
  std::vector<Ballot> ballots_;
};

// What merging a station's file does. The ballots taken from a station's file
// earlier are brought to what the file holds now: its new ballots are added,
// the ones it no longer holds are withdrawn, the changed ones are changed.
// Ballots that are this station's own (a file that merged ours, or a copy of
// ours) and ballots already counted through another station's file are left
// out and said so.
struct MergePlan {
  QString file;
  QString station;              // the key the file's ballots are merged under
  bool ownFile = false;         // this station's own file, under any name: refused
  bool mergedBefore = false;    // ballots of this station are counted here already
  bool sureSameStation = true;  // the file's identity says so, not only its ballots
  QString earlierFile;          // the last merge of that station
  QString mergedAt;
  int ballots = 0;    // in the file
  int added = 0;      // new ballots
  int withdrawn = 0;  // counted here, no longer in the file
  int changed = 0;    // counted here, different in the file
  int unchanged = 0;
  int own = 0;                     // this station's own ballots, left out
  int elsewhere = 0;               // counted already through another station's file, left out
  int matching = 0;                // of an unsure station: ballots equal to the earlier merge's
  int addedAsAnother = 0;          // of an unsure station: ballots added if it is another
  QList<qint64> withdrawnNumbers;  // their numbers at that station
  QList<qint64> changedNumbers;

  bool nothingNew() const { return added == 0 && withdrawn == 0 && changed == 0; }
  // Whether the operator is asked first: on every merge that changes what a
  // station contributed, and on any that leaves ballots out.
  bool needsQuestion() const;
  QString question() const;
  // Enter answers the question with yes only when nothing is withdrawn or
  // changed.
  bool questionDefaultsToYes() const;
  // After ApplyMerge, or instead of it when nothing is new.
  QString resultText() const;

  // Of an unsure station, the operator's "no": the file is another station's.
  enum class Choice { Auto, AnotherStation };

  // What ApplyMerge does, ballot by ballot.
  struct Insert {
    size_t ballot;  // index into the file's ballots
    QString station;
    qint64 stationNumber;
  };
  std::vector<Insert> inserts;
  std::vector<std::pair<qint64, size_t>> updates;  // own number, file ballot
  std::vector<qint64> deletes;                     // own numbers
  QString rekeyFrom;  // an earlier key of the same station, renamed to station
  std::vector<std::pair<QString, qint64>> expected;  // every ballot via station afterwards
};

// Plans the merge of the other file's ballots over the given columns (the
// columns of detail without id; both tables must have exactly these).
// Throws DbError when there are no columns or a file cannot be read.
MergePlan PlanMerge(Election& election, OtherStation& other, const QStringList& columns,
                    MergePlan::Choice choice = MergePlan::Choice::Auto);

// Carries out a plan in one transaction with the recount: on any failure
// nothing of it stays. The added ballots get new numbers above every ballot;
// each remembers its station and its number there. Afterwards the ballots
// counted from the station are checked against the file's.
void ApplyMerge(Election& election, OtherStation& other, const QStringList& columns,
                const MergePlan& plan);
// A file whose merges were recorded by an earlier version (merge_log, with
// merge_rows) gets the sources of those ballots that are still in detail,
// so undo never takes them and the station's next file updates them. The old
// records are dropped; returns whether there were any. Planning a merge and
// listing the merged stations do it first; the program does it on opening.
bool AdoptEarlierMergeRecords(Election& election);

// 合并记录: the stations whose ballots are counted here, in the order they
// were first merged.
struct MergedStation {
  QString station;   // key
  QString file;      // the file last merged; empty for the ballots a copied file held
  QString mergedAt;  // "yyyy-MM-dd HH:mm:ss"
  int ballots = 0;   // counted here now
};
std::vector<MergedStation> MergedStations(Election& election);
// Removes every ballot merged from that station's files and recounts, in one
// transaction; the station's record goes with them. Returns the ballots
// removed.
int WithdrawStation(Election& election, const QString& station);
QString WithdrawStationQuestion(const MergedStation& station);
QString WithdrawnStationText(int ballots);
// How the list names the ballots a copied file held before it was opened here.
inline const QString kCopiedBallotsName = QStringLiteral("（复制本文件之前已计入的选票）");

}  // namespace qm
