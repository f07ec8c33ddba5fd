#pragma once

#include <QRect>
#include <array>

namespace qm {

// The table view of the counts: 序号, 姓名 and 赞成票 of every candidate, in
// number order, down the first column and on into the next, each column
// under a heading row, in the largest type that fits the area, the rows
// spread over its height. Where even the smallest readable type cannot
// hold them all, the candidates are shown a page at a time.
struct ScoreboardLayout {
  static constexpr int kMaxPixelSize = 96;

  QRect area;
  int pixelSize = 0;  // of the type; 0 when nothing fits
  int rowHeight = 0;  // at least; rows stand rowPitch apart
  double rowPitch = 0;
  int rows = 0;  // candidate rows per column, under the heading
  int columns = 0;
  int columnWidth = 0;
  std::array<int, 3> fieldWidths{};  // number, name, count
  int perPage = 0;                   // candidates on one page
  int pageCount = 0;

  // The row of candidate i (0-based, counted on its page) and the heading
  // of column c.
  QRect row(int i) const;
  QRect heading(int column) const;
};

// fieldEms: the widest text of each field in units of the type's pixel size;
// minPixelSize: the smallest type that is still readable.
ScoreboardLayout ComputeScoreboard(const QRect& area, int count,
                                   const std::array<double, 3>& fieldEms, int minPixelSize);

}  // namespace qm
