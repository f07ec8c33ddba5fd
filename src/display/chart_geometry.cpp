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

int AutoMarksPixelSize(int barWidth) {
  return std::clamp(int(std::lround(barWidth * 0.4)), 17, 64);
}

QSize MarkBoxSize(QSize text, bool withSymbol) {
  const int h = text.height() + 2;
  if (!withSymbol) return {text.width() + 6, h};
  const int symbol = std::max(4, text.height() - 6);
  return {3 + symbol + 3 + text.width() + 4, h};
}

QSize UprightMarkBoxSize(QSize text) {
  return {text.width() + 4, text.height() + 2};
}

namespace {

constexpr int kMarkClimbGap = 2;
constexpr int kMaxNameRows = 3;  // of names across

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

struct NameChoice {
  NameForm form = NameForm::Across;
  int rows = 1;
  double scale = 1.0;
};

// Picks how the names are written: across while they fit (shrunk a little
// at most), else as upright columns shrunk as far as they must, else the
// candidates' numbers, staggered over as many rows as they need. Nothing
// goes below the readable floor, and every form keeps its texts apart.
NameChoice ChooseNameForm(const ChartLayoutInput& in, int first, int count, double slot,
                          int heightBudget, int width) {
  const int baseRows = in.alternate ? 2 : 1;
  const double floor = double(in.nameFloorPixelSize) / std::max(1, in.namePixelSize);
  const double numberFloor = double(in.numberFloorPixelSize) / std::max(1, in.namePixelSize);
  auto sizesOf = [&](NameForm f) -> const std::vector<QSize>& {
    switch (f) {
      case NameForm::Upright:
        return in.uprightNameSizes.empty() ? in.nameSizes : in.uprightNameSizes;
      case NameForm::Number:
        return in.numberSizes.empty() ? in.nameSizes : in.numberSizes;
      case NameForm::UprightNumber:
        return in.uprightNumberSizes.empty() ? in.nameSizes : in.uprightNumberSizes;
      default:
        return in.nameSizes;
    }
  };
  // The largest scale at which the texts fit their room across and the
  // rows fit the height budget: the font's own size at most, or the floor
  // where the font is smaller.
  auto fit = [&](NameForm f, int rows) {
    const std::vector<QSize>& sizes = sizesOf(f);
    const int gap = f == NameForm::Across ? ChartLayout::kNameGap : 2;
    const bool number = f == NameForm::Number || f == NameForm::UprightNumber;
    double scale = std::max(1.0, number ? numberFloor : floor);
    int tall = 0;
    std::vector<double> rowWidth(size_t(rows), 0.0);
    std::vector<int> rowCount(size_t(rows), 0);
    for (int k = 0; k < count; ++k) {
      const size_t j = size_t(first + k);
      if (j >= sizes.size()) continue;
      tall = std::max(tall, sizes[j].height());
      if (sizes[j].width() > 0) scale = std::min(scale, (rows * slot - gap) / sizes[j].width());
      rowWidth[size_t(k % rows)] += sizes[j].width();
      ++rowCount[size_t(k % rows)];
    }
    // Names at the chart's edges move inwards: each row as a whole must fit.
    for (int r = 0; r < rows; ++r) {
      if (rowWidth[size_t(r)] > 0)
        scale =
            std::min(scale, (width - 2 - gap * (rowCount[size_t(r)] - 1) - rowCount[size_t(r)]) /
                                rowWidth[size_t(r)]);
    }
    if (tall > 0) scale = std::min(scale, double(heightBudget - 2 * (rows - 1)) / (rows * tall));
    return scale;
  };
  const NameForm across = in.uprightNamesOnly ? NameForm::Upright : NameForm::Across;
  if (const double s = fit(across, baseRows);
      s >= (across == NameForm::Across ? std::max(floor, ChartLayout::kMinAcrossScale) : floor)) {
    return {across, baseRows, s};
  }
  if (const double s = fit(NameForm::Upright, baseRows); s >= floor) {
    return {NameForm::Upright, baseRows, s};
  }
  if (const double s = fit(across, baseRows); s >= floor) return {across, baseRows, s};
  // The names across, staggered over a few rows, before they give way to
  // numbers.
  for (int rows = baseRows + 1; rows <= kMaxNameRows; ++rows) {
    if (const double s = fit(across, rows); s >= floor) return {across, rows, s};
  }
  if (in.namesAlways) {
    // Across or upright, whichever leaves the names larger.
    const double a = fit(across, baseRows), u = fit(NameForm::Upright, baseRows);
    const double least = 1.0 / std::max(1, in.namePixelSize);  // one pixel
    return a >= u ? NameChoice{across, baseRows, std::max(least, a)}
                  : NameChoice{NameForm::Upright, baseRows, std::max(least, u)};
  }
  // Numbers: the largest type, then the fewest rows.
  std::optional<NameChoice> best;
  for (NameForm f : {NameForm::Number, NameForm::UprightNumber}) {
    for (int rows = baseRows; rows <= std::max(baseRows, ChartLayout::kMaxNumberRows); ++rows) {
      const double s = fit(f, rows);
      if (s < numberFloor) continue;
      if (!best || s > best->scale + 1e-9) best = NameChoice{f, rows, s};
      break;  // more rows of the same form only cost height
    }
  }
  if (best) return *best;
  // Nothing readable fits the budget (the table view is the place for the
  // names then): numbers in a 12-pixel font on as many rows as keep them
  // apart, whatever height that takes.
  const double least =
      std::min(numberFloor, double(ChartLayout::kMinTextPixels) / std::max(1, in.namePixelSize));
  for (int rows = baseRows + 1; rows < count; ++rows) {
    if (fit(NameForm::Number, rows) >= least || (rows - 1) * slot > width) {
      return {NameForm::Number, rows, least};
    }
  }
  return {NameForm::Number, std::max(baseRows, count), least};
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

  // Count boxes: the colour square only where every box keeps clear of its
  // neighbours with it; boxes wider than a bar's pitch are staggered. When
  // even four levels are not enough, the counts stand upright, as columns of
  // digits, shrunk as far as they must down to the readable floor.
  auto uprightMarkText = [&](int j) {
    return j < int(in.uprightMarkTextSizes.size()) ? in.uprightMarkTextSizes[size_t(j)]
                                                   : markText(j).transposed();
  };
  auto scaledSize = [](QSize s, double f) {
    return QSize(int(std::ceil(s.width() * f - 1e-9)), int(std::ceil(s.height() * f - 1e-9)));
  };
  auto markBox = [&](int j) {
    return out.marksUpright ? UprightMarkBoxSize(scaledSize(uprightMarkText(j), out.markScale))
                            : MarkBoxSize(markText(j), out.markSymbols);
  };
  int boxWidth = 0, boxHeight = 0;
  if (in.marksVisible && out.count > 0) {
    int fullWidth = 0;
    for (int k = 0; k < out.count; ++k) {
      fullWidth = std::max(fullWidth, MarkBoxSize(markText(out.first + k), true).width());
    }
    out.markSymbols = fullWidth + ChartLayout::kMarkGap <= out.slot;
    auto levelsFor = [&] {
      boxWidth = boxHeight = 0;
      for (int k = 0; k < out.count; ++k) {
        const QSize s = markBox(out.first + k);
        boxWidth = std::max(boxWidth, s.width());
        boxHeight = std::max(boxHeight, s.height());
      }
      const double need = boxWidth + ChartLayout::kMarkGap;
      return need <= out.slot ? 1 : int(std::ceil(need / std::max(out.slot, 0.01)));
    };
    out.markLevels = levelsFor();
    if (out.markLevels > ChartLayout::kMaxMarkLevels) {
      out.marksUpright = true;
      out.markSymbols = false;
      const double floor =
          std::min(1.0, double(ChartLayout::kMinTextPixels) / std::max(1, in.markPixelSize));
      for (out.markScale = 1.0;; out.markScale = std::max(floor, out.markScale - 0.05)) {
        out.markLevels = levelsFor();
        if (out.markLevels <= ChartLayout::kMaxMarkLevels || out.markScale <= floor) break;
      }
    }
  }

  // Names: one form and one scale for all, the largest that keeps them apart.
  const int nameBudget =
      std::max(ChartLayout::kMinTextPixels * 2, (h - in.marginBottom - in.headerHeight) * 3 / 10);
  const NameChoice names = ChooseNameForm(in, out.first, out.count, out.slot, nameBudget, w);
  out.nameForm = names.form;
  out.nameRows = names.rows;
  out.nameScale = names.scale;
  auto nameSize = [&](int j) {
    const std::vector<QSize>* v = &in.nameSizes;
    if (names.form == NameForm::Upright && !in.uprightNameSizes.empty()) v = &in.uprightNameSizes;
    if (names.form == NameForm::Number && !in.numberSizes.empty()) v = &in.numberSizes;
    if (names.form == NameForm::UprightNumber && !in.uprightNumberSizes.empty())
      v = &in.uprightNumberSizes;
    return j < int(v->size()) ? (*v)[size_t(j)] : QSize();
  };
  auto scaled = [&](int v) { return int(std::ceil(v * out.nameScale - 1e-9)); };
  std::vector<int> rowHeights(size_t(out.nameRows), 0);
  for (int k = 0; k < out.count; ++k) {
    int& row = rowHeights[size_t(k % out.nameRows)];
    row = std::max(row, scaled(nameSize(out.first + k).height()));
  }
  std::vector<int> rowTops(size_t(out.nameRows), 0);
  int namesHeight = 0;
  for (int r = 0; r < out.nameRows; ++r) {
    if (rowHeights[size_t(r)] == 0) continue;
    if (namesHeight > 0) namesHeight += 2;
    rowTops[size_t(r)] = namesHeight;
    namesHeight += rowHeights[size_t(r)];
  }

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
  const int markRaise = out.markLevels > 1 ? out.markLevels * (boxHeight + kMarkClimbGap) : 0;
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
      const QSize s = markBox(j);
      const int bottom = bar.y() - out.depth / 2 - ChartLayout::kArrowLength - 1;
      QRect m(cx + out.depth / 2 - s.width() / 2, bottom - s.height() + 1, s.width(), s.height());
      // The outermost counts stay on screen, whole.
      if (m.left() < 0) m.moveLeft(0);
      if (m.right() > w - 1) m.moveRight(w - 1);
      out.marks[size_t(k)] = m;
    }

    const QSize ns = nameSize(j);
    const int nw = scaled(ns.width()), nh = scaled(ns.height());
    const int top = out.namesTop + rowTops[size_t(k % out.nameRows)];
    out.names[size_t(k)] = QRect(cx - nw / 2, top, nw, nh);
  }
  // Centred under their bars, except where a name would leave the chart:
  // it moves inwards, and its neighbours in the row make room.
  {
    const int gap = out.nameForm == NameForm::Across ? ChartLayout::kNameGap : 2;
    for (int r = 0; r < out.nameRows; ++r) {
      int limit = 0;
      for (int k = r; k < out.count; k += out.nameRows) {
        QRect& n = out.names[size_t(k)];
        if (n.left() < limit) n.moveLeft(limit);
        limit = n.right() + 1 + gap;
      }
      limit = w - 1;
      int last = r;
      while (last + out.nameRows < out.count) last += out.nameRows;
      for (int k = last; k >= r && k < out.count; k -= out.nameRows) {
        QRect& n = out.names[size_t(k)];
        if (n.right() > limit) n.moveRight(limit);
        limit = n.left() - 1 - gap;
      }
    }
  }
  if (in.marksVisible) {
    // Climbing as high as the stagger needs, but never above the back wall.
    PlaceMarks(out.marks, markRaise + boxHeight + kMarkClimbGap);
    const int topLimit = std::max(0, plotTop - out.depth);
    for (QRect& m : out.marks) {
      if (!m.isEmpty() && m.top() < topLimit) m.moveTop(topLimit);
    }
  }
  return out;
}

}  // namespace qm
