#include "db/database.h"

#include <sqlite3.h>
#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

namespace qm {

namespace {

// Qt's connection registry is keyed by name, and adding a name twice replaces the earlier
// connection. Relaxed ordering is enough because only the uniqueness of the number matters.
QAtomicInteger<quint64> g_connectionCounter;

QString NextConnectionName() {
  return QStringLiteral("qm-connection-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
}

// A native code that is not a number becomes -1, which makes ExplainDbError fall back to searching
// the text.
QString ErrorText(const QSqlError& e) {
  QString t = e.databaseText();
  if (t.isEmpty()) t = e.text();
  bool ok = false;
  const int code = e.nativeErrorCode().toInt(&ok);
  return ExplainDbError(ok ? code : -1, t);
}

void BindAll(QSqlQuery& q, const QVariantList& binds) {
  for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds.at(i));
}

}  // namespace

QString ExplainDbError(int code, const QString& engineText) {
  if (code < 0) {
    // Only the text is known: the engine's standard messages name the code.
    static const std::pair<const char*, int> kTexts[] = {
        {"database or disk is full", SQLITE_FULL},
        {"readonly database", SQLITE_READONLY},
        {"database disk image is malformed", SQLITE_CORRUPT},
        {"file is not a database", SQLITE_NOTADB},
        {"disk I/O error", SQLITE_IOERR},
        {"unable to open database file", SQLITE_CANTOPEN},
        {"database is locked", SQLITE_BUSY},
        {"database table is locked", SQLITE_LOCKED},
        {"out of memory", SQLITE_NOMEM},
    };
    for (const auto& [text, c] : kTexts) {
      if (engineText.contains(QLatin1String(text), Qt::CaseInsensitive)) code = c;
    }
  }
  QString why;
  // Extended result codes keep the primary code in the low byte: SQLITE_IOERR_WRITE is 778, and
  // 778 & 0xFF is 10, SQLITE_IOERR. A negative code must skip the mask, or it would turn into a
  // positive number.
  switch (code < 0 ? -1 : code & 0xFF) {
    case SQLITE_FULL:
      why = QStringLiteral("磁盘已满，修改没有保存。");
      break;
    case SQLITE_READONLY:
      why = QStringLiteral("数据库文件只读，修改没有保存。");
      break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      why = QStringLiteral("没有访问数据库文件的权限。");
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      why = QStringLiteral("数据库文件已损坏。");
      break;
    case SQLITE_IOERR:
      why = QStringLiteral("磁盘读写错误，修改没有保存。");
      break;
    case SQLITE_CANTOPEN:
      why = QStringLiteral("无法打开数据库文件。");
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      why = QStringLiteral("数据库文件正被其他程序使用。");
      break;
    case SQLITE_NOMEM:
      why = QStringLiteral("内存不足。");
      break;
    default:
      break;
  }
  // Text from ErrorText() is explained again in the DbError constructor; the prefix test keeps the
  // explanation from appearing twice.
  if (why.isEmpty() || engineText.startsWith(why)) return engineText;
  return why + QLatin1Char('\n') + engineText;
}

DbError::DbError(const QString& message)
    : std::runtime_error(ExplainDbError(-1, message).toStdString()),
      message_(ExplainDbError(-1, message)) {}

Database::~Database() {
  close();
}

// The members start with their defaults, so the close() inside the assignment finds an empty name
// and returns at once.
Database::Database(Database&& other) noexcept {
  *this = std::move(other);
}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    connectionName_ = std::move(other.connectionName_);
    path_ = std::move(other.path_);
    db_ = std::move(other.db_);
    inTransaction_ = other.inTransaction_;
    // An empty name turns the source's later close() into a no-op; otherwise its destructor would
    // remove the connection now owned here.
    other.connectionName_.clear();
    other.db_ = QSqlDatabase();
    other.inTransaction_ = false;
  }
  return *this;
}

namespace {
QString& DefaultVfs() {
  static QString v;
  return v;
}
}  // namespace

void Database::setDefaultVfs(const QString& vfs) {
  DefaultVfs() = vfs;
}

Database Database::open(const QString& path, Mode mode, const QString& vfsName) {
  const QString vfs = vfsName.isEmpty() ? DefaultVfs() : vfsName;
  // SQLite would create a missing file on a writable open, so existence is checked first. A folder
  // is refused too.
  if (!QFileInfo(path).isFile()) {
    throw DbError(QStringLiteral("数据库文件不存在：%1").arg(path));
  }
  Database d;
  d.connectionName_ = NextConnectionName();
  d.path_ = path;
  d.db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d.connectionName_);
  QString target = path;
  QStringList opts;
  if (mode == Mode::ReadOnly || !vfs.isEmpty()) {
    // A URI carries the read-only mode and the file-system layer; the path
    // is percent-encoded so that no character of it is read as URI syntax.
    QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(
                                                QFileInfo(path).absoluteFilePath(), "/"));
    QStringList params;
    if (mode == Mode::ReadOnly) params << QStringLiteral("mode=ro");
    if (!vfs.isEmpty()) params << QStringLiteral("vfs=") + vfs;
    // At least one parameter exists in this branch. Read-only "/data/a?b.db" with the layer
    // qm-fault becomes "file:/data/a%3Fb.db?mode=ro&vfs=qm-fault".
    uri += QLatin1Char('?') + params.join(QLatin1Char('&'));
    target = uri;
    opts << QStringLiteral("QSQLITE_OPEN_URI");
  }
  if (mode == Mode::ReadOnly) opts << QStringLiteral("QSQLITE_OPEN_READONLY");
  // A statement that meets another connection's lock retries for up to 5000 ms before it reports
  // busy.
  opts << QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
  d.db_.setDatabaseName(target);
  d.db_.setConnectOptions(opts.join(QLatin1Char(';')));
  if (!d.db_.open()) {
    // The error is read before close(), which replaces db_ and would lose it.
    QString msg = ErrorText(d.db_.lastError());
    d.close();
    throw DbError(msg);
  }
  if (mode == Mode::ReadWrite) {
    d.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    d.exec(QStringLiteral("PRAGMA synchronous=FULL"));
  }
  return d;
}

// Unlike open(), this accepts a missing file and ignores the layer set by setDefaultVfs().
Database Database::create(const QString& path) {
  Database d;
  d.connectionName_ = NextConnectionName();
  d.path_ = path;
  d.db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d.connectionName_);
  d.db_.setDatabaseName(path);
  if (!d.db_.open()) {
    QString msg = ErrorText(d.db_.lastError());
    d.close();
    throw DbError(msg);
  }
  d.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
  d.exec(QStringLiteral("PRAGMA synchronous=FULL"));
  return d;
}

bool Database::isOpen() const {
  return db_.isValid() && db_.isOpen();
}

// The order matters: roll back while the connection is open, drop db_, then remove the name,
// because Qt expects no handle or query to use a connection being removed. The empty name marks
// the object closed, so repeated calls do nothing.
void Database::close() {
  if (connectionName_.isEmpty()) return;
  if (db_.isValid()) {
    if (inTransaction_) db_.rollback();
    db_.close();
  }
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(connectionName_);
  connectionName_.clear();
  inTransaction_ = false;
}

void Database::exec(const QString& sql, const QVariantList& binds) {
  QSqlQuery q(db_);
  if (!q.prepare(sql)) throw DbError(ErrorText(q.lastError()));
  BindAll(q, binds);
  if (!q.exec()) throw DbError(ErrorText(q.lastError()));
}

QSqlQuery Database::query(const QString& sql, const QVariantList& binds) {
  QSqlQuery q(db_);
  // Rows are not cached, so callers can only step forward with next(). This has to be set before
  // the query runs.
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw DbError(ErrorText(q.lastError()));
  BindAll(q, binds);
  if (!q.exec()) throw DbError(ErrorText(q.lastError()));
  return q;
}

// No row, a NULL and an empty string all give empty text; a caller that must tell them apart needs
// query().
QString Database::scalarText(const QString& sql, const QVariantList& binds) {
  QSqlQuery q = query(sql, binds);
  if (!q.next()) return QString();
  const QVariant v = q.value(0);
  return v.isNull() ? QString() : v.toString();
}

qint64 Database::scalarInt(const QString& sql, const QVariantList& binds) {
  QSqlQuery q = query(sql, binds);
  if (!q.next()) return 0;
  const QVariant v = q.value(0);
  return v.isNull() ? 0 : v.toLongLong();
}

// The underscore is a LIKE wildcard, hence the escape: "sqlite_sequence" is left out while a table
// named "sqliteXdata" stays.
QStringList Database::tables() {
  QStringList out;
  QSqlQuery q =
      query(QStringLiteral("select name from sqlite_master where type in ('table','view') and name "
                           "not like 'sqlite\\_%' "
                           "escape '\\' order by rowid"));
  while (q.next()) out << q.value(0).toString();
  return out;
}

QStringList Database::columns(const QString& table) {
  QStringList out;
  QSqlQuery q =
      query(QStringLiteral("select name from pragma_table_info(?) order by cid"), {table});
  while (q.next()) out << q.value(0).toString();
  return out;
}

// Views count as well, and names starting with "sqlite_" are not found, since the search runs over
// tables().
bool Database::tableExists(const QString& name) {
  // Exact, case-sensitive comparison (the engine's own lookup ignores case).
  return tables().contains(name, Qt::CaseSensitive);
}

void Database::begin() {
  if (inTransaction_) throw DbError(QStringLiteral("事务已经开始"));
  // IMMEDIATE takes the write lock now, so a competing writer is met here and not halfway through
  // the changes. If this throws, the flag stays false.
  exec(QStringLiteral("BEGIN IMMEDIATE"));
  inTransaction_ = true;
}

void Database::commit() {
  if (!inTransaction_) return;
  // Autocommit is on only outside a transaction, so finding it on while the flag is set means the
  // engine ended the transaction. A null handle skips this test.
  if (sqlite3* h = rawHandle(); h && sqlite3_get_autocommit(h)) {
    // The engine already rolled the transaction back by itself (a full
    // disk, an I/O error): nothing of it is stored.
    inTransaction_ = false;
    throw DbError(QStringLiteral("数据库已撤销这次修改（磁盘已满或读写错误），修改没有保存。"));
  }
  QSqlQuery q(db_);
  if (!q.exec(QStringLiteral("COMMIT"))) {
    const QString msg = ErrorText(q.lastError());
    // A failed COMMIT may leave the transaction open; end it so that nothing
    // half-done can be committed later.
    QSqlQuery rb(db_);
    rb.exec(QStringLiteral("ROLLBACK"));
    inTransaction_ = false;
    throw DbError(msg);
  }
  inTransaction_ = false;
}

// Failure of the statement is ignored because the engine may have rolled back already, and
// ~Transaction relies on this not throwing a DbError.
void Database::rollback() {
  if (!inTransaction_) return;
  inTransaction_ = false;
  QSqlQuery q(db_);
  q.exec(QStringLiteral("ROLLBACK"));
}

sqlite3* Database::rawHandle() {
  const QVariant v = db_.driver()->handle();
  if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) {
    // The variant stores the pointer itself, so data() is the address of that pointer and needs
    // one dereference.
    return *static_cast<sqlite3* const*>(v.data());
  }
  return nullptr;
}

Transaction::Transaction(Database& db) : db_(db) {
  // If begin() throws because a transaction is already running, this object's destructor never
  // runs, so the outer transaction is left untouched.
  db_.begin();
}

Transaction::~Transaction() {
  if (!done_) db_.rollback();
}

void Transaction::commit() {
  // Set before the call because Database::commit() ends the transaction itself even when it
  // throws.
  done_ = true;
  db_.commit();
}

// For example, a"b becomes "a""b".
QString QuoteIdent(const QString& name) {
  QString s = name;
  s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + s + QLatin1Char('"');
}

}  // namespace qm
