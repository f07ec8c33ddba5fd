#include "display/scoreboard.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {
constexpr double kLineFactor = 1.3;  // row height over type size
constexpr double kFieldGap = 0.6;    // between fields, in type sizes
constexpr double kColumnGap = 1.2;   // between columns
}  // namespace

QRect ScoreboardLayout::row(int i) const {
  if (rows <= 0) return {};
  const int c = i / rows, r = i % rows;
  return QRect(area.left() + c * columnWidth, area.top() + (r + 1) * rowHeight,
               columnWidth - int(std::lround(kColumnGap * pixelSize / 2)), rowHeight);
}

QRect ScoreboardLayout::heading(int column) const {
  return QRect(area.left() + column * columnWidth, area.top(),
               columnWidth - int(std::lround(kColumnGap * pixelSize / 2)), rowHeight);
}

ScoreboardLayout ComputeScoreboard(const QRect& area, int count,
                                   const std::array<double, 3>& fieldEms) {
  ScoreboardLayout l;
  l.area = area;
  if (count <= 0 || area.isEmpty()) return l;
  double ems = 2 * kFieldGap + kColumnGap;
  for (double e : fieldEms) ems += e;
  for (int px = ScoreboardLayout::kMaxPixelSize; px >= ScoreboardLayout::kMinPixelSize; --px) {
    const int rowHeight = int(std::ceil(px * kLineFactor));
    const int rows = std::min(count, area.height() / rowHeight - 1);
    if (rows < 1) continue;
    const int columns = (count + rows - 1) / rows;
    const int columnWidth = int(std::ceil(ems * px));
    if (columns * columnWidth - int(kColumnGap * px / 2) > area.width()) continue;
    l.pixelSize = px;
    l.rowHeight = rowHeight;
    l.rows = rows;
    l.columns = columns;
    // Spare width goes to the columns, so the table spreads over the area.
    l.columnWidth = std::max(columnWidth, area.width() / columns);
    for (size_t f = 0; f < 3; ++f) l.fieldWidths[f] = int(std::ceil(fieldEms[f] * px));
    // The name field takes the spare width of the column.
    l.fieldWidths[1] += l.columnWidth - columnWidth;
    return l;
  }
  return l;
}

}  // namespace qm
