#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

struct sqlite3;

namespace qm {

// The one error type of the database layer; carries the engine's own message,
// after a Chinese explanation when it names a fault (see ExplainDbError).
class DbError : public std::runtime_error {
 public:
  explicit DbError(const QString& message);
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The engine's message with a Chinese explanation in front of it when the
// result code names a fault the operator can act on (磁盘已满, 文件只读,
// 数据库文件已损坏 …); other messages are returned as they are. A negative
// code: the fault is recognised by the engine's standard wording.
QString ExplainDbError(int sqliteCode, const QString& engineText);

// One connection to an SQLite file. The election database is opened with a
// rollback journal and synchronous=FULL: after every commit the file alone is
// complete, because operators copy it to other stations.
class Database {
 public:
  enum class Mode { ReadWrite, ReadOnly };

  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;

  // Opens an existing file (never creates one). Throws DbError.
  static Database open(const QString& path, Mode mode = Mode::ReadWrite,
                       const QString& vfs = QString());
  // Creates or opens a file for writing (used to make a new empty database).
  static Database create(const QString& path);

  bool isOpen() const;
  void close();
  QString path() const { return path_; }

  // Executes one statement; values bind to its ? placeholders in order.
  void exec(const QString& sql, const QVariantList& binds = {});
  // Runs a statement and returns the positioned-before-first query.
  QSqlQuery query(const QString& sql, const QVariantList& binds = {});
  // First column of the first row: an aggregate over no rows (NULL) reads as
  // empty text or 0.
  QString scalarText(const QString& sql, const QVariantList& binds = {});
  qint64 scalarInt(const QString& sql, const QVariantList& binds = {});

  // User tables and views, no system tables.
  QStringList tables();
  // Column names of a table in table order; empty when the table is missing.
  QStringList columns(const QString& table);
  bool tableExists(const QString& name);

  void begin();
  void commit();
  void rollback();
  bool inTransaction() const { return inTransaction_; }

  QSqlDatabase& handle() { return db_; }
  // The SQLite file-system layer used when open() names none (tests inject
  // failing disks through it). Empty: the default layer.
  static void setDefaultVfs(const QString& vfs);
  sqlite3* rawHandle();

 private:
  QString connectionName_;
  QString path_;
  QSqlDatabase db_;
  bool inTransaction_ = false;
};

// Rolls back on scope exit unless committed.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

// A name written as an SQL identifier: in double quotes, inner quotes doubled.
QString QuoteIdent(const QString& name);

}  // namespace qm
