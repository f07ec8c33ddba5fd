#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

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
  // SHA-256 over the given columns of every ballot in number order: the same
  // ballots give the same fingerprint wherever they are stored.
  QByteArray Fingerprint(const QStringList& columns);

 private:
  QString path_;
  Database db_;
};

// An earlier merge of the same ballots whose rows are still in detail.
struct EarlierMerge {
  QString file;
  QString mergedAt;
  int ballots = 0;
};
std::optional<EarlierMerge> FindEarlierMerge(Election& election, OtherStation& other,
                                             const QStringList& columns);

// Whether the other file can be attached read-only to the election
// connection, so that the engine copies the ballots itself.
bool CanAttachReadOnly();

// Appends every ballot of the other station to detail, copying the given
// columns by name, recounts the candidates and records the merge; all in one
// transaction, so a failure appends nothing. The ballots get new numbers
// above every own ballot. With attach the engine copies them through a
// read-only ATTACH (see CanAttachReadOnly), otherwise they are copied row by
// row from the other connection. Returns the number appended.
int AppendStationBallots(Election& election, OtherStation& other, const QStringList& columns,
                         bool attach = CanAttachReadOnly());

}  // namespace qm
