#pragma once

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <vector>

namespace qm::test {

// What a text looks like on a rendered picture, measured from its pixels
// alone: the pixels of the box split into two tones (the threshold that
// best separates their luminance); the fewer are the ink. Its height is the
// tallest run of rows with ink (a column of upright characters counts per
// character), its contrast that of the ink's core against the rest's.
struct RenderedText {
  int height = 0;
  double contrast = 0;
};

inline double Luminance(QRgb c) {
  auto ch = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * ch(qRed(c)) + 0.7152 * ch(qGreen(c)) + 0.0722 * ch(qBlue(c));
}

inline RenderedText MeasureText(const QImage& img, const QRect& box) {
  const QRect r = box.adjusted(-3, -3, 3, 3).intersected(img.rect());
  std::vector<double> lum;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) lum.push_back(Luminance(img.pixel(x, y)));
  // Otsu's threshold over 256 bins of luminance.
  std::vector<int> hist(256, 0);
  for (double v : lum) ++hist[size_t(std::clamp(int(v * 255.0), 0, 255))];
  double best = -1;
  int cut = 128;
  const double total = double(lum.size());
  double sumAll = 0;
  for (int i = 0; i < 256; ++i) sumAll += i * double(hist[size_t(i)]);
  double w0 = 0, sum0 = 0;
  for (int t = 0; t < 255; ++t) {
    w0 += hist[size_t(t)];
    sum0 += t * double(hist[size_t(t)]);
    if (w0 == 0 || w0 == total) continue;
    const double m0 = sum0 / w0, m1 = (sumAll - sum0) / (total - w0);
    const double between = w0 * (total - w0) * (m0 - m1) * (m0 - m1);
    if (between > best) {
      best = between;
      cut = t;
    }
  }
  const double threshold = (cut + 0.5) / 255.0;
  const long dark = std::count_if(lum.begin(), lum.end(), [&](double v) { return v < threshold; });
  const bool inkDark = dark * 2 < long(lum.size());
  std::vector<double> ink, rest;
  std::vector<bool> inkRow(size_t(r.height()), false);
  size_t i = 0;
  for (int y = 0; y < r.height(); ++y) {
    for (int x = 0; x < r.width(); ++x, ++i) {
      const bool isInk = (lum[i] < threshold) == inkDark;
      (isInk ? ink : rest).push_back(lum[i]);
      if (isInk) inkRow[size_t(y)] = true;
    }
  }
  RenderedText out;
  for (int y = 0, run = 0; y < r.height(); ++y) {
    run = inkRow[size_t(y)] ? run + 1 : 0;
    out.height = std::max(out.height, run);
  }
  if (ink.empty() || rest.empty()) return out;
  // The cores: the half of each tone farthest from the threshold.
  auto core = [&](std::vector<double>& v, bool low) {
    std::sort(v.begin(), v.end());
    if (!low) std::reverse(v.begin(), v.end());
    return v[v.size() / 4];
  };
  const double a = core(ink, inkDark), b = core(rest, !inkDark);
  out.contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
  return out;
}

}  // namespace qm::test
