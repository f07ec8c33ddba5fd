#pragma once

#include <QLatin1Char>
#include <QString>

namespace qm {

// Candidate names written top to bottom are chosen by naming the face with a
// leading "@" (so the settings file stores it, and so the font dialog's 竖排
// box sets it). The names are then drawn in the face without the mark, one
// character a line, and the axis stands at 270°.
inline constexpr QLatin1Char kVerticalFaceMark('@');

inline bool IsVerticalFace(const QString& family) {
  return family.startsWith(kVerticalFaceMark);
}

inline QString VerticalFace(const QString& family) {
  return IsVerticalFace(family) ? family : kVerticalFaceMark + family;
}

// The face a vertical face is drawn in.
inline QString HorizontalTwin(const QString& family) {
  return IsVerticalFace(family) ? family.mid(1) : family;
}

// The angle of the names under the bars for a face.
inline int NameAngleOf(const QString& family) {
  return IsVerticalFace(family) ? 270 : 0;
}

}  // namespace qm
