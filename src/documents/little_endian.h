#pragma once

#include <QByteArray>
#include <QtEndian>

// Appending and patching little-endian integers in a byte buffer, as the
// binary Office formats store them.
namespace qm::le {

inline void Put8(QByteArray& b, quint8 v) {
  b.append(char(v));
}

inline void Put16(QByteArray& b, quint16 v) {
  char c[2];
  qToLittleEndian(v, c);
  b.append(c, 2);
}

inline void Put32(QByteArray& b, quint32 v) {
  char c[4];
  qToLittleEndian(v, c);
  b.append(c, 4);
}

inline void Set16(QByteArray& b, qsizetype at, quint16 v) {
  qToLittleEndian(v, b.data() + at);
}
inline void Set32(QByteArray& b, qsizetype at, quint32 v) {
  qToLittleEndian(v, b.data() + at);
}

// Lengthens the buffer by n bytes and returns where they start, for records
// of fixed size written many times over.
inline char* Grow(QByteArray& b, qsizetype n) {
  const qsizetype at = b.size();
  b.resize(at + n);
  return b.data() + at;
}

}  // namespace qm::le
