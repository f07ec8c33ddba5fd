#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "db/database.h"

namespace qm {

class Election;

inline const QString kMergeIncompatible = QStringLiteral("两个数据库的明细表结构不一致,请核查！");
inline const QString kMergeFailed = QStringLiteral("导入时发生错误！");
inline const QString kMergeTitle = QStringLiteral("合并mdb文件");
inline const QString kMergeFilter = QStringLiteral("access数据库文件|*.mdb");
QString MergeSucceededText(int ballots);  // "已成功导入选票37张!"
QString MergeOwnFileText(const QString& path);
QString MergeAgainQuestion(const QString& path, int ballots, const QString& mergedAt);
// "已合并过该计票点的前 37 张选票，本次导入新增的 10 张"
QString MergeGrownText(int earlier, int added);
QString MergeChangedText(const QString& path, const QList<qint64>& numbers);
QString MergeSameStationQuestion(const QString& path, const QString& earlierFile,
                                 const QString& mergedAt, int earlier, int ballots);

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
// snapshot of its ballot table for as long as it lives.
class OtherStation {
 public:
  // Throws DbError when the file cannot be read or is damaged.
  explicit OtherStation(const QString& path);
  ~OtherStation();
  OtherStation(const OtherStation&) = delete;
  OtherStation& operator=(const OtherStation&) = delete;

  const QString& path() const { return path_; }
  Database& db() { return db_; }

  // Number of ballots in the ballot table.
  int BallotCount();
  // The identity of the counting run the file holds; empty when it has none.
  QString Identity();

  // One ballot as a merge remembers it: its number in this file and a digest
  // of its type and marks.
  struct Row {
    qint64 number = 0;
    QByteArray digest;
    bool operator==(const Row&) const = default;
  };
  // Every ballot over the given columns, in number order; read once.
  const std::vector<Row>& Rows(const QStringList& columns);
  // SHA-256 over the given columns of every ballot in number order: the same
  // ballots give the same fingerprint wherever they are stored.
  QByteArray Fingerprint(const QStringList& columns);

 private:
  QString path_;
  Database db_;
  QStringList rowColumns_;
  std::vector<Row> rows_;
};

// What merging a station's file would do, from what earlier merges of the
// same station took (only merges whose ballots are still in detail count).
struct MergePlan {
  enum class Kind {
    New,      // no earlier merge of this station: every ballot
    Again,    // exactly the ballots merged before: ask, merge again only on request
    Grown,    // the ballots merged before, then more: only those after them
    Changed,  // ballots merged before were changed or removed there: refuse
  };
  Kind kind = Kind::New;
  QString station;               // key the merged ballots are remembered under
  bool sureSameStation = false;  // the file's identity says so, not only its ballots
  int ballots = 0;               // ballots in the file
  int earlier = 0;               // of them, merged before (Again, Grown)
  QString earlierFile;           // the earlier merge's file and time
  QString mergedAt;
  QList<qint64> differing;  // numbers in the file that differ (Changed)

  int toAppend() const { return kind == Kind::Grown ? ballots - earlier : ballots; }
  // The operator says this file (one without an identity) is another
  // station's: every ballot, remembered as that station's.
  void treatAsAnotherStation();
  // The operator wants the same ballots merged once more: every ballot,
  // remembered apart, so later files of the station compare with the first.
  void mergeAgainAnyway();
};
MergePlan PlanMerge(Election& election, OtherStation& other, const QStringList& columns);

// Whether the other file can be attached read-only to the election
// connection, so that the engine copies the ballots itself.
bool CanAttachReadOnly();

// Appends the ballots of the other station the plan takes (all, or those
// after the ones merged before) to detail, copying the given columns by
// name, recounts the candidates and records the merge with every ballot
// taken; all in one transaction, so a failure appends and records nothing.
// The ballots get new numbers above every own ballot. With attach the engine copies them through a
// read-only ATTACH (see CanAttachReadOnly), otherwise they are copied row by
// row from the other connection. Returns the number appended.
int AppendStationBallots(Election& election, OtherStation& other, const QStringList& columns,
                         const MergePlan& plan, bool attach = CanAttachReadOnly());

// The other file attached read-only to a connection as "other" for the time
// of one copy, with its schema distrusted. Throws when the file cannot be
// attached, or is attached but not read-only; it is detached again on every
// path. The file is named by a URI (file:…?mode=ro).
class ReadOnlyAttachment {
 public:
  ReadOnlyAttachment(Database& own, const QString& uri);
  ~ReadOnlyAttachment();
  ReadOnlyAttachment(const ReadOnlyAttachment&) = delete;
  ReadOnlyAttachment& operator=(const ReadOnlyAttachment&) = delete;
  static QString UriOf(const QString& path);

 private:
  void release();
  Database& own_;
  struct sqlite3* h_;
  int trusted_ = 1;
  bool attached_ = false;
};

}  // namespace qm
