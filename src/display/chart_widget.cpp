/*
 * Paints a bar chart of counts as a widget. setBars, setLook and setBackgroundImage drop the
 * cached layout; layout() then measures the header, counts and names, passes the sizes to
 * ComputeChartLayout and keeps the result until the next change or resize. A paint first brings
 * the image caches in line with the device pixel ratio and the marks font, then lays down a cached
 * layer with background, header, walls and names, and on top of it the bars and their counts. The
 * caches are filled inside const methods, so measuring and painting share state from one call to
 * the next.
 */
#include "display/chart_widget.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "display/chart_template.h"

namespace qm {

ChartLook::ChartLook() {
  // Sizes given to the QFont constructor are points, so their height in pixels depends on the
  // device; marksFont alone is set in pixels.
  titleFont = QFont(QStringLiteral("宋体"), 32);
  titleFont.setBold(true);
  subtitleFont = QFont(QStringLiteral("宋体"), 36);
  axisFont = QFont(QStringLiteral("黑体"), 18);
  axisFont.setBold(true);
  // Counts in a face with narrow digits, so four-digit counts stay clear of
  // each other with forty bars across a full-HD screen.
  marksFont = QFont(QStringLiteral("黑体"));
  marksFont.setPixelSize(17);
  marksFont.setBold(true);
}

namespace {

// Ends the last line with a break as well. SplitLines takes one trailing break off again, so {"A",
// "B"} comes back unchanged, while a list holding a single empty line comes back as an empty list.
QString JoinLines(const QStringList& lines) {
  QString s;
  for (const QString& l : lines) s += l + QStringLiteral("\r\n");
  return s;
}

QStringList SplitLines(const QString& text) {
  QString t = text;
  // The pairs must go first: turning lone CRs into LFs before that would make two breaks out of
  // each CR LF.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // One break at the end closes the last line and opens no new one, so "A\n" is one line and
  // "A\n\n" is "A" and an empty line.
  if (t.endsWith(QLatin1Char('\n'))) t.chop(1);
  return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

// One entry per upright character of a name written top to bottom.
QStringList Characters(const QString& s) {
  QStringList out;
  // Goes by code point, so a character outside the 16-bit range stays one entry instead of two
  // surrogate halves. Spaces are dropped and take up no row.
  for (char32_t c : s.toUcs4()) {
    if (QChar::isSpace(c)) continue;
    out << QString::fromUcs4(&c, 1);
  }
  return out;
}

// Fills r with a gradient of two or three colours (the middle one at
// balance percent) running in one of ten directions.
void FillGradient(QPainter& p, const QRectF& r, const QColor& start, const QColor& middle,
                  const QColor& end, int balance, int direction) {
  QGradientStops stops;
  stops << QGradientStop(0.0, start);
  // The clamp keeps the middle stop off both ends, where it would replace the start or end colour:
  // balance 0 lands at 0.01 and 100 at 0.99. An invalid middle colour leaves a two-colour
  // gradient.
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
        // Triangle i lies between corners i and i + 1, with sides[i] the midpoint of that edge;
        // the modulo closes the ring for i = 3. Along a diagonal both neighbours have covered the
        // same share of their gradient, so the colours meet without a seam.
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
      // The radius reaches the farthest corner, so the end colour falls just there: the whole
      // diagonal when starting from a corner, half of it from the centre.
      QRadialGradient g(c, direction == 7 ? diag / 2 : diag);
      g.setStops(stops);
      p.fillRect(r, g);
      return;
    }
    // A direction without a case of its own also ends up here and runs from top to bottom.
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
void ResultsChart::PaintBar(QPainter& p, const QRect& r, const BarStyle& style) {
  // r is the front face alone. The 3D faces reach d pixels further up and to the right, and the
  // pen adds one more column on the right, so the caller has to leave w + d + 1 columns and h + d
  // + 1 rows.
  const int d = style.depth;
  const QColor c = style.color;
  const QColor penColor = style.penColor;
  const bool pen = style.pen;
  const int x = r.left(), y = r.top(), w = r.width(), h = r.height();
  const int x2 = x + w - 1, y2 = y + h - 1;  // last pixel column and row
  p.setPen(Qt::NoPen);
  if (d > 0) {
    // The corners sit at x2 + 1 and y2 + 1, the outer edges of the last pixels, because a fill
    // without a pen stops at the outline; with x2 and y2 a gap would open between the faces and
    // the front.
    const QPoint side[4] = {QPoint(x2 + 1, y), QPoint(x2 + 1 + d, y - d),
                            QPoint(x2 + 1 + d, y2 + 1 - d), QPoint(x2 + 1, y2 + 1)};
    const QPoint top[4] = {QPoint(x, y), QPoint(x2 + 1, y), QPoint(x2 + 1 + d, y - d),
                           QPoint(x + d, y - d)};
    // A bar of height 0 has no side face; only its top is drawn, lying flat on the axis.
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
      // Width 0 is a cosmetic pen, which stays one pixel wide under a scaled painter.
      p.setPen(QPen(penColor, 0));
      p.drawLines(diagonals.data(), int(diagonals.size()));
      p.setPen(Qt::NoPen);
      p.fillRect(QRect(x + d, y - d, w + 1, 1), penColor);
      if (h > 0) p.fillRect(QRect(x2 + 1 + d, y - d, 1, h + 1), penColor);
      // Without a front there is no frame to give the top face its near edge, so that line is
      // drawn here.
      if (h == 0) p.fillRect(QRect(x, y, w, 1), penColor);
    }
  }
  if (h > 0) {
    if (pen) {
      // Fills everything with the pen colour, then the inside one pixel in from each edge. A front
      // no more than two pixels wide or high has no inside and stays in the pen colour.
      p.fillRect(r, penColor);
      if (w > 2 && h > 2) p.fillRect(r.adjusted(1, 1, -1, -1), c);
    } else {
      p.fillRect(r, c);
    }
  }
}

namespace {

// layout() reserves the header's height with these gaps and drawHeader spends them line by line;
// the two must agree or the lines run into the plot.
constexpr int kHeaderTop = 4;
// Edges of the count boxes, their arrows and colour squares.
constexpr QRgb kMarkEdge = 0x303030;
constexpr int kHeaderGap = 2;

}  // namespace

ResultsChart::ResultsChart(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the widget before a paint, so the paint itself has to cover the whole
  // area, which the static layer does first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}
ResultsChart::~ResultsChart() = default;

// The next call of layout() computes anew. A reference obtained from layout() earlier must not be
// used after this.
void ResultsChart::invalidateLayout() {
  layout_.reset();
  update();
}

void ResultsChart::setBars(const std::vector<ChartBar>& bars) {
  bars_ = bars;
  // Own colours do not outlive a new list of bars: they have to be set again after setBars. The
  // list stays as long as bars_, which setBarColor relies on for its range check.
  ownColors_.assign(bars_.size(), std::nullopt);
  invalidateLayout();
}

void ResultsChart::setLook(const ChartLook& look) {
  // An equal look costs nothing: neither the layout is dropped nor a repaint asked for.
  if (look == look_) return;
  look_ = look;
  invalidateLayout();
}

QString ResultsChart::titleText() const {
  return JoinLines(look_.titleLines);
}
void ResultsChart::setTitleText(const QString& text) {
  // Changes a copy and goes through setLook, so the comparison and the invalidation there apply to
  // texts as well.
  ChartLook l = look_;
  l.titleLines = SplitLines(text);
  setLook(l);
}
QString ResultsChart::subtitleText() const {
  return JoinLines(look_.subtitleLines);
}
void ResultsChart::setSubtitleText(const QString& text) {
  ChartLook l = look_;
  l.subtitleLines = SplitLines(text);
  setLook(l);
}

QColor ResultsChart::PaletteColor(int i) {
  static const QRgb pal[13] = {0x829BFE, 0xFCD124, 0x7CBC0D, 0xFD852F, 0xFDFEFC, 0xE24E21, 0x2938D6,
                               0xB79400, 0x5A8600, 0xD24600, 0xD3E5FA, 0xD8D8D8, 0x5F717B};
  // The % operator keeps the sign of i, so 13 is added before the second one: -1 gives 12, and 20
  // gives 7.
  return QColor(pal[((i % 13) + 13) % 13]);
}
QColor ResultsChart::barColor(int i) const {
  if (i >= 0 && i < int(ownColors_.size()) && ownColors_[size_t(i)]) return *ownColors_[size_t(i)];
  return PaletteColor(i);
}
bool ResultsChart::hasOwnColor(int i) const {
  return i >= 0 && i < int(ownColors_.size()) && ownColors_[size_t(i)].has_value();
}
void ResultsChart::setBarColor(int i, const QColor& c) {
  if (i < 0 || i >= int(ownColors_.size())) return;
  // A repaint is enough. Bar colours enter neither the layout nor the key of the static layer, and
  // the bar images are kept by colour.
  ownColors_[size_t(i)] = c;
  update();
}

int ResultsChart::barLeft(int i) const {
  const ChartLayout& l = layout();
  if (i >= 0 && i < int(l.barLefts.size())) return l.barLefts[size_t(i)];
  return 0;
}
int ResultsChart::barWidth() const {
  return bars_.empty() ? 0 : layout().barWidth;
}

bool ResultsChart::saveTemplate(const QString& path, QString* error) const {
  QSaveFile f(path);
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure at
  // any of the three steps leaves an existing template as it was.
  if (!f.open(QIODevice::WriteOnly) || f.write(ChartTemplateBytes(look_)) < 0 || !f.commit()) {
    if (error) *error = QStringLiteral("无法保存模板文件“%1”：%2").arg(path, f.errorString());
    return false;
  }
  return true;
}

bool ResultsChart::loadTemplate(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("无法打开模板文件“%1”：%2").arg(path, f.errorString());
    return false;
  }
  QString why;
  // Reads one byte past the limit, so that an oversized file arrives longer than allowed and can
  // be told from one that just fits, without reading all of it.
  const std::optional<ChartLook> look = ParseChartTemplate(f.read(kMaxChartTemplateSize + 1), &why);
  if (!look) {
    if (error) *error = QStringLiteral("无法加载模板文件“%1”：%2").arg(path, why);
    return false;
  }
  // Reached only with a parsed look; a file that fails to open or parse leaves the present look in
  // place.
  setLook(*look);
  return true;
}

void ResultsChart::setBackgroundImage(const QImage& img) {
  // A null image brings back the gradient or plain colour of the look.
  backImage_ = img;
  invalidateLayout();
}

void ResultsChart::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layout_.reset();
}

bool ResultsChart::stackedNames() const {
  // Windows puts an "@" before the name of a vertical face. Such a face at 270 degrees means
  // upright characters one below the other, not a line turned on its side.
  return look_.axisAngle == 270 && look_.axisFont.family().contains(QLatin1Char('@'));
}

QFont ResultsChart::nameFont() const {
  // A vertical face is drawn as its horizontal twin, one character a line.
  QFont f = look_.axisFont;
  if (f.family().contains(QLatin1Char('@'))) f.setFamily(f.family().remove(QLatin1Char('@')));
  return f;
}

const ChartLayout& ResultsChart::layout() const {
  // A hidden widget learns of a new size before its resize event arrives.
  if (layout_ && layoutSize_ == size()) return *layout_;
  ChartLayoutInput in;
  in.size = size();
  // Kept beside the layout, so that the test above notices a size it was not computed for.
  layoutSize_ = size();
  in.marginLeft = look_.marginLeft;
  in.marginRight = look_.marginRight;
  in.marginBottom = look_.marginBottom;
  in.view3D = look_.view3D;
  in.depth3DPercent = look_.depth3DPercent;
  in.barWidthPercent = look_.barWidthPercent;
  in.maxBarsPerPage = look_.maxBarsPerPage;
  in.page = look_.page;
  in.marksVisible = look_.marksVisible;
  in.alternate = look_.alternate;

  int header = 0;
  auto addLines = [&](const QStringList& lines, const QFont& font, bool visible) {
    if (!visible || lines.isEmpty()) return;
    // Each visible block takes one gap and a font height per line. Two title lines of height 40
    // and no subtitle make 2 + 80, and the top space brings that to 86, just where drawHeader
    // stops.
    header += kHeaderGap + QFontMetrics(font).height() * int(lines.size());
  };
  addLines(look_.titleLines, look_.titleFont, look_.titleVisible);
  addLines(look_.subtitleLines, look_.subtitleFont, look_.subtitleVisible);
  in.headerHeight = header > 0 ? header + kHeaderTop : 0;

  const QFontMetrics markFm(look_.marksFont);
  const QFontMetricsF markFmF(look_.marksFont);
  const QFont nf = nameFont();
  const QFontMetrics nameFm(nf);
  // The widths hold for one font only. The limit keeps the cache from growing without end when
  // names keep changing; past it, all are measured again.
  if (!(nameWidthsFont_ == nf) || nameWidths_.size() > 4000) {
    nameWidths_.clear();
    nameWidthsFont_ = nf;
  }
  // Names come back with every reload; measure each once.
  auto nameWidth = [&](const QString& text) {
    auto it = nameWidths_.find(text);
    if (it == nameWidths_.end()) it = nameWidths_.insert(text, nameFm.horizontalAdvance(text));
    return *it;
  };
  const bool stacked = stackedNames();
  in.values.reserve(bars_.size());
  in.markTextSizes.reserve(bars_.size());
  in.nameSizes.reserve(bars_.size());
  for (const ChartBar& b : bars_) {
    in.values.push_back(b.value);
    // Measured digit by digit as drawMarks sets them, and rounded up so the box is not a fraction
    // too narrow.
    in.markTextSizes.emplace_back(int(std::ceil(MarkTextWidth(markFmF, QString::number(b.value)))),
                                  markFm.height());
    QSize ns;
    if (stacked) {
      const QStringList chars = Characters(b.name);
      int w = 0;
      for (const QString& c : chars) w = std::max(w, nameWidth(c));
      // One row per character, as wide as the widest: three characters with a line height of 20
      // and a greatest width of 18 take 18 by 60.
      ns = QSize(w, nameFm.height() * int(chars.size()));
    } else {
      ns = QSize(nameWidth(b.name), nameFm.height());
      // A quarter turn swaps the sides: a name of 80 by 20 takes 20 by 80. At angles other than 90
      // and 270 the name is measured flat, and drawNames draws it flat too.
      if (look_.axisAngle == 90 || look_.axisAngle == 270) ns.transpose();
    }
    in.nameSizes.push_back(ns);
  }
  layout_ = ComputeChartLayout(in);
  return *layout_;
}

void ResultsChart::drawBackground(QPainter& p) const {
  const QRect r(0, 0, width(), height());
  // A picture wins over the gradient, and the gradient over the plain colour. The picture is
  // stretched to the widget without keeping its proportions.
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
    // Skips the same blocks as addLines in layout(), so the lines stay within the height reserved
    // there.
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
  // The wall would cover a background picture, so it is left out when there is one.
  if (look_.backWallVisible && backImage_.isNull()) {
    const QRect r = l.backWall;
    if (look_.backWallGradient) {
      // The invalid middle colour leaves only the start and end stops, so the balance of 50 has no
      // effect here.
      FillGradient(p, r, look_.backWallStart, QColor(), look_.backWallEnd, 50, 0);
    } else {
      p.fillRect(r, look_.backWallColor);
    }
    p.setPen(edge);
    p.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen reaches one pixel beyond the rectangle on the right and at the
    // bottom, hence the smaller one.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  if (look_.bottomWallVisible) {
    // QRect::bottom() is the last row inside the plot, so this is the first row below it. From
    // there the floor runs back by the depth in 3D, or down as a flat strip.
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

const QStaticText& ResultsChart::cachedText(const QString& text, const QFont& font) const {
  // Holds laid-out texts for one font at a time and starts afresh past the limit. The reference
  // returned belongs to the cache and must be used before the next call, which may empty it.
  if (!(nameTextsFont_ == font) || nameTexts_.size() > 4000) {
    nameTexts_.clear();
    nameTextsFont_ = font;
  }
  auto it = nameTexts_.find(text);
  if (it == nameTexts_.end()) {
    QStaticText st(text);
    // By default QStaticText guesses the format, and a name that looks like markup would lose its
    // tags.
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    // Lays the text out in this font now, so that size(), by which drawNames centres it, is right
    // before the first draw.
    st.prepare(QTransform(), font);
    it = nameTexts_.insert(text, st);
  }
  return *it;
}

// Adds up single advances because drawMarks places the digits one at a time; the width of the
// whole string could differ through kerning and put the count off centre.
qreal ResultsChart::MarkTextWidth(const QFontMetricsF& fm, const QString& text) {
  qreal w = 0;
  for (QChar c : text) w += fm.horizontalAdvance(c);
  return w;
}

// Needs prepareImages to have run: the glyph is drawn at imagesDpr_ and in markGlyphsColor_, and a
// cached one is returned without checking either.
const ResultsChart::MarkGlyph& ResultsChart::markGlyph(QChar c) const {
  auto it = markGlyphs_.find(c);
  if (it != markGlyphs_.end()) return *it;
  const QFontMetricsF fm(look_.marksFont);
  const qreal dpr = imagesDpr_;
  // Drawn with room all round, then cut down to the ink on whole pixels, so
  // each count blends as few pixels as it can.
  const int pad = int(std::ceil(fm.height() / 3)) + 1;
  MarkGlyph g;
  g.advance = fm.horizontalAdvance(c);
  const QSize logical(int(std::ceil(g.advance)) + 2 * pad, int(std::ceil(fm.height())) + 2 * pad);
  QImage full(logical * dpr, QImage::Format_ARGB32_Premultiplied);
  full.setDevicePixelRatio(dpr);
  full.fill(Qt::transparent);
  QPainter gp(&full);
  gp.setFont(look_.marksFont);
  gp.setPen(markGlyphsColor_);
  gp.drawText(QPointF(pad, pad + fm.ascent()), QString(c));
  gp.end();
  QRect ink;
  for (int y = 0; y < full.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(full.constScanLine(y));
    for (int x = 0; x < full.width(); ++x) {
      if (qAlpha(line[x]) != 0) ink |= QRect(x, y, 1, 1);
    }
  }
  // A character without ink keeps a null image but still has its advance, so drawMarks skips the
  // picture and moves on.
  if (!ink.isEmpty()) {
    // Rounds outwards to whole logical pixels, so the cut loses no ink. At a ratio of 2, ink in
    // device columns 5 to 10 gives logical columns 2 to 5, which are device columns 4 to 11.
    const QRect cell(QPoint(int(std::floor(ink.left() / dpr)), int(std::floor(ink.top() / dpr))),
                     QPoint(int(std::ceil((ink.right() + 1) / dpr)) - 1,
                            int(std::ceil((ink.bottom() + 1) / dpr)) - 1));
    g.image = full.copy(QRect((cell.topLeft() * dpr), cell.size() * dpr));
    g.image.setDevicePixelRatio(dpr);
    // The text's top-left corner was drawn at (pad, pad); taking that off makes the offset
    // relative to the corner drawMarks passes. It is negative where ink overhangs.
    g.offset = QPointF(cell.left() - pad, cell.top() - pad);
  }
  return *markGlyphs_.insert(c, g);
}

const QImage& ResultsChart::markBox(QSize size) const {
  // Width in the upper half, height in the lower, so that 30 by 20 and 20 by 30 stay apart.
  const quint64 key = (quint64(quint32(size.width())) << 32) | quint32(size.height());
  auto it = markBoxes_.find(key);
  if (it != markBoxes_.end()) return *it;
  if (markBoxes_.size() > 64) markBoxes_.clear();
  QImage img(size * imagesDpr_, QImage::Format_RGB32);  // opaque: copied, not blended
  img.setDevicePixelRatio(imagesDpr_);
  const QRect m(QPoint(0, 0), size);
  QPainter bp(&img);
  QLinearGradient g(m.topLeft(), m.bottomLeft());
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, QColor(0xFF, 0xF4, 0xB0));
  bp.fillRect(m, kMarkEdge);
  bp.fillRect(m.adjusted(1, 1, -1, -1), g);
  bp.end();
  return *markBoxes_.insert(key, img);
}

void ResultsChart::drawBars(QPainter& p, const ChartLayout& l) const {
  const int d = l.depth;
  // The source rectangles below count whole device pixels, so images serve only at a whole ratio
  // and under a painter that is at most shifted. A ratio of 1.5 rounds to 2, fails the comparison,
  // and PaintBar draws each bar directly.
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
    // Rectangles are counted from the start of the page, bars from the start of the whole list:
    // with first = 20, k = 3 is bar 23.
    BarStyle style{barColor(l.first + k), d, look_.barPen, look_.barPenColor};
    const QRect r = l.bars[size_t(k)];
    if (!sprites) {
      PaintBar(p, r, style);
      continue;
    }
    const int x = r.left(), y = r.top(), w = r.width(), h = r.height();
    const int across = w + d + 1;  // front, side and the pen's right edge
    // The foot starts at y + h - d, which for such a bar lies within the top piece, so the two
    // cannot be put together.
    if (h <= d) {
      p.drawImage(QPoint(x, y - d), barSprite(style, w, h));
      continue;
    }
    // The template bar is d + 2 high: top rows 0..d, one repeating row d + 1,
    // foot rows d + 2 .. 2d + 2.
    const QImage& t = barSprite(style, w, -1);
    const int foot = y + h - d;  // first row of the foot
    p.drawImage(QRect(x, y - d, across, d + 1), t, QRect(0, 0, across * dpr, (d + 1) * dpr));
    // With y = 50, h = 100 and d = 10 the top covers rows 40 to 50, the stretched row 51 to 139
    // and the foot 140 to 150. At h = d + 1 the foot follows the top directly and nothing is
    // stretched.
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
  // A negative height asks for the template bar. It goes into the key as it is, so the template is
  // not mixed up with a real bar d + 2 high.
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
  // The front starts d rows down to leave room for the top face; the extra row and column of the
  // image take the pen's outer edges.
  PaintBar(bp, QRect(0, d, width, h), style);
  bp.end();
  return *barSprites_.insert(key, img);
}

void ResultsChart::drawMarks(QPainter& p, const ChartLayout& l) const {
  if (!look_.marksVisible) return;
  const int d = l.depth;
  const QColor edge = kMarkEdge;
  const QFontMetricsF fm(look_.marksFont);
  const qreal textHeight = fm.height();
  // Boxes with their edges and arrows first, then symbols and text.
  for (int k = 0; k < l.count; ++k) {
    const QRect m = l.marks[size_t(k)];
    if (m.isEmpty()) continue;
    // The arrow points at the middle of the top face, half the depth to the right and up. With a
    // bar top at 200, a depth of 10 and a box ending at 180, it fills rows 181 to 194.
    const int ax = l.barCenter(k) + d / 2;
    const int from = l.bars[size_t(k)].top() - d / 2 - 1;
    if (from > m.bottom()) {
      p.fillRect(QRect(ax, m.bottom() + 1, 1, from - m.bottom()), edge);
    }
    p.drawImage(m.topLeft(), markBox(m.size()));
  }
  for (int k = 0; k < l.count; ++k) {
    const QRect m = l.marks[size_t(k)];
    if (m.isEmpty()) continue;
    QRect text = m;
    if (l.markSymbols) {
      // A box 25 high gets a square of 17, four rows below its top edge. With the box at column
      // 100 the square covers 103 to 119 and the count is centred in what begins at 122.
      const int s = std::max(4, m.height() - 2 - 6);
      const QRect sym(m.left() + 3, m.top() + (m.height() - s) / 2, s, s);
      p.fillRect(sym, edge);
      p.fillRect(sym.adjusted(1, 1, -1, -1), barColor(l.first + k));
      text.setLeft(sym.right() + 3);
      text.setRight(m.right() - 1);
    }
    const QString count = QString::number(bars_[size_t(l.first + k)].value);
    qreal x = text.left() + (text.width() - MarkTextWidth(fm, count)) / 2.0;
    const qreal top = text.top() + (text.height() - textHeight) / 2.0;
    for (QChar c : count) {
      const MarkGlyph& g = markGlyph(c);
      if (!g.image.isNull()) p.drawImage(QPointF(x, top) + g.offset, g.image);
      x += g.advance;
    }
  }
}

void ResultsChart::drawNames(QPainter& p, const ChartLayout& l) const {
  // Shrunk names are drawn in a smaller font, not under a scaled painter, so
  // their laid-out text can be kept between redraws.
  QFont font = nameFont();
  if (l.nameScale < 1.0) {
    // The font may be set in points, where pixelSize() is -1; QFontInfo gives the size in use.
    const int px = QFontInfo(font).pixelSize();
    // Rounded down so the name does not outgrow its scaled space: 24 pixels at 0.7 give 16. A
    // pixel size of 0 is not valid, hence the lower bound.
    font.setPixelSize(std::max(1, int(std::floor(px * l.nameScale))));
  }
  const QFontMetrics fm(font);
  p.setFont(font);
  p.setPen(look_.axisColor);
  const bool stacked = stackedNames();
  for (int k = 0; k < l.count; ++k) {
    const QString& name = bars_[size_t(l.first + k)].name;
    const QRect r = l.names[size_t(k)];
    const double cx = r.left() + r.width() / 2.0;
    if (stacked) {
      const int lh = fm.height();
      int y = r.top();
      // Splits the name just as layout() did when measuring, so the rows match the height allowed
      // for them.
      for (const QString& c : Characters(name)) {
        const QStaticText& st = cachedText(c, font);
        p.drawStaticText(QPointF(cx - st.size().width() / 2.0, y), st);
        y += lh;
      }
    } else if (look_.axisAngle == 270 || look_.axisAngle == 90) {
      const int adv = fm.horizontalAdvance(name);
      p.save();
      if (look_.axisAngle == 270) {
        // After the turn, x runs down the screen, so the name starts at the top of its rectangle.
        p.translate(cx, r.top());
        p.rotate(90);  // reads top to bottom
      } else {
        // Here x runs upwards, so the start moves down by the name's length: at a top of 500 and a
        // length of 80 the name starts at 580 and ends at 500.
        p.translate(cx, r.top() + adv);
        p.rotate(-90);  // reads bottom to top
      }
      // The box lies evenly about the turned x axis, which centres the line on cx.
      p.drawText(QRectF(0, -fm.height() / 2.0, adv, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 name);
      p.restore();
    } else {
      const QStaticText& st = cachedText(name, font);
      p.drawStaticText(QPointF(cx - st.size().width() / 2.0, r.top()), st);
    }
  }
}

void ResultsChart::drawStaticLayer(QPainter& p, const ChartLayout& l) const {
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // Holds what the four drawing steps below depend on; a new input to one of them must be added
  // here, or the old layer stays on screen. Counts and bar colours are left out on purpose of
  // reuse: while geometry and names stay the same, new counts redraw only bars and marks.
  LayerKey key;
  key.size = size();
  key.dpr = dpr;
  // The cache key stands for the picture's content, which spares comparing pixels.
  key.image = backImage_.isNull() ? 0 : backImage_.cacheKey();
  key.look = look_;
  key.plot = l.plot;
  key.backWall = l.backWall;
  key.depth = l.depth;
  key.nameScale = l.nameScale;
  key.nameRects = l.names;
  key.names.reserve(size_t(l.count));
  for (int k = 0; k < l.count; ++k) key.names.push_back(bars_[size_t(l.first + k)].name);
  if (!layerKey_ || !(*layerKey_ == key) || layer_.isNull()) {
    // The pixmap is sized in device pixels, while the drawing steps keep working in logical ones:
    // 1000 wide at 1.5 makes 1500.
    QPixmap pixmap(QSize(int(width() * dpr), int(height() * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    QPainter lp(&pixmap);
    drawBackground(lp);
    drawHeader(lp);
    drawWalls(lp, l);
    drawNames(lp, l);
    lp.end();
    layer_ = pixmap;
    layerKey_ = std::move(key);
  }
  p.drawPixmap(0, 0, layer_);
}

void ResultsChart::prepareImages(const QPainter& p) const {
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // Boxes, glyphs and bars are all drawn for one pixel ratio, so a window moved to another screen
  // drops all three. The marks font and colour touch the glyphs alone.
  if (imagesDpr_ != dpr) {
    markGlyphs_.clear();
    markBoxes_.clear();
    barSprites_.clear();
    imagesDpr_ = dpr;
  }
  if (!(markGlyphsFont_ == look_.marksFont) || markGlyphsColor_ != look_.marksColor) {
    markGlyphs_.clear();
    markGlyphsFont_ = look_.marksFont;
    markGlyphsColor_ = look_.marksColor;
  }
}

void ResultsChart::paintChart(QPainter& p) const {
  // The drawing steps share this reference, so none of them may call something that resets or
  // recomputes the layout.
  const ChartLayout& l = layout();
  prepareImages(p);
  drawStaticLayer(p, l);
  drawBars(p, l);
  drawMarks(p, l);
}

void ResultsChart::paintEvent(QPaintEvent*) {
  {
    // The inner block ends the painter before the signal goes out; a widget takes only one active
    // painter, and a slot may want its own.
    QPainter p(this);
    paintChart(p);
  }
  Q_EMIT afterDraw();
}

void ResultsChart::mouseDoubleClickEvent(QMouseEvent* e) {
  // Qt sends an ordinary press before the double click, so on a bar barClicked comes first.
  if (e->button() == Qt::LeftButton) Q_EMIT doubleClicked();
}

void ResultsChart::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const ChartLayout& l = layout();
  const QPoint pt = e->position().toPoint();
  for (int k = 0; k < l.count; ++k) {
    const QRect r = l.bars[size_t(k)];
    // The bar with its 3D faces; a short bar keeps a strip above the axis
    // that can be clicked, so bars without votes can be picked too.
    const int top = std::min(r.top(), l.plot.bottom() - 10) - l.depth;
    const QRect hit(QPoint(r.left(), top),
                    QPoint(r.left() + r.width() - 1 + l.depth, l.plot.bottom()));
    if (hit.contains(pt)) {
      // Reports the index in the whole list, not the place on the page.
      Q_EMIT barClicked(l.first + k);
      return;
    }
  }
}

}  // namespace qm
