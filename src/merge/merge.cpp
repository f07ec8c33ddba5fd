#include "merge/merge.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <string>
#include <utility>

#include "db/schema.h"
#include "db/statement.h"
#include "tally/ballot_rows.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace qm {

QString MergeSucceededText(int ballots) {
  return QStringLiteral("已成功导入选票") + QString::number(ballots) + QStringLiteral("张!");
}

namespace {

const QString kDetail = QStringLiteral("detail");

sqlite3* Handle(Database& db) {
  sqlite3* h = db.rawHandle();
  if (!h) throw DbError(QStringLiteral("数据库连接不可用"));
  return h;
}

// Another station's file may come from anywhere: its schema gets no trust
// and no statement of this connection can change it.
void Harden(Database& db) {
  sqlite3* h = Handle(db);
  sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
}

// The engine's message, with the file named and a rollback journal left
// beside it explained: such a file was copied in the middle of a write and
// only the program at its own station can complete it.
DbError ReadError(const QString& path, const DbError& e) {
  const QString name = QDir::toNativeSeparators(path);
  if (QFileInfo(path + QStringLiteral("-journal")).size() > 0) {
    return DbError(
        QStringLiteral("数据库文件“%1”上次写入时没有正常结束（旁边留有日志文件“%1-journal”）。"
                       "请先在原计票站用本程序打开它一次，再重新复制过来合并。")
            .arg(name));
  }
  return DbError(QStringLiteral("无法读取数据库文件“%1”：%2").arg(name, e.message()));
}

// A file in write-ahead-log mode (format bytes 18 and 19) cannot be read
// without the engine making -wal and -shm files beside it, and this program
// leaves its own files in rollback-journal mode; such a file is refused.
bool IsWalFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = f.read(20);
  return head.size() == 20 && (head.at(18) == 2 || head.at(19) == 2);
}

Database OpenReadOnly(const QString& path) {
  const QString problem = CheckDatabaseSignature(path);
  if (!problem.isEmpty()) throw DbError(problem);
  if (IsWalFile(path)) {
    throw DbError(QStringLiteral("数据库文件“%1”处于预写日志模式，无法只读打开。"
                                 "请先在原计票站用本程序打开它一次，再重新复制过来合并。")
                      .arg(QDir::toNativeSeparators(path)));
  }
  try {
    Database db = Database::open(path, Database::Mode::ReadOnly);
    Harden(db);
    return db;
  } catch (const DbError& e) {
    throw ReadError(path, e);
  }
}

// The ballot table must be a real table named exactly detail; the engine's
// own name lookup would also accept "Detail" or a view.
bool HasDetailTable(Database& db) {
  return db.scalarInt(
             QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"),
             {kDetail}) > 0;
}

QStringList DetailColumnsOf(Database& db) {
  if (!HasDetailTable(db)) return {};
  return db.columns(kDetail);
}

}  // namespace

QStringList ReadDetailColumns(const QString& path) {
  Database db = OpenReadOnly(path);
  try {
    return DetailColumnsOf(db);
  } catch (const DbError& e) {
    throw ReadError(path, e);
  }
}

DetailColumnsMatch MatchDetailColumns(const QString& ownPath, const QString& otherPath) {
  DetailColumnsMatch m;
  m.own = ReadDetailColumns(ownPath);
  const QStringList other = ReadDetailColumns(otherPath);
  m.ownColumns = m.own.join(QLatin1Char(','));
  m.same = m.own == other;
  return m;
}

DetailColumnsCheck CompareDetailColumns(const QString& path, const QStringList& expected,
                                        QString* problem) noexcept {
  try {
    return ReadDetailColumns(path) == expected ? DetailColumnsCheck::Same
                                               : DetailColumnsCheck::Different;
  } catch (const DbError& e) {
    if (problem) *problem = e.message();
  } catch (const std::exception& e) {
    if (problem) *problem = QString::fromLocal8Bit(e.what());
  } catch (...) {
    if (problem) problem->clear();
  }
  return DetailColumnsCheck::Unreadable;
}

bool IsSameFile(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  if (!fa.exists() || !fb.exists()) return false;
#ifdef Q_OS_WIN
  const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
  const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
  const QString ca = fa.canonicalFilePath();
  if (!ca.isEmpty() && ca.compare(fb.canonicalFilePath(), cs) == 0) return true;
#ifdef Q_OS_UNIX
  // A hard link is the same file under a second name.
  struct stat sa {
  }, sb{};
  if (::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
      ::stat(QFile::encodeName(b).constData(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
#endif
  return false;
}

OtherStation::OtherStation(const QString& path) : path_(path), db_(OpenReadOnly(path)) {
  // One read transaction for the whole merge: the rows read before asking
  // are the rows merged afterwards.
  QString check;
  try {
    db_.exec(QStringLiteral("BEGIN"));
    check = db_.scalarText(QStringLiteral("PRAGMA quick_check(1)"));
  } catch (const DbError& e) {
    throw ReadError(path, e);
  }
  if (check != QStringLiteral("ok")) {
    throw DbError(
        QStringLiteral("数据库文件“%1”已损坏：%2").arg(QDir::toNativeSeparators(path), check));
  }
}

OtherStation::~OtherStation() {
  if (sqlite3* h = db_.rawHandle()) {
    if (!sqlite3_get_autocommit(h)) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

int OtherStation::ballotCount() {
  return int(db_.scalarInt(QStringLiteral("select count(*) from detail")));
}

bool OtherStation::hasIdentity() {
  return HasStationIdentity(db_);
}

QString OtherStation::stationKey() {
  try {
    if (db_.tableExists(kBallotStationTable)) {
      const QString key =
          db_.scalarText(QStringLiteral("select origin from ballot_station limit 1"));
      if (!key.isEmpty()) return key;
    }
  } catch (const DbError&) {
  }
  return {};
}

const std::vector<TravellingBallot>& OtherStation::ballots(const QStringList& columns) {
  CheckColumns(columns);
  if (ballotColumns_ == columns) return ballots_;
  ballots_.clear();
  identities_.clear();
  ballotColumns_.clear();
  try {
    identities_ = ReadBallotIdentities(db_, columns);
    ballots_ = ReadTravellingBallots(db_, columns);
    if (ballots_.size() != identities_.size())
      throw DbError(QStringLiteral("明细表在读取时发生了变化"));
  } catch (const DbError& e) {
    ballots_.clear();
    identities_.clear();
    throw ReadError(path_, e);
  }
  ballotColumns_ = columns;
  return ballots_;
}

std::vector<BallotWithdrawal> OtherStation::withdrawals() {
  try {
    std::vector<BallotWithdrawal> out;
    // Only records of the form this program writes travel on.
    for (BallotWithdrawal& w : ReadWithdrawals(db_))
      if (IsBallotUid(w.uid)) out.push_back(std::move(w));
    return out;
  } catch (const DbError& e) {
    throw ReadError(path_, e);
  }
}

QString IncompatibleText(const QStringList& own, const QStringList& other) {
  // Both without a ballot table: nothing to refuse, and the merge itself
  // fails ("导入时发生错误！").
  if (own == other) return {};
  const auto isElection = [](const QStringList& c) {
    return c.size() >= 2 && c.at(0) == QStringLiteral("id") && c.at(1) == QStringLiteral("票类型");
  };
  QString text = kMergeIncompatible;
  if (!isElection(other)) return text + QStringLiteral("\r\n") + kNotAnElectionFile;
  if (!isElection(own))
    return text + QStringLiteral("\r\n本站还没有开始过唱票，没有可以合并进去的明细表。");
  const QStringList mine = own.mid(2), theirs = other.mid(2);
  QStringList onlyHere, onlyThere;
  for (const QString& c : mine)
    if (!theirs.contains(c)) onlyHere << c;
  for (const QString& c : theirs)
    if (!mine.contains(c)) onlyThere << c;
  if (onlyHere.isEmpty() && onlyThere.isEmpty()) {
    return text + QStringLiteral("\r\n两边的候选人相同，但顺序不同。本站：%1\r\n对方：%2")
                      .arg(mine.join(QStringLiteral("、")), theirs.join(QStringLiteral("、")));
  }
  if (!onlyHere.isEmpty())
    text += QStringLiteral("\r\n本站有而对方没有的候选人：") + onlyHere.join(QStringLiteral("、"));
  if (!onlyThere.isEmpty())
    text += QStringLiteral("\r\n对方有而本站没有的候选人：") + onlyThere.join(QStringLiteral("、"));
  return text;
}

}  // namespace qm
