#include "display/scoreboard.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {
constexpr double kLineFactor = 1.3;     // row height over type size
constexpr double kMaxLineFactor = 2.0;  // rows spread over the height up to this
constexpr double kFieldGap = 0.6;       // between fields, in type sizes
constexpr double kColumnGap = 1.2;      // between columns
}  // namespace

QRect ScoreboardLayout::row(int i) const {
  if (rows <= 0) return {};
  const int c = i / rows, r = i % rows;
  // Rows stand at whole pixels of a pitch that spreads them over the area.
  const int top = area.top() + int(std::lround((r + 1) * rowPitch));
  const int bottom = area.top() + int(std::lround((r + 2) * rowPitch));
  return QRect(area.left() + c * columnWidth, top,
               columnWidth - int(std::lround(kColumnGap * pixelSize / 2)), bottom - top);
}

QRect ScoreboardLayout::heading(int column) const {
  return QRect(area.left() + column * columnWidth, area.top(),
               columnWidth - int(std::lround(kColumnGap * pixelSize / 2)),
               int(std::lround(rowPitch)));
}

ScoreboardLayout ComputeScoreboard(const QRect& area, int count,
                                   const std::array<double, 3>& fieldEms, int minPixelSize) {
  ScoreboardLayout l;
  l.area = area;
  if (count <= 0 || area.isEmpty()) return l;
  double ems = 2 * kFieldGap + kColumnGap;
  for (double e : fieldEms) ems += e;
  const int least = std::clamp(minPixelSize, 1, ScoreboardLayout::kMaxPixelSize);
  auto widthOf = [&](int columns, int px) {
    return columns * int(std::ceil(ems * px)) - int(kColumnGap * px / 2);
  };
  for (int px = ScoreboardLayout::kMaxPixelSize; px >= least; --px) {
    const int rowHeight = int(std::ceil(px * kLineFactor));
    const int maxRows = area.height() / rowHeight - 1;
    if (maxRows < 1) continue;
    const int rowsUsed = std::min(count, maxRows);
    int columns = (count + rowsUsed - 1) / rowsUsed;
    const bool fits = widthOf(columns, px) <= area.width();
    if (!fits && px > least) continue;
    // At the smallest readable type: as many columns as the width holds,
    // and pages for the rest.
    while (columns > 1 && widthOf(columns, px) > area.width()) --columns;
    if (widthOf(columns, px) > area.width()) return l;
    const int perPage = std::min(count, columns * maxRows);
    l.pixelSize = px;
    l.perPage = perPage;
    l.pageCount = (count + perPage - 1) / perPage;
    l.columns = columns;
    // The rows shared evenly among the columns and spread over the height.
    l.rows = (perPage + columns - 1) / columns;
    l.rowPitch = std::max(double(rowHeight),
                          std::min(double(area.height()) / (l.rows + 1), px * kMaxLineFactor));
    l.rowHeight = int(std::floor(l.rowPitch));
    const int columnWidth = int(std::ceil(ems * px));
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
