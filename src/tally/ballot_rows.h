#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <string>

#include "db/statement.h"

namespace qm {

// How ballot rows are read and compared (the merge, the ballots' identity):
// the same ballots give the same bytes whether read from another station's
// file or from the rows appended here.

// The quoted column names, comma-separated, for a statement.
QString ColumnList(const QStringList& columns);
// Starts a fingerprint with the column names.
void HashColumns(QCryptographicHash& hash, const QStringList& columns);
// The bytes of columns first..first+n-1 of the statement's current row.
void RowBytes(std::string& buffer, sqlite3_stmt* st, int first, int n);
// Binds the values of RowBytes to the parameters first, first+1, ... of a
// statement; the bytes must outlive its next step.
void BindRowBytes(sqlite3_stmt* st, const std::string& bytes, int first);
// 128 bits of SHA-256 of one row's bytes.
QByteArray RowDigest(const std::string& bytes);
// Fingerprint of the column names and the rows a statement gives; *rows
// counts them.
QByteArray HashRows(Statement& st, const QStringList& columns, int* rows);
// A ballot table without columns to merge is refused.
void CheckColumns(const QStringList& columns);

}  // namespace qm
