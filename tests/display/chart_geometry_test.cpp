#include <gtest/gtest.h>

#include <cmath>

#include "display/chart_geometry.h"

namespace qm {
namespace {

TEST(AutoNameFontSize, FollowsTheBarWidthTable) {
  const struct {
    int width;
    std::optional<int> points;
  } cases[] = {{-5, std::nullopt},
               {0, std::nullopt},
               {1, 6},
               {20, 6},
               {21, 8},
               {30, 8},
               {31, 9},
               {40, 9},
               {41, 11},
               {50, 11},
               {51, 14},
               {60, 14},
               {61, 16},
               {70, 16},
               {71, 18},
               {80, 18},
               {81, 22},
               {90, 22},
               {91, 24},
               {100, 24},
               {101, 26},
               {110, 26},
               {111, 30},
               {200, 30},
               {201, std::nullopt},
               {250, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(AutoNameFontSize(c.width), c.points) << "width " << c.width;
}

ChartLayoutInput Bars(QSize size, std::vector<int> values) {
  ChartLayoutInput in;
  in.size = size;
  in.values = std::move(values);
  in.markTextSizes.assign(in.values.size(), QSize(30, 20));
  in.nameSizes.assign(in.values.size(), QSize(60, 24));
  return in;
}

// Invariants every layout keeps: bars evenly spaced, inside the plot, names
// between the axis and the bottom margin.
void ExpectSound(const ChartLayoutInput& in, const ChartLayout& l) {
  for (int k = 0; k < l.count; ++k) {
    const QRect b = l.bars[size_t(k)];
    EXPECT_GE(b.left(), l.plot.left()) << k;
    EXPECT_LE(b.left() + b.width() - 1, l.plot.right()) << k;
    EXPECT_GE(b.y(), l.plot.top()) << k;
    EXPECT_EQ(b.y() + b.height() - 1, l.plot.bottom()) << k;  // standing on the axis
    EXPECT_EQ(b.width(), l.barWidth);
    if (k > 0) {
      EXPECT_NEAR(b.left() - l.bars[size_t(k - 1)].left(), l.slot, 1.0) << k;
    }
    const QRect n = l.names[size_t(k)];
    EXPECT_GT(n.top(), l.plot.bottom());
    EXPECT_LE(n.bottom(), in.size.height() - in.marginBottom);
  }
}

TEST(ChartLayout, SpacesBarsEvenlyAcrossThePlot) {
  ChartLayoutInput in = Bars({1920, 1080}, {10, 0, 30, 100, 50, 7, 8, 9, 10, 11});
  const ChartLayout l = ComputeChartLayout(in);
  ExpectSound(in, l);
  EXPECT_EQ(l.depth, 0);
  EXPECT_EQ(l.plot.left(), 1);
  EXPECT_EQ(l.plot.right(), 1918);
  EXPECT_DOUBLE_EQ(l.slot, 1918 / 10.0);
  EXPECT_EQ(l.barWidth, 134);  // 70 % of the slot
  EXPECT_EQ(l.barLefts[0], 1 + 29);
  EXPECT_EQ(l.barLefts[9], 1 + int(std::lround(191.8 * 9 + 28.9)));
  // Heights in proportion to the counts, the largest reaching furthest up.
  const int full = l.bars[3].height();
  EXPECT_EQ(l.bars[1].height(), 0);
  EXPECT_NEAR(l.bars[4].height(), full / 2.0, 1.0);
  EXPECT_NEAR(l.bars[2].height(), full * 0.3, 1.0);
  // The count of the tallest bar still fits under the header.
  EXPECT_GE(l.marks[3].top(), in.headerHeight);
  EXPECT_LT(l.marks[3].bottom(), l.bars[3].top());
}

TEST(ChartLayout, ThreeDimensionalViewShiftsTheBackWall) {
  ChartLayoutInput in = Bars({1920, 1080}, {1, 2, 3});
  in.view3D = true;
  in.headerHeight = 100;
  const ChartLayout l = ComputeChartLayout(in);
  ExpectSound(in, l);
  EXPECT_EQ(l.depth, 54);  // 15 % of the smaller side, a third of it
  EXPECT_EQ(l.plot.right(), 1920 - 1 - 54 - 1);
  EXPECT_EQ(l.backWall, l.plot.translated(54, -54));
  EXPECT_GE(l.backWall.top(), in.headerHeight);
  // The 3D top faces of the tallest bar stay inside the back wall.
  EXPECT_GE(l.bars[2].top() - l.depth, l.backWall.top());

  // Many narrow bars: shallower, so a bar's side does not cover the next bar.
  in = Bars({1920, 1080}, std::vector<int>(120, 5));
  in.view3D = true;
  const ChartLayout many = ComputeChartLayout(in);
  ExpectSound(in, many);
  EXPECT_LT(many.depth, many.slot);
  EXPECT_GE(many.depth, 3);
}

TEST(ChartLayout, BottomMarginKeepsRoomUnderTheNames) {
  for (int margin : {0, 140, 300}) {
    ChartLayoutInput in = Bars({1024, 768}, {5, 6});
    in.marginBottom = margin;
    const ChartLayout l = ComputeChartLayout(in);
    ExpectSound(in, l);
    EXPECT_EQ(l.namesBottom, 768 - margin - 0) << margin;
  }
}

TEST(ChartLayout, PagesShowTheirOwnBars) {
  const struct {
    int perPage, page, first, count, pageCount;
  } cases[] = {
      {0, 1, 0, 25, 1},   // no limit
      {10, 1, 0, 10, 3},  //
      {10, 3, 20, 5, 3},  // last page partly filled
      {10, 9, 20, 5, 3},  // a page past the end shows the last
      {10, 0, 0, 10, 3},  // and one before the first the first
      {30, 1, 0, 25, 1},  //
  };
  for (const auto& c : cases) {
    ChartLayoutInput in = Bars({1024, 768}, std::vector<int>(25, 3));
    in.maxBarsPerPage = c.perPage;
    in.page = c.page;
    const ChartLayout l = ComputeChartLayout(in);
    ExpectSound(in, l);
    EXPECT_EQ(l.first, c.first) << c.perPage << "/" << c.page;
    EXPECT_EQ(l.count, c.count) << c.perPage << "/" << c.page;
    EXPECT_EQ(l.pageCount, c.pageCount) << c.perPage << "/" << c.page;
    ASSERT_EQ(l.barLefts.size(), 25u);
    // Bars of other pages lie outside the plot.
    for (int j = 0; j < 25; ++j) {
      const bool onPage = j >= l.first && j < l.first + l.count;
      const bool inside =
          l.barLefts[size_t(j)] >= l.plot.left() && l.barLefts[size_t(j)] <= l.plot.right();
      EXPECT_EQ(onPage, inside) << j;
    }
  }
}

bool AnyOverlap(const std::vector<QRect>& rects) {
  for (size_t a = 0; a < rects.size(); ++a) {
    for (size_t b = a + 1; b < rects.size(); ++b) {
      if (rects[a].intersects(rects[b])) return true;
    }
  }
  return false;
}

TEST(ChartLayout, NamesShrinkOrAlternateToKeepClear) {
  // 12 names of 96 pixels in slots of 85: shrunk to fit.
  ChartLayoutInput in = Bars({1022, 768}, std::vector<int>(12, 4));
  in.nameSizes.assign(12, QSize(96, 24));
  ChartLayout l = ComputeChartLayout(in);
  ExpectSound(in, l);
  EXPECT_LT(l.nameScale, 1.0);
  EXPECT_FALSE(AnyOverlap(l.names));

  // On two rows they have twice the room and keep their size.
  in.alternate = true;
  l = ComputeChartLayout(in);
  ExpectSound(in, l);
  EXPECT_EQ(l.nameScale, 1.0);
  EXPECT_FALSE(AnyOverlap(l.names));
  EXPECT_GT(l.names[1].top(), l.names[0].bottom());
  EXPECT_EQ(l.names[2].top(), l.names[0].top());

  // Far too many names: none shrunk below the floor, none left out, none
  // on top of another.
  in = Bars({1024, 768}, std::vector<int>(120, 4));
  l = ComputeChartLayout(in);
  EXPECT_GE(l.nameScale * in.namePixelSize, ChartLayout::kMinTextPixels - 1e-9);
  EXPECT_NE(l.nameForm, NameForm::Across);
  EXPECT_EQ(l.names.size(), 120u);
  for (const QRect& n : l.names) EXPECT_FALSE(n.isEmpty());
  EXPECT_FALSE(AnyOverlap(l.names));
}

TEST(ChartLayout, CountsKeepClearOfEachOther) {
  // Room for the colour square.
  ChartLayoutInput in = Bars({1920, 1080}, {100, 100, 99, 100, 1});
  ChartLayout l = ComputeChartLayout(in);
  EXPECT_TRUE(l.markSymbols);
  EXPECT_EQ(l.markLevels, 1);
  EXPECT_FALSE(AnyOverlap(l.marks));

  // Narrow slots: boxes without the square, staggered where neighbours
  // stand equally high.
  in = Bars({1024, 768}, std::vector<int>(40, 500));
  in.markTextSizes.assign(40, QSize(38, 20));
  l = ComputeChartLayout(in);
  ExpectSound(in, l);
  EXPECT_FALSE(l.markSymbols);
  EXPECT_EQ(l.markLevels, 2);
  EXPECT_FALSE(AnyOverlap(l.marks));
  for (const QRect& m : l.marks) EXPECT_GE(m.top(), l.plot.top() - l.depth);

  // Hidden counts take no room.
  in.marksVisible = false;
  l = ComputeChartLayout(in);
  for (const QRect& m : l.marks) EXPECT_TRUE(m.isEmpty());
}

TEST(ChartLayout, SurvivesDegenerateInput) {
  ChartLayoutInput in = Bars({0, 0}, {});
  ChartLayout l = ComputeChartLayout(in);
  EXPECT_EQ(l.count, 0);
  in = Bars({10, 10}, {-3, 0, 1000000});
  in.view3D = true;
  l = ComputeChartLayout(in);
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(l.bars[0].height(), 0);
  EXPECT_GE(l.barWidth, 1);
}

}  // namespace
}  // namespace qm
