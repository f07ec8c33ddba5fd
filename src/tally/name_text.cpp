/*
 * Cuts blanks and control characters off both ends of a name; those inside it stay.
 */
#include "tally/name_text.h"

namespace qm {

namespace {

bool IsTrimmed(QChar c) {
  return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
}

}  // namespace

QString TrimName(const QString& typed) {
  qsizetype b = 0;
  qsizetype e = typed.size();
  while (b < e && IsTrimmed(typed.at(b))) ++b;
  while (e > b && IsTrimmed(typed.at(e - 1))) --e;
  // With nothing but blanks, b meets e and the result is empty.
  return typed.mid(b, e - b);
}

}  // namespace qm
