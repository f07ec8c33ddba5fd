#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>

namespace qm {

// Shared by the chart's layout, layers and texts.
inline constexpr int kHeaderTop = 4;
inline constexpr int kHeaderGap = 2;
// Edges of the count boxes, their arrows and colour squares.
inline constexpr QRgb kMarkEdge = 0x303030;

// One entry per upright character of a name written top to bottom.
QStringList UprightCharacters(const QString& s);

}  // namespace qm
