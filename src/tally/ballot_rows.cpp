#include "tally/ballot_rows.h"

#include <QCryptographicHash>

#include "db/database.h"
#include "db/schema.h"

namespace qm {

QString ColumnList(const QStringList& columns) {
  QStringList quoted;
  for (const QString& c : columns) quoted << QuoteIdent(c);
  return quoted.join(QLatin1Char(','));
}

// The fingerprint covers the column names and, per ballot, every value as
// text with null told apart from empty text, so the same ballots hash alike
// whether read from the other file or from the rows appended here. A value
// is its length plus one in one byte (0 for null), or 255 and four bytes of
// length for a long one, then its bytes: a mark costs two bytes.
void HashColumns(QCryptographicHash& hash, const QStringList& columns) {
  for (const QString& c : columns) {
    hash.addData(c.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
  }
  hash.addData(QByteArrayView("\n", 1));
}

// The bytes of columns first..first+n-1 of the current row.
void RowBytes(std::string& buffer, sqlite3_stmt* st, int first, int n) {
  buffer.clear();
  for (int i = first; i < first + n; ++i) {
    // Null (and an empty blob, which marks never are) gives no text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    if (!text) {
      buffer.push_back('\0');
      continue;
    }
    const auto len = size_t(sqlite3_column_bytes(st, i));
    if (len < 254) {
      buffer.push_back(char(len + 1));
    } else {
      const char head[5] = {char(0xff), char(len & 0xff), char((len >> 8) & 0xff),
                            char((len >> 16) & 0xff), char((len >> 24) & 0xff)};
      buffer.append(head, 5);
    }
    buffer.append(text, len);
  }
}

void BindRowBytes(sqlite3_stmt* st, const std::string& bytes, int first) {
  size_t at = 0;
  for (int param = first; at < bytes.size(); ++param) {
    const auto head = static_cast<unsigned char>(bytes[at++]);
    if (head == 0) {
      sqlite3_bind_null(st, param);
      continue;
    }
    size_t len = head - 1;
    if (head == 0xff) {
      len = 0;
      for (int k = 0; k < 4; ++k)
        len |= size_t(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
      at += 4;
    }
    sqlite3_bind_text(st, param, bytes.data() + at, int(len), SQLITE_STATIC);
    at += len;
  }
}

static void HashRow(QCryptographicHash& hash, std::string& buffer, sqlite3_stmt* st, int n) {
  RowBytes(buffer, st, 0, n);
  hash.addData(QByteArrayView(buffer.data(), qsizetype(buffer.size())));
}

// 128 bits of SHA-256: two different ballots never share one by chance.
QByteArray RowDigest(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                  QCryptographicHash::Sha256)
      .left(16);
}

// Fingerprint of the rows a statement gives; *rows counts them.
QByteArray HashRows(Statement& st, const QStringList& columns, int* rows) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  HashColumns(hash, columns);
  std::string buffer;
  const int n = int(columns.size());
  int count = 0;
  while (st.step()) {
    HashRow(hash, buffer, st.get(), n);
    ++count;
  }
  if (rows) *rows = count;
  return hash.result();
}

void CheckColumns(const QStringList& columns) {
  if (columns.isEmpty()) throw DbError(QStringLiteral("明细表没有可合并的列"));
}

}  // namespace qm
