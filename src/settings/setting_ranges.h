#pragma once

#include <QStringList>
#include <QtGlobal>

#include "settings/settings.h"

namespace qm {

// The values the settings dialog lets the operator choose. A value read
// from the settings file outside them (edited by hand, or damaged) is taken
// as the nearest value the dialog allows.
struct IntRange {
  int min;
  int max;
};

namespace ranges {
inline constexpr IntRange Seats{0, 999};
inline constexpr IntRange ButtonTop{-10, 110};
inline constexpr IntRange ButtonHeight{16, 120};
inline constexpr IntRange GlyphLayout{0, 1};      // 左, 上
inline constexpr IntRange TransparentMode{0, 2};  // the three transparency modes
inline constexpr IntRange Direction{0, 9};        // the ten gradient directions
}  // namespace ranges

inline int ReadInRange(const Settings& s, const IntKey& key, IntRange range) {
  return qBound(range.min, s.read(key), range.max);
}

// The seat count in force: a stored value below 1 or of letters counts as
// unset (0: the start asks for it), one above the range as its top; a
// missing key is the default.
int ReadSeats(const Settings& s);

// One line per ranged setting whose stored value the program does not take
// as it stands, naming the key, the value and what is used instead.
QStringList SettingsOutOfRange(const Settings& s);

}  // namespace qm
