#include "merge/merge.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "db/schema.h"
#include "db/statement.h"
#include "merge/ballot_rows.h"
#include "tally/election.h"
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

QString MergeAgainQuestion(const QString& path, int ballots, const QString& mergedAt) {
  return QStringLiteral(
             "“%1”中的%2张选票已经于%3合并到本站，再次合并会重复计票。\r\n是否仍要再次合并？")
      .arg(QDir::toNativeSeparators(path))
      .arg(ballots)
      .arg(mergedAt);
}

QString MergeGrownText(int earlier, int added) {
  return QStringLiteral("已合并过该计票点的前 %1 张选票，本次导入新增的 %2 张")
      .arg(earlier)
      .arg(added);
}

QString MergeChangedText(const QString& path, const QList<qint64>& numbers) {
  QStringList shown;
  for (qint64 n : numbers.mid(0, 10)) shown << QString::number(n);
  QString list = shown.join(QStringLiteral("、"));
  if (numbers.size() > 10) list += QStringLiteral(" 等");
  return QStringLiteral(
             "“%1”是已经合并过的计票点的文件，但其中编号为 %2 的选票与上次合并的不一致"
             "（在该计票点被修改、删除或插入过）。\r\n为避免重复计票，本次没有合并任何选票，"
             "请与该计票点核对。")
      .arg(QDir::toNativeSeparators(path), list);
}

QString MergeSameStationQuestion(const QString& path, const QString& earlierFile,
                                 const QString& mergedAt, int earlier, int ballots) {
  return QStringLiteral(
             "“%1”的前 %2 张选票与%3合并的“%4”完全相同，它可能是同一计票点后来的文件。\r\n"
             "是同一计票点的文件，选“是”，只导入新增的 %5 张；"
             "是另一个计票点的文件，选“否”，导入全部 %6 张。")
      .arg(QDir::toNativeSeparators(path))
      .arg(earlier)
      .arg(mergedAt, earlierFile)
      .arg(ballots - earlier)
      .arg(ballots);
}

namespace {

const QString kDetail = QStringLiteral("detail");

sqlite3* Handle(Database& db) {
  sqlite3* h = db.rawHandle();
  if (!h) throw DbError(QStringLiteral("数据库连接不可用"));
  return h;
}

QString EngineError(sqlite3* h) {
  return QString::fromUtf8(sqlite3_errmsg(h));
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
  // One read transaction for the whole merge: the rows fingerprinted before
  // asking are the rows copied afterwards.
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

int OtherStation::BallotCount() {
  return int(db_.scalarInt(QStringLiteral("select count(*) from detail")));
}

QByteArray OtherStation::Fingerprint(const QStringList& columns) {
  CheckColumns(columns);
  Statement sel(db_, QStringLiteral("select ") + ColumnList(columns) +
                         QStringLiteral(" from detail order by \"id\""));
  return HashRows(sel, columns, nullptr);
}

QString OtherStation::Identity() {
  return StationIdentity(db_);
}

const std::vector<OtherStation::Row>& OtherStation::Rows(const QStringList& columns) {
  CheckColumns(columns);
  if (rowColumns_ == columns) return rows_;
  rows_.clear();
  rowColumns_.clear();
  Statement sel(db_, QStringLiteral("select \"id\",") + ColumnList(columns) +
                         QStringLiteral(" from detail order by \"id\""));
  // Only the values after the number make the digest.
  std::string buffer;
  const int n = int(columns.size());
  while (sel.step()) {
    RowBytes(buffer, sel.get(), 1, n);
    rows_.push_back({sqlite3_column_int64(sel.get(), 0), RowDigest(buffer)});
  }
  rowColumns_ = columns;
  return rows_;
}

bool CanAttachReadOnly() {
  // Only a library that reads file: URIs on every connection honours the
  // read-only mode given in an ATTACH; the election connection was not
  // opened with a URI of its own.
  if (!sqlite3_compileoption_used("USE_URI")) return false;
  // Were the URI ever taken literally, it would name a path inside a folder
  // called "file:" in the working folder; without one nothing is created.
  return !QFileInfo::exists(QDir::current().filePath(QStringLiteral("file:")));
}

ReadOnlyAttachment::ReadOnlyAttachment(Database& own, const QString& uri)
    : own_(own), h_(Handle(own)) {
  sqlite3_db_config(h_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted_);
  sqlite3_db_config(h_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  try {
    own_.exec(QStringLiteral("ATTACH ? AS other"), {uri});
    attached_ = true;
    if (sqlite3_db_readonly(h_, "other") != 1)
      throw DbError(QStringLiteral("无法以只读方式打开数据库文件"));
  } catch (...) {
    // No destructor runs for a constructor that throws: a file left attached
    // would make every later merge fail.
    release();
    throw;
  }
}

ReadOnlyAttachment::~ReadOnlyAttachment() {
  release();
}

void ReadOnlyAttachment::release() {
  if (attached_) sqlite3_exec(h_, "DETACH other", nullptr, nullptr, nullptr);
  attached_ = false;
  sqlite3_db_config(h_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, trusted_, nullptr);
}

QString ReadOnlyAttachment::UriOf(const QString& path) {
  return QStringLiteral("file:") +
         QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
         QStringLiteral("?mode=ro");
}

namespace {

// Copies inside the engine: the ballots of other.detail in number order,
// after the first skip of them. Returns the number copied and the number the
// first one received.
std::pair<int, qint64> CopyAttached(Database& own, const QString& list, int skip) {
  sqlite3* h = Handle(own);
  own.exec(QStringLiteral("insert into main.detail(") + list + QStringLiteral(") select ") + list +
               QStringLiteral(" from other.detail order by \"id\" limit -1 offset ?"),
           {skip});
  const int copied = sqlite3_changes(h);
  return {copied, copied > 0 ? sqlite3_last_insert_rowid(h) - copied + 1 : 0};
}

// Copies row by row from the other connection, for a library that does not
// read URIs in an ATTACH.
std::pair<int, qint64> CopyRows(Database& own, OtherStation& other, const QString& list, int n,
                                int skip) {
  sqlite3* h = Handle(own);
  Statement sel(other.db(), QStringLiteral("select ") + list +
                                QStringLiteral(" from detail order by \"id\" limit -1 offset ?"));
  sqlite3_bind_int(sel.get(), 1, skip);
  QStringList marks;
  for (int i = 0; i < n; ++i) marks << QStringLiteral("?");
  Statement ins(own, QStringLiteral("insert into detail(") + list + QStringLiteral(") values(") +
                         marks.join(QLatin1Char(',')) + QLatin1Char(')'));
  int copied = 0;
  qint64 firstId = 0;
  while (sel.step()) {
    for (int i = 0; i < n; ++i)
      sqlite3_bind_value(ins.get(), i + 1, sqlite3_column_value(sel.get(), i));
    if (sqlite3_step(ins.get()) != SQLITE_DONE) throw DbError(EngineError(h));
    sqlite3_reset(ins.get());
    if (copied == 0) firstId = sqlite3_last_insert_rowid(h);
    ++copied;
  }
  return {copied, firstId};
}

// Checks the appended ballots against the ones read from the other file and
// gives their fingerprint: what was copied is what was remembered.
QByteArray CheckAppended(Database& own, const QStringList& columns, qint64 firstId,
                         const std::vector<OtherStation::Row>& rows, size_t skip) {
  Statement sel(own, QStringLiteral("select ") + ColumnList(columns) +
                         QStringLiteral(" from detail where id >= ? order by id"));
  sqlite3_bind_int64(sel.get(), 1, firstId);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  HashColumns(hash, columns);
  std::string buffer;
  size_t i = skip;
  while (sel.step()) {
    RowBytes(buffer, sel.get(), 0, int(columns.size()));
    hash.addData(QByteArrayView(buffer.data(), qsizetype(buffer.size())));
    if (i >= rows.size() || RowDigest(buffer) != rows[i].digest) {
      throw DbError(QStringLiteral("合并期间文件中的选票发生了变化"));
    }
    ++i;
  }
  if (i != rows.size()) throw DbError(QStringLiteral("合并期间文件中的选票发生了变化"));
  return hash.result();
}

void RememberMerge(Database& own, const OtherStation& other, const MergePlan& plan,
                   const QByteArray& fingerprint, int appended, qint64 firstId,
                   const std::vector<OtherStation::Row>& rows, size_t skip) {
  own.exec(QStringLiteral(
      "create table if not exists merge_log(fingerprint text, file text, ballots integer, "
      "merged_at text, first_id integer)"));
  own.exec(QStringLiteral(
      "create table if not exists merge_rows(log integer, station text, number integer, "
      "digest blob)"));
  own.exec(QStringLiteral("insert into merge_log(fingerprint,file,ballots,merged_at,first_id) "
                          "values(?,?,?,?,?)"),
           {QString::fromLatin1(fingerprint.toHex()),
            QDir::toNativeSeparators(QFileInfo(other.path()).absoluteFilePath()), appended,
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), firstId});
  sqlite3* h = Handle(own);
  const qint64 log = sqlite3_last_insert_rowid(h);
  Statement ins(
      own, QStringLiteral("insert into merge_rows(log,station,number,digest) values(?,?,?,?)"));
  const QByteArray station = plan.station.toUtf8();
  for (size_t i = skip; i < rows.size(); ++i) {
    sqlite3_bind_int64(ins.get(), 1, log);
    sqlite3_bind_text(ins.get(), 2, station.constData(), int(station.size()), SQLITE_STATIC);
    sqlite3_bind_int64(ins.get(), 3, rows[i].number);
    sqlite3_bind_blob(ins.get(), 4, rows[i].digest.constData(), int(rows[i].digest.size()),
                      SQLITE_STATIC);
    if (sqlite3_step(ins.get()) != SQLITE_DONE) throw DbError(EngineError(h));
    sqlite3_reset(ins.get());
  }
}

}  // namespace

int AppendStationBallots(Election& election, OtherStation& other, const QStringList& columns,
                         const MergePlan& plan, bool attach) {
  CheckColumns(columns);
  if (plan.kind == MergePlan::Kind::Changed)
    throw DbError(QStringLiteral("选票与上次合并的不一致"));
  Database& own = election.db();
  const QString list = ColumnList(columns);
  // The other file is held in one read snapshot: the ballots planned with
  // are the ballots copied.
  const std::vector<OtherStation::Row>& rows = other.Rows(columns);
  const int skip = plan.kind == MergePlan::Kind::Grown ? plan.earlier : 0;
  if (plan.ballots != int(rows.size()) || skip > int(rows.size()))
    throw DbError(QStringLiteral("合并计划与文件不符"));
  const int expected = int(rows.size()) - skip;
  std::unique_ptr<ReadOnlyAttachment> attachment;
  int appended = 0;
  try {
    if (attach)
      attachment =
          std::make_unique<ReadOnlyAttachment>(own, ReadOnlyAttachment::UriOf(other.path()));
    Transaction tx(own);
    const auto [copied, firstId] = attach ? CopyAttached(own, list, skip)
                                          : CopyRows(own, other, list, int(columns.size()), skip);
    if (copied != expected) {
      throw DbError(QStringLiteral("复制的选票数（%1）与文件中的选票数（%2）不一致")
                        .arg(copied)
                        .arg(expected));
    }
    appended = copied;
    election.RecountCandidates();
    if (appended > 0) {
      const QByteArray fingerprint = CheckAppended(own, columns, firstId, rows, size_t(skip));
      RememberMerge(own, other, plan, fingerprint, appended, firstId, rows, size_t(skip));
    }
    tx.commit();
  } catch (...) {
    election.InvalidateTally();
    throw;
  }
  election.InvalidateTally();
  return appended;
}

}  // namespace qm
