#pragma once

#include <QRect>
#include <array>

namespace qm {

// The table view of the counts: 序号, 姓名 and 赞成票 of every candidate, in
// number order, down the first column and on into the next, each column
// under a heading row, in the largest type that fits the area.
struct ScoreboardLayout {
  static constexpr int kMaxPixelSize = 96;
  static constexpr int kMinPixelSize = 6;

  QRect area;
  int pixelSize = 0;  // of the type; 0 when nothing fits
  int rowHeight = 0;
  int rows = 0;  // candidate rows per column, under the heading
  int columns = 0;
  int columnWidth = 0;
  std::array<int, 3> fieldWidths{};  // number, name, count

  // The row of candidate i (0-based) and the heading of column c.
  QRect row(int i) const;
  QRect heading(int column) const;
};

// fieldEms: the widest text of each field in units of the type's pixel size.
ScoreboardLayout ComputeScoreboard(const QRect& area, int count,
                                   const std::array<double, 3>& fieldEms);

}  // namespace qm
