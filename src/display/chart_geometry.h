#pragma once

#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

namespace qm {

// Point size of the candidate names for a bar width in pixels when the
// names are sized automatically; nullopt keeps the current size.
std::optional<int> AutoNameFontSize(int barWidth);

// Pixel size of the counts for a bar width when they are sized
// automatically: they grow with the bar, never below the design's 17.
int AutoMarksPixelSize(int barWidth);

// What the layout needs to know: the widget size, the bars' values and the
// measured sizes of the texts. Measuring is the caller's business, so the
// arithmetic here runs without fonts or painting.
struct ChartLayoutInput {
  QSize size;
  std::vector<int> values;  // one per bar, all pages
  int marginLeft = 1;
  int marginRight = 1;
  int marginBottom = 140;
  bool view3D = false;
  int depth3DPercent = 15;
  int barWidthPercent = 70;
  int maxBarsPerPage = 0;  // 0: all bars on one page
  int page = 1;
  int headerHeight = 0;  // title and subtitle block
  bool marksVisible = true;
  std::vector<QSize> markTextSizes;  // one per bar: the count as drawn
  std::vector<QSize> nameSizes;      // one per bar: the name block, unscaled
  bool alternate = false;            // names on two rows
  // The same texts in the other forms a crowded chart falls back to: the
  // name as a column of upright characters, the candidate's number across
  // and upright. Missing sizes are taken as the name's.
  std::vector<QSize> uprightNameSizes;
  std::vector<QSize> numberSizes;
  std::vector<QSize> uprightNumberSizes;
  bool uprightNamesOnly = false;  // a vertical face: names are columns already
  // Names never give way to numbers (no table view to show them instead):
  // where nothing readable fits they shrink, across or upright, however
  // small that makes them.
  bool namesAlways = false;
  int namePixelSize = 24;  // of the names' font
  // The least pixel sizes of that font at which the names, and the
  // candidates' numbers, come out at least kMinTextPixels high on screen
  // (glyphs are smaller than their font). A smaller font is raised to it.
  int nameFloorPixelSize = 12;
  int numberFloorPixelSize = 12;
  // Counts as a column of upright digits, and the counts' font size.
  std::vector<QSize> uprightMarkTextSizes;
  int markPixelSize = 17;
};

// How the names under the bars are written.
enum class NameForm {
  Across,         // the name on one line
  Upright,        // the name as a column of upright characters
  Number,         // the candidate's number on one line
  UprightNumber,  // the number's digits one under the other
};

// Where everything goes, in widget pixels.
struct ChartLayout {
  static constexpr int kArrowLength = 8;
  static constexpr int kNameGap = 6;               // least space between two names
  static constexpr int kMarkGap = 2;               // and between two counts
  static constexpr double kMinAcrossScale = 0.75;  // names across shrink no further
  static constexpr int kMinTextPixels = 12;        // readable floor of names and counts
  static constexpr int kMaxMarkLevels = 4;
  static constexpr int kMaxNumberRows = 8;
  static constexpr int kWallStrip = 4;  // bottom wall under the axis in 2D

  QRect plot;      // front of the plotting area; the axis runs along its bottom
  QRect backWall;  // equals plot in 2D, shifted up and right by depth in 3D
  int depth = 0;   // 3D offset in pixels, 0 in 2D; never much deeper than a bar's pitch
  int first = 0;   // first bar on the current page
  int count = 0;   // bars on the current page
  int page = 1;
  int pageCount = 1;
  double slot = 0;  // horizontal pitch of the bars
  int barWidth = 0;
  std::vector<int> barLefts;  // every bar; bars off the page fall outside the plot

  // Bars of the current page (index k is bar first + k).
  std::vector<QRect> bars;    // front faces
  std::vector<QRect> marks;   // count boxes (empty without marks)
  bool markSymbols = true;    // room for the colour square in the boxes
  int markLevels = 1;         // counts staggered on this many levels
  bool marksUpright = false;  // counts as columns of upright digits
  double markScale = 1.0;     // of the counts' font
  std::vector<QRect> names;   // name blocks, already scaled, never overlapping
  NameForm nameForm = NameForm::Across;
  int nameRows = 1;        // names staggered over this many rows
  double nameScale = 1.0;  // of the names' font; above 1 where it is below the floor
  int namesTop = 0;
  int namesBottom = 0;

  // The names themselves are written (not numbers in their place).
  bool namesShown() const { return nameForm == NameForm::Across || nameForm == NameForm::Upright; }

  // Horizontal centre of bar i of the page, where arrows and names hang.
  int barCenter(int k) const { return bars[size_t(k)].left() + barWidth / 2; }
};

ChartLayout ComputeChartLayout(const ChartLayoutInput& in);

// Width and height of a count box around a text of the given size.
QSize MarkBoxSize(QSize text, bool withSymbol);
// The same for a column of upright digits.
QSize UprightMarkBoxSize(QSize text);

}  // namespace qm
