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
#include "merge/ballot_rows.h"
#include "tally/station_identity.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace qm {

QString MergeSucceededText(int ballots) {
  return QStringLiteral("已成功导入选票") + QString::number(ballots) + QStringLiteral("张!");
}

QString MergeOwnFileText(const QString& path) {
  return QStringLiteral(
             "“%1”是本站自己的数据库文件，不能合并到本站。请选择其他计票站的数据库文件。")
      .arg(QDir::toNativeSeparators(path));
}

QString MergeChangesText(int added, int withdrawn, int changed) {
  return QStringLiteral("新增 %1 张，撤回 %2 张，改动 %3 张")
      .arg(added)
      .arg(withdrawn)
      .arg(changed);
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

StationIdentity OtherStation::identity() {
  return ReadStationIdentity(db_);
}

const std::vector<OtherStation::Ballot>& OtherStation::ballots(const QStringList& columns) {
  CheckColumns(columns);
  if (ballotColumns_ == columns) return ballots_;
  ballots_.clear();
  ballotColumns_.clear();
  try {
    // Where the file's merged ballots came from; a ballot without a source
    // of the file's current run is its own.
    QHash<qint64, std::pair<QString, qint64>> sources;
    const QString run = identity().run;
    if (!run.isEmpty() &&
        db_.scalarInt(
            QStringLiteral("select count(*) from sqlite_master where type='table' and name=?"),
            {kBallotSourceTable}) > 0) {
      Statement src(db_, QStringLiteral("select id,station,number from ballot_source where run=?"));
      const QByteArray r = run.toUtf8();
      sqlite3_bind_text(src.get(), 1, r.constData(), int(r.size()), SQLITE_STATIC);
      while (src.step()) {
        const auto* station = reinterpret_cast<const char*>(sqlite3_column_text(src.get(), 1));
        if (!station || !*station) continue;
        sources.insert(sqlite3_column_int64(src.get(), 0),
                       {QString::fromUtf8(station), sqlite3_column_int64(src.get(), 2)});
      }
    }
    Statement sel(db_, QStringLiteral("select \"id\",") + ColumnList(columns) +
                           QStringLiteral(" from detail order by \"id\""));
    const int n = int(columns.size());
    while (sel.step()) {
      Ballot b;
      b.number = sqlite3_column_int64(sel.get(), 0);
      RowBytes(b.values, sel.get(), 1, n);
      b.digest = RowDigest(b.values);
      if (const auto it = sources.constFind(b.number); it != sources.constEnd()) {
        b.station = it->first;
        b.stationNumber = it->second;
      } else {
        b.stationNumber = b.number;
      }
      ballots_.push_back(std::move(b));
    }
  } catch (const DbError& e) {
    ballots_.clear();
    throw ReadError(path_, e);
  }
  ballotColumns_ = columns;
  return ballots_;
}

}  // namespace qm
