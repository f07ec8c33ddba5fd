// The chart's layers: background, title block, walls and bars.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "display/chart_text.h"
#include "display/results_chart.h"

namespace qm {

namespace {

// Fills r with a gradient of two or three colours (the middle one at
// balance percent) running in one of ten directions.
void FillGradient(QPainter& p, const QRectF& r, const QColor& start, const QColor& middle,
                  const QColor& end, int balance, int direction) {
  QGradientStops stops;
  stops << QGradientStop(0.0, start);
  if (middle.isValid()) stops << QGradientStop(std::clamp(balance, 1, 99) / 100.0, middle);
  stops << QGradientStop(1.0, end);
  const double diag = std::hypot(r.width(), r.height());
  switch (direction) {
    case 4: {  // from the centre, rectangular: four triangles, each shaded towards its side
      const QPointF c = r.center();
      const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
      const QPointF sides[4] = {QPointF(c.x(), r.top()), QPointF(r.right(), c.y()),
                                QPointF(c.x(), r.bottom()), QPointF(r.left(), c.y())};
      p.save();
      p.setPen(Qt::NoPen);
      for (int i = 0; i < 4; ++i) {
        QLinearGradient g(c, sides[i]);
        g.setStops(stops);
        const QPointF tri[3] = {c, corners[i], corners[(i + 1) % 4]};
        p.setBrush(g);
        p.drawPolygon(tri, 3);
      }
      p.restore();
      return;
    }
    case 5:
    case 6:
    case 7: {  // radial from the top-left corner, the bottom-left corner, the centre
      const QPointF c = direction == 5 ? r.topLeft() : direction == 6 ? r.bottomLeft() : r.center();
      QRadialGradient g(c, direction == 7 ? diag / 2 : diag);
      g.setStops(stops);
      p.fillRect(r, g);
      return;
    }
    default: {
      QPointF a = r.topLeft(), b = r.bottomLeft();  // 0: top to bottom
      switch (direction) {
        case 1:
          a = r.bottomLeft(), b = r.topLeft();
          break;
        case 2:
          a = r.topLeft(), b = r.topRight();
          break;
        case 3:
          a = r.topRight(), b = r.topLeft();
          break;
        case 8:
          a = r.bottomLeft(), b = r.topRight();
          break;
        case 9:
          a = r.topLeft(), b = r.bottomRight();
          break;
        default:
          break;
      }
      QLinearGradient g(a, b);
      g.setStops(stops);
      p.fillRect(r, g);
      return;
    }
  }
}

}  // namespace

// Straight edges are filled as one-pixel rectangles (a stroked line is drawn
// pixel by pixel); only the short 3D diagonals are stroked.
void ResultsChart::paintBar(QPainter& p, const QRect& r, const BarStyle& style) {
  const int d = style.depth;
  const QColor c = style.color;
  const QColor penColor = style.penColor;
  const bool pen = style.pen;
  const int x = r.left(), y = r.top(), w = r.width(), h = r.height();
  const int x2 = x + w - 1, y2 = y + h - 1;  // last pixel column and row
  p.setPen(Qt::NoPen);
  if (d > 0) {
    const QPoint side[4] = {QPoint(x2 + 1, y), QPoint(x2 + 1 + d, y - d),
                            QPoint(x2 + 1 + d, y2 + 1 - d), QPoint(x2 + 1, y2 + 1)};
    const QPoint top[4] = {QPoint(x, y), QPoint(x2 + 1, y), QPoint(x2 + 1 + d, y - d),
                           QPoint(x + d, y - d)};
    if (h > 0) {
      p.setBrush(c.darker(140));
      p.drawPolygon(side, 4);
    }
    p.setBrush(c.lighter(120));
    p.drawPolygon(top, 4);
    if (pen) {
      std::vector<QLine> diagonals = {QLine(x, y, x + d, y - d),
                                      QLine(x2 + 1, y, x2 + 1 + d, y - d)};
      if (h > 0) diagonals.emplace_back(x2 + 1, y2 + 1, x2 + 1 + d, y2 + 1 - d);
      p.setPen(QPen(penColor, 0));
      p.drawLines(diagonals.data(), int(diagonals.size()));
      p.setPen(Qt::NoPen);
      p.fillRect(QRect(x + d, y - d, w + 1, 1), penColor);
      if (h > 0) p.fillRect(QRect(x2 + 1 + d, y - d, 1, h + 1), penColor);
      if (h == 0) p.fillRect(QRect(x, y, w, 1), penColor);
    }
  }
  if (h > 0) {
    if (pen) {
      p.fillRect(r, penColor);
      if (w > 2 && h > 2) p.fillRect(r.adjusted(1, 1, -1, -1), c);
    } else {
      p.fillRect(r, c);
    }
  }
}

void ResultsChart::drawBackground(QPainter& p) const {
  const QRect r(0, 0, width(), height());
  if (!backImage_.isNull()) {
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, backImage_);
    p.restore();
  } else if (look_.gradientVisible) {
    FillGradient(p, r, look_.gradientStart, look_.gradientMiddle, look_.gradientEnd,
                 look_.gradientBalance, look_.gradientDirection);
  } else {
    p.fillRect(r, look_.backgroundColor);
  }
}

void ResultsChart::drawHeader(QPainter& p) const {
  int y = kHeaderTop;
  auto draw = [&](const QStringList& lines, const QFont& font, const QColor& color, bool visible) {
    if (!visible || lines.isEmpty()) return;
    y += kHeaderGap;
    p.setFont(font);
    p.setPen(color);
    const int lh = QFontMetrics(font).height();
    for (const QString& line : lines) {
      p.drawText(QRect(0, y, width(), lh), Qt::AlignHCenter | Qt::AlignTop, line);
      y += lh;
    }
  };
  draw(look_.titleLines, look_.titleFont, look_.titleColor, look_.titleVisible);
  draw(look_.subtitleLines, look_.subtitleFont, look_.subtitleColor, look_.subtitleVisible);
}

void ResultsChart::drawWalls(QPainter& p, const ChartLayout& l) const {
  if (!look_.view3DWalls) return;
  const int d = l.depth;
  const QPen edge(QColor(0x60, 0x60, 0x60));
  if (look_.backWallVisible && backImage_.isNull()) {
    const QRect r = l.backWall;
    if (look_.backWallGradient) {
      FillGradient(p, r, look_.backWallStart, QColor(), look_.backWallEnd, 50, 0);
    } else {
      p.fillRect(r, look_.backWallColor);
    }
    p.setPen(edge);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  if (look_.bottomWallVisible) {
    const int y = l.plot.bottom() + 1;
    QPolygon floor;
    if (d > 0) {
      floor << QPoint(l.plot.left(), y) << QPoint(l.plot.right() + 1, y)
            << QPoint(l.plot.right() + 1 + d, y - d) << QPoint(l.plot.left() + d, y - d);
    } else {
      floor << QPoint(l.plot.left(), y) << QPoint(l.plot.right() + 1, y)
            << QPoint(l.plot.right() + 1, y + ChartLayout::kWallStrip)
            << QPoint(l.plot.left(), y + ChartLayout::kWallStrip);
    }
    const QRect br = floor.boundingRect();
    QLinearGradient g(br.topLeft(), br.bottomLeft());
    g.setColorAt(0, look_.bottomWallStart);
    g.setColorAt(1, look_.bottomWallEnd);
    p.setPen(edge);
    p.setBrush(g);
    p.drawPolygon(floor);
  }
}

void ResultsChart::drawBars(QPainter& p, const ChartLayout& l) const {
  const int d = l.depth;
  const int dpr = int(std::lround(imagesDpr_));
  // A 3D bar is its top (the top face and the upper ends of the side),
  // rows that repeat all the way down, and its foot: both ends and one of
  // those rows come from a small image per colour, which is far cheaper than
  // filling the faces anew for every bar. Short bars are kept whole.
  const bool sprites = d > 0 && dpr >= 1 && qFuzzyCompare(imagesDpr_, qreal(dpr)) &&
                       p.transform().type() <= QTransform::TxTranslate;
  // The repeating row is stretched: pixel for pixel, never blended with
  // its neighbours.
  const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Left to right, so each bar's front covers its left neighbour's side.
  for (int k = 0; k < l.count; ++k) {
    BarStyle style{barColor(l.first + k), d, look_.barPen, look_.barPenColor};
    const QRect r = l.bars[size_t(k)];
    if (!sprites) {
      paintBar(p, r, style);
      continue;
    }
    const int x = r.left(), y = r.top(), w = r.width(), h = r.height();
    const int across = w + d + 1;  // front, side and the pen's right edge
    if (h <= d) {
      p.drawImage(QPoint(x, y - d), barSprite(style, w, h));
      continue;
    }
    // The template bar is d + 2 high: top rows 0..d, one repeating row d + 1,
    // foot rows d + 2 .. 2d + 2.
    const QImage& t = barSprite(style, w, -1);
    const int foot = y + h - d;  // first row of the foot
    p.drawImage(QRect(x, y - d, across, d + 1), t, QRect(0, 0, across * dpr, (d + 1) * dpr));
    if (foot > y + 1) {
      p.drawImage(QRect(x, y + 1, across, foot - y - 1), t,
                  QRect(0, (d + 1) * dpr, across * dpr, dpr));
    }
    p.drawImage(QRect(x, foot, across, d + 1), t,
                QRect(0, (d + 2) * dpr, across * dpr, (d + 1) * dpr));
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

const QImage& ResultsChart::barSprite(const BarStyle& style, int width, int height) const {
  const BarSpriteKey key{style.color.rgba(), style.penColor.rgba(), width, style.depth, height,
                         style.pen};
  auto it = barSprites_.find(key);
  if (it != barSprites_.end()) return *it;
  if (barSprites_.size() > 1024) barSprites_.clear();
  const int d = style.depth;
  const int h = height < 0 ? d + 2 : height;
  const int dpr = int(std::lround(imagesDpr_));
  QImage img(QSize(width + d + 1, h + d + 1) * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  QPainter bp(&img);
  paintBar(bp, QRect(0, d, width, h), style);
  bp.end();
  return *barSprites_.insert(key, img);
}

void ResultsChart::drawStaticLayer(QPainter& p, const ChartLayout& l) const {
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  LayerKey key;
  key.size = size();
  key.dpr = dpr;
  key.image = backImage_.isNull() ? 0 : backImage_.cacheKey();
  key.look = look_;
  key.plot = l.plot;
  key.backWall = l.backWall;
  key.depth = l.depth;
  key.nameScale = l.nameScale;
  key.nameForm = int(l.nameForm);
  key.nameRects = l.names;
  key.names.reserve(size_t(l.count));
  for (int k = 0; k < l.count; ++k) key.names.push_back(bars_[size_t(l.first + k)].name);
  if (!layerKey_ || !(*layerKey_ == key) || layer_.isNull()) {
    // An image, so the names can be given colours against what lies under them.
    QImage image(QSize(int(width() * dpr), int(height() * dpr)), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    QPainter lp(&image);
    drawBackground(lp);
    drawHeader(lp);
    drawWalls(lp, l);
    drawNames(lp, image, l);
    if (bars_.empty()) drawEmptyHint(lp, l);
    lp.end();
    layer_ = std::move(image);
    layerKey_ = std::move(key);
  }
  p.drawImage(0, 0, layer_);
}

void ResultsChart::prepareImages(const QPainter& p) const {
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  if (imagesDpr_ != dpr) {
    markGlyphs_.clear();
    markBoxes_.clear();
    barSprites_.clear();
    imagesDpr_ = dpr;
  }
  if (!(markGlyphsFont_ == marksFont_) || markGlyphsColor_ != look_.marksColor) {
    markGlyphs_.clear();
    markGlyphsFont_ = marksFont_;
    markGlyphsColor_ = look_.marksColor;
  }
}

}  // namespace qm
