#pragma once

#include <sqlite3.h>

#include <QString>

#include "db/database.h"

namespace qm {

// A prepared statement of the engine's own interface, finalized on scope
// exit: for reading many rows without the query layer's cost per value.
class Statement {
 public:
  // Throws DbError with the engine's message.
  Statement(Database& db, const QString& sql) : h_(db.rawHandle()) {
    if (!h_) throw DbError(QStringLiteral("数据库连接不可用"));
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(h_, text.constData(), int(text.size()), &st_, nullptr) != SQLITE_OK) {
      const QString msg = QString::fromUtf8(sqlite3_errmsg(h_));
      sqlite3_finalize(st_);
      st_ = nullptr;
      throw DbError(msg);
    }
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return st_; }
  // True for a row, false when done; throws DbError on an error.
  bool step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DbError(QString::fromUtf8(sqlite3_errmsg(h_)));
  }

 private:
  sqlite3* h_;
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace qm
