#include "display/chart_geometry.h"

#include <algorithm>
#include <cmath>

namespace qm {

std::optional<int> AutoNameFontSize(int barWidth) {
  struct Step {
    int upTo;
    int points;
  };
  static constexpr Step kSteps[] = {{20, 6},  {30, 8},  {40, 9},   {50, 11},  {60, 14}, {70, 16},
                                    {80, 18}, {90, 22}, {100, 24}, {110, 26}, {200, 30}};
  if (barWidth <= 0) return std::nullopt;
  for (const Step& s : kSteps) {
    if (barWidth <= s.upTo) return s.points;
  }
  return std::nullopt;
}

QSize MarkBoxSize(QSize text, bool withSymbol) {
  const int h = text.height() + 2;
  if (!withSymbol) return {text.width() + 6, h};
  const int symbol = std::max(4, text.height() - 6);
  return {3 + symbol + 3 + text.width() + 4, h};
}

namespace {

bool Overlaps(const QRect& a, const QRect& b, int gap) {
  return a.left() < b.right() + 1 + gap && b.left() < a.right() + 1 + gap &&
         a.top() < b.bottom() + 1 + gap && b.top() < a.bottom() + 1 + gap;
}

// Places the count boxes from left to right, each at its natural place above
// its bar or, where that collides with a box already placed, as little
// higher as frees it, by at most maxRaise pixels. Boxes that cannot be freed
// stay where they belong.
void PlaceMarks(std::vector<QRect>& marks, int maxRaise) {
  constexpr int kGap = 1;
  for (size_t k = 1; k < marks.size(); ++k) {
    QRect natural = marks[k];
    if (natural.isEmpty()) continue;
    // Boxes to the left that can reach this one horizontally.
    std::vector<const QRect*> near;
    for (size_t j = k; j-- > 0;) {
      if (marks[j].isEmpty()) continue;
      if (marks[j].right() + 1 + kGap <= natural.left()) {
        // Boxes further left may still be wider; stop once well clear.
        if (natural.left() - marks[j].right() > natural.width() * 2) break;
        continue;
      }
      near.push_back(&marks[j]);
    }
    auto collides = [&](const QRect& r) {
      return std::any_of(near.begin(), near.end(),
                         [&](const QRect* o) { return Overlaps(r, *o, kGap); });
    };
    if (!collides(natural)) continue;
    std::vector<int> bottoms;  // candidate bottom edges, lowest first
    for (const QRect* o : near) bottoms.push_back(o->top() - 1 - kGap);
    std::sort(bottoms.begin(), bottoms.end(), std::greater<int>());
    for (int b : bottoms) {
      if (b > natural.bottom() || natural.bottom() - b > maxRaise) continue;
      QRect r = natural;
      r.moveBottom(b);
      if (!collides(r)) {
        marks[k] = r;
        break;
      }
    }
  }
}

}  // namespace

ChartLayout ComputeChartLayout(const ChartLayoutInput& in) {
  ChartLayout out;
  const int w = std::max(1, in.size.width());
  const int h = std::max(1, in.size.height());
  const int n = int(in.values.size());

  out.depth = in.view3D
                  ? int(std::lround(std::min(w, h) * std::clamp(in.depth3DPercent, 0, 100) / 300.0))
                  : 0;

  // Paging.
  const int perPage = in.maxBarsPerPage > 0 ? in.maxBarsPerPage : 0;
  out.pageCount = perPage > 0 && n > 0 ? (n + perPage - 1) / perPage : 1;
  out.page = std::clamp(in.page, 1, out.pageCount);
  out.first = perPage > 0 ? (out.page - 1) * perPage : 0;
  out.count = perPage > 0 ? std::clamp(n - out.first, 0, perPage) : n;

  // Horizontal: bars evenly spaced across the plot's front. Many narrow bars
  // get a shallower depth, so that a bar's side does not hide its neighbour.
  const int left = in.marginLeft;
  auto slotFor = [&](int depth) {
    return double(std::max(1, w - in.marginRight - depth - left)) / std::max(1, out.count);
  };
  if (out.depth > 0) {
    out.depth = std::min(out.depth, std::max(3, int(std::lround(slotFor(out.depth) * 0.6))));
  }
  const int rightEdge = std::max(left + 1, w - in.marginRight - out.depth);
  out.slot = slotFor(out.depth);
  out.barWidth =
      std::max(1, int(std::lround(out.slot * std::clamp(in.barWidthPercent, 1, 100) / 100.0)));
  out.barLefts.resize(size_t(n));
  for (int j = 0; j < n; ++j) {
    out.barLefts[size_t(j)] =
        left + int(std::lround(out.slot * (j - out.first) + (out.slot - out.barWidth) / 2.0));
  }

  auto markText = [&](int j) {
    return j < int(in.markTextSizes.size()) ? in.markTextSizes[size_t(j)] : QSize();
  };
  auto nameSize = [&](int j) {
    return j < int(in.nameSizes.size()) ? in.nameSizes[size_t(j)] : QSize();
  };

  // Count boxes: the colour square only where every box keeps clear of its
  // neighbours with it; boxes wider than a bar's pitch are staggered.
  int boxWidth = 0, boxHeight = 0;
  if (in.marksVisible && out.count > 0) {
    int fullWidth = 0;
    for (int k = 0; k < out.count; ++k) {
      fullWidth = std::max(fullWidth, MarkBoxSize(markText(out.first + k), true).width());
    }
    out.markSymbols = fullWidth + ChartLayout::kMarkGap <= out.slot;
    for (int k = 0; k < out.count; ++k) {
      const QSize s = MarkBoxSize(markText(out.first + k), out.markSymbols);
      boxWidth = std::max(boxWidth, s.width());
      boxHeight = std::max(boxHeight, s.height());
    }
    const double need = boxWidth + ChartLayout::kMarkGap;
    out.markLevels = need <= out.slot ? 1
                                      : std::min(ChartLayout::kMaxMarkLevels,
                                                 int(std::ceil(need / std::max(out.slot, 1.0))));
  }

  // Names: one scale for all, so that the widest fits its room.
  const double room = (in.alternate ? 2 : 1) * out.slot - ChartLayout::kNameGap;
  out.nameScale = 1.0;
  for (int k = 0; k < out.count; ++k) {
    const int nw = nameSize(out.first + k).width();
    if (nw > 0 && nw > room) out.nameScale = std::min(out.nameScale, room / nw);
  }
  out.nameScale = std::max(out.nameScale, ChartLayout::kMinNameScale);
  auto scaled = [&](int v) { return int(std::ceil(v * out.nameScale - 1e-9)); };
  int row0 = 0, row1 = 0;
  for (int k = 0; k < out.count; ++k) {
    const int nh = scaled(nameSize(out.first + k).height());
    int& row = in.alternate && k % 2 == 1 ? row1 : row0;
    row = std::max(row, nh);
  }
  const int namesHeight = row0 + (in.alternate && row1 > 0 ? row1 + 2 : 0);

  // Vertical: header, then the plot down to the names above the bottom margin.
  const int below = (in.view3D ? 0 : ChartLayout::kWallStrip) + 4;
  const int plotTop = in.headerHeight + 6 + out.depth;
  int axisY = h - in.marginBottom - namesHeight - below - 1;
  axisY = std::max(axisY, plotTop + 10);
  out.plot = QRect(QPoint(left, plotTop), QPoint(rightEdge - 1, axisY));
  out.backWall = out.plot.translated(out.depth, -out.depth);
  out.namesTop = axisY + 1 + below;
  out.namesBottom = out.namesTop + namesHeight;

  // Crowded counts may climb one level more than their stagger needs, so
  // that those pushed in from the chart's edges find a free place too.
  const int markRaise = out.markLevels > 1 ? out.markLevels * (boxHeight + 2) : 0;
  const int markReserve =
      in.marksVisible ? boxHeight + 2 + markRaise + ChartLayout::kArrowLength : 2;
  const int valueTop = std::min(axisY, plotTop + markReserve);
  const int avail = std::max(1, axisY + 1 - valueTop);
  int maxValue = 1;
  for (int k = 0; k < out.count; ++k)
    maxValue = std::max(maxValue, in.values[size_t(out.first + k)]);

  out.bars.resize(size_t(out.count));
  out.marks.resize(size_t(out.count));
  out.names.resize(size_t(out.count));
  for (int k = 0; k < out.count; ++k) {
    const int j = out.first + k;
    const int v = std::max(0, in.values[size_t(j)]);
    const int bh = int(std::lround(double(v) * avail / maxValue));
    const QRect bar(out.barLefts[size_t(j)], axisY + 1 - bh, out.barWidth, bh);
    out.bars[size_t(k)] = bar;
    const int cx = out.barCenter(k);

    if (in.marksVisible) {
      const QSize s = MarkBoxSize(markText(j), out.markSymbols);
      const int bottom = bar.y() - out.depth / 2 - ChartLayout::kArrowLength - 1;
      QRect m(cx + out.depth / 2 - s.width() / 2, bottom - s.height() + 1, s.width(), s.height());
      // The outermost counts stay on screen, whole.
      if (m.left() < 0) m.moveLeft(0);
      if (m.right() > w - 1) m.moveRight(w - 1);
      out.marks[size_t(k)] = m;
    }

    const QSize ns = nameSize(j);
    const int nw = scaled(ns.width()), nh = scaled(ns.height());
    const int top = out.namesTop + (in.alternate && k % 2 == 1 ? row0 + 2 : 0);
    out.names[size_t(k)] = QRect(cx - nw / 2, top, nw, nh);
  }
  if (in.marksVisible) PlaceMarks(out.marks, markRaise);
  return out;
}

}  // namespace qm
