// The chart's texts: the counts above the bars and the names under them.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "display/chart_text.h"
#include "display/results_chart.h"

namespace qm {

// Goes by code points and not by QChar, so a rare Chinese character stored as a surrogate pair
// stays one entry. Spaces are left out: "A B" gives "A" and "B".
QStringList UprightCharacters(const QString& s) {
  QStringList out;
  for (char32_t c : s.toUcs4()) {
    if (QChar::isSpace(c)) continue;
    out << QString::fromUcs4(&c, 1);
  }
  return out;
}

// Keeps laid-out text for one font at a time; asking with another font empties the cache. Use the
// returned reference before the next call, which may clear or rearrange the entries.
const QStaticText& ResultsChart::cachedText(const QString& text, const QFont& font) const {
  if (!(nameTextsFont_ == font) || nameTexts_.size() > 4000) {
    nameTexts_.clear();
    nameTextsFont_ = font;
  }
  auto it = nameTexts_.find(text);
  if (it == nameTexts_.end()) {
    QStaticText st(text);
    // Keeps a name that looks like markup from being laid out as rich text.
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out now for this font, so that size() is right before the first drawing. The painter
    // should carry the same font, or Qt lays the text out again.
    st.prepare(QTransform(), font);
    it = nameTexts_.insert(text, st);
  }
  return *it;
}

// Adds the advances one character at a time, without kerning, because drawMarks places the glyph
// images by the same steps; a width measured for the whole string could put the count off centre.
qreal ResultsChart::markTextWidth(const QFontMetricsF& fm, const QString& text) {
  qreal w = 0;
  for (QChar c : text) w += fm.horizontalAdvance(c);
  return w;
}

// Renders a character once and keeps its image, its advance and the image's offset from the text
// position. The key is the character alone, so entries hold only while marksFont_,
// markGlyphsColor_ and imagesDpr_ stay the same.
const ResultsChart::MarkGlyph& ResultsChart::markGlyph(QChar c) const {
  auto it = markGlyphs_.find(c);
  if (it != markGlyphs_.end()) return *it;
  const QFontMetricsF fm(marksFont_);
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
  gp.setFont(marksFont_);
  // Counts stand on their light boxes; a colour that does not stand out
  // from them gets an outline.
  const TextInk onBox =
      inkOver({qRgb(255, 255, 255), qRgb(0xFF, 0xF4, 0xB0)}, markGlyphsColor_, false);
  // The outline is eight copies shifted by one pixel each way, drawn first so that the character
  // itself lies on top.
  if (onBox.outline) {
    gp.setPen(*onBox.outline);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dx != 0 || dy != 0) gp.drawText(QPointF(pad + dx, pad + dy + fm.ascent()), QString(c));
  }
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
  // A character without ink keeps a null image but still has its advance, so callers skip the
  // drawing and move on.
  if (!ink.isEmpty()) {
    // Rounds outwards to whole logical pixels. At a ratio of 2, ink from 13 to 22 across gives a
    // cell from 6 to 11, which copies device pixels 12 to 23.
    const QRect cell(QPoint(int(std::floor(ink.left() / dpr)), int(std::floor(ink.top() / dpr))),
                     QPoint(int(std::ceil((ink.right() + 1) / dpr)) - 1,
                            int(std::ceil((ink.bottom() + 1) / dpr)) - 1));
    g.image = full.copy(QRect((cell.topLeft() * dpr), cell.size() * dpr));
    g.image.setDevicePixelRatio(dpr);
    // Takes the padding off again, so callers add the offset to the top left of the text. It turns
    // negative where ink or outline reaches outside, as with a cell at 6 and a pad of 9, which
    // gives -3.
    g.offset = QPointF(cell.left() - pad, cell.top() - pad);
  }
  return *markGlyphs_.insert(c, g);
}

// Boxes are shared by size, with the width in the upper 32 bits of the key and the height in the
// lower. They hold only while imagesDpr_ stays the same.
const QImage& ResultsChart::markBox(QSize size) const {
  const quint64 key = (quint64(quint32(size.width())) << 32) | quint32(size.height());
  auto it = markBoxes_.find(key);
  if (it != markBoxes_.end()) return *it;
  if (markBoxes_.size() > 64) markBoxes_.clear();
  QImage img(size * imagesDpr_, QImage::Format_RGB32);  // opaque: copied, not blended
  img.setDevicePixelRatio(imagesDpr_);
  const QRect m(QPoint(0, 0), size);
  QPainter bp(&img);
  QLinearGradient g(m.topLeft(), m.bottomLeft());
  // markGlyph weighs the text colour against these two end colours, so both places have to change
  // together.
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, QColor(0xFF, 0xF4, 0xB0));
  // The edge colour fills the whole box and the gradient leaves one pixel of it showing as the
  // border.
  bp.fillRect(m, kMarkEdge);
  bp.fillRect(m.adjusted(1, 1, -1, -1), g);
  bp.end();
  return *markBoxes_.insert(key, img);
}

void ResultsChart::drawMarks(QPainter& p, const ChartLayout& l) const {
  if (!look_.marksVisible) return;
  const int d = l.depth;
  // kMarkEdge has no alpha bits, but QColor ignores alpha when built from a QRgb, so the edge is
  // opaque.
  const QColor edge = kMarkEdge;
  const QFontMetricsF fm(marksFont_);
  const qreal textHeight = fm.height();
  // Boxes with their edges and arrows first, then symbols and text.
  for (int k = 0; k < l.count; ++k) {
    const QRect m = l.marks[size_t(k)];
    if (m.isEmpty()) continue;
    const int ax = l.barCenter(k) + d / 2;
    const int from = l.bars[size_t(k)].top() - d / 2 - 1;
    // The arrow fills the pixels between box and bar: with the box ending at 100 and from at 110
    // it covers 101 to 110. Without room between them it is left out.
    if (from > m.bottom()) {
      p.fillRect(QRect(ax, m.bottom() + 1, 1, from - m.bottom()), edge);
    }
    p.drawImage(m.topLeft(), markBox(m.size()));
  }
  if (l.marksUpright) {
    // Columns of digits, from the glyph images while they keep their size.
    QFont small = marksFont_;
    // QFontInfo gives the real pixel size even for a font set in points, where QFont itself would
    // answer -1.
    if (l.markScale < 1.0)
      small.setPixelSize(std::max(1, int(std::floor(QFontInfo(small).pixelSize() * l.markScale))));
    const QFontMetricsF sfm(small);
    p.setFont(small);
    p.setPen(look_.marksColor);
    // Digits have no descenders, so the ascent and one pixel are enough: an ascent of 14.3 gives
    // steps of 16.
    const qreal pitch =
        l.markScale < 1.0 ? std::ceil(sfm.ascent()) + 1 : std::ceil(fm.ascent()) + 1;
    for (int k = 0; k < l.count; ++k) {
      const QRect m = l.marks[size_t(k)];
      if (m.isEmpty()) continue;
      const qreal cx = m.left() + m.width() / 2.0;
      qreal y = m.top() + 1;
      for (QChar c : QString::number(bars_[size_t(l.first + k)].value)) {
        // The cached images exist at full size only; shrunken digits are drawn as text.
        if (l.markScale < 1.0) {
          p.drawText(QPointF(cx - sfm.horizontalAdvance(c) / 2.0, y + sfm.ascent()), QString(c));
        } else {
          const MarkGlyph& g = markGlyph(c);
          if (!g.image.isNull()) p.drawImage(QPointF(cx - g.advance / 2.0, y) + g.offset, g.image);
        }
        y += pitch;
      }
    }
    return;
  }
  for (int k = 0; k < l.count; ++k) {
    const QRect m = l.marks[size_t(k)];
    if (m.isEmpty()) continue;
    QRect text = m;
    if (l.markSymbols) {
      // A box 20 high gets a square of 12, placed 4 below its top. The count is then centred in
      // what remains to the right of it.
      const int s = std::max(4, m.height() - 2 - 6);
      const QRect sym(m.left() + 3, m.top() + (m.height() - s) / 2, s, s);
      p.fillRect(sym, edge);
      p.fillRect(sym.adjusted(1, 1, -1, -1), barColor(l.first + k));
      text.setLeft(sym.right() + 3);
      text.setRight(m.right() - 1);
    }
    const QString count = QString::number(bars_[size_t(l.first + k)].value);
    qreal x = text.left() + (text.width() - markTextWidth(fm, count)) / 2.0;
    const qreal top = text.top() + (text.height() - textHeight) / 2.0;
    for (QChar c : count) {
      const MarkGlyph& g = markGlyph(c);
      if (!g.image.isNull()) p.drawImage(QPointF(x, top) + g.offset, g.image);
      x += g.advance;
    }
  }
}

namespace {

// Relative luminance of an sRGB colour, as the readability guidelines
// define it; the channels' curve from a table, since every name's
// background is weighed pixel by pixel.
double Luminance(QRgb c) {
  static const std::array<double, 256> linear = [] {
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v) {
      const double x = v / 255.0;
      t[size_t(v)] = x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  // The weights add up to 1, so black gives 0 and white 1.
  return 0.2126 * linear[size_t(qRed(c))] + 0.7152 * linear[size_t(qGreen(c))] +
         0.0722 * linear[size_t(qBlue(c))];
}

}  // namespace

// The lighter colour goes on top, so the order of the arguments does not matter. The result runs
// from 1 for equal colours to 21 for black and white.
double ResultsChart::contrastRatio(QRgb a, QRgb b) {
  double la = Luminance(a), lb = Luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

// Judges a colour by its worst contrast over all the background pixels. A chosen colour is kept
// even if it reads badly and just gains an outline; an automatic one is black or white, whichever
// has the better worst case.
ResultsChart::TextInk ResultsChart::inkOver(const std::vector<QRgb>& background,
                                            const QColor& chosen, bool automatic) {
  auto worst = [&](QRgb c) {
    // 21 is the highest ratio there is, so an empty background counts as readable, and automatic
    // ink is then black without an outline.
    double w = 21.0;
    for (QRgb b : background) w = std::min(w, contrastRatio(c, b));
    return w;
  };
  constexpr double kReadable = 4.5;
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
  TextInk ink;
  ink.color = automatic ? (worst(black) >= worst(white) ? QColor(black) : QColor(white)) : chosen;
  if (worst(ink.color.rgb()) < kReadable) {
    const QRgb c = ink.color.rgb();
    // Picked to stand out from the ink, not from the background. Over black and white pixels
    // mixed, both inks have a worst ratio of 1, so automatic ink is black with a white outline.
    ink.outline = QColor(contrastRatio(c, black) >= contrastRatio(c, white) ? black : white);
  }
  return ink;
}

namespace {

// Up to about a hundred pixels of r, spread evenly, in device pixels.
std::vector<QRgb> SamplePixels(const QImage& image, const QRect& r) {
  std::vector<QRgb> out;
  const qreal dpr = image.devicePixelRatio();
  const QRect d = QRect(QPoint(int(r.left() * dpr), int(r.top() * dpr)),
                        QSize(int(std::ceil(r.width() * dpr)), int(std::ceil(r.height() * dpr))))
                      .intersected(image.rect());
  if (d.isEmpty()) return out;
  // An area of 200 by 50 gives a step of 10, so 20 by 5 pixels are read; areas of up to 100 pixels
  // are read in full.
  const int step = std::max(1, int(std::sqrt(double(d.width()) * d.height() / 100.0)));
  for (int y = d.top(); y <= d.bottom(); y += step) {
    // Reading QRgb values straight from the line requires an image with 32 bits to the pixel.
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = d.left(); x <= d.right(); x += step) out.push_back(line[x]);
  }
  return out;
}

}  // namespace

// Paints the background alone into an image of the widget's size and samples it there, giving one
// list for each rectangle in the same order.
std::vector<std::vector<QRgb>> ResultsChart::backgroundUnder(
    const std::vector<QRect>& rects) const {
  QImage image(size(), QImage::Format_RGB32);
  QPainter p(&image);
  drawBackground(p);
  p.end();
  std::vector<std::vector<QRgb>> out;
  for (const QRect& r : rects) out.push_back(SamplePixels(image, r));
  return out;
}

void ResultsChart::drawNames(QPainter& p, const QImage& under, const ChartLayout& l) const {
  // Shrunk names are drawn in a smaller font, not under a scaled painter, so
  // their laid-out text can be kept between redraws.
  QFont font = nameFont();
  if (l.nameScale != 1.0) {
    const int px = QFontInfo(font).pixelSize();
    // The small addition keeps a product that rounding left just under a whole number, such as
    // 13.9999999, from losing a pixel.
    font.setPixelSize(std::max(1, int(std::floor(px * l.nameScale + 1e-6))));
  }
  const QFontMetrics fm(font);
  p.setFont(font);
  // At least 1, which also keeps the offset loops below moving, as they step by this amount. A
  // type of 28 pixels gets 2.
  const int halo = std::max(1, int(std::lround(QFontInfo(font).pixelSize() / 14.0)));
  const bool turned = !stackedNames() && (look_.axisAngle == 270 || look_.axisAngle == 90);
  // Every name's background is read before any name is drawn over it.
  std::vector<TextInk> inks;
  inks.reserve(size_t(l.count));
  for (int k = 0; k < l.count; ++k)
    inks.push_back(
        inkOver(SamplePixels(under, l.names[size_t(k)]), look_.axisColor, look_.axisColorAuto));
  for (int k = 0; k < l.count; ++k) {
    const int j = l.first + k;
    // Numbers count on across pages: with l.first at 20, the first name shown is 21.
    const bool numbers = l.nameForm == NameForm::Number || l.nameForm == NameForm::UprightNumber;
    const QString text = numbers ? QString::number(j + 1) : bars_[size_t(j)].name;
    const QRect r = l.names[size_t(k)];
    const double cx = r.left() + r.width() / 2.0;
    const TextInk& ink = inks[size_t(k)];
    // The outline first, as the text moved a little every way, then the text.
    std::vector<QPointF> offsets;
    if (ink.outline) {
      // Steps from -halo over 0 to halo, which gives eight shifts around the centre.
      for (int dy = -halo; dy <= halo; dy += halo)
        for (int dx = -halo; dx <= halo; dx += halo)
          if (dx != 0 || dy != 0) offsets.emplace_back(dx, dy);
    }
    // The unshifted pass comes last, so the text covers its outline; being zero is also how the
    // loop below tells it apart.
    offsets.emplace_back(0, 0);
    for (const QPointF& o : offsets) {
      p.setPen(o.isNull() ? ink.color : *ink.outline);
      if (l.nameForm == NameForm::Upright || l.nameForm == NameForm::UprightNumber) {
        // Digits have no descenders: they stand closer.
        const int lh = l.nameForm == NameForm::Upright ? fm.height() : fm.ascent() + 1;
        int y = r.top();
        for (const QString& c : UprightCharacters(text)) {
          const QStaticText& st = cachedText(c, font);
          p.drawStaticText(QPointF(cx - st.size().width() / 2.0, y) + o, st);
          y += lh;
        }
      } else if (turned && !numbers) {
        const int adv = fm.horizontalAdvance(text);
        p.save();
        // Shifted before the rotation, so the outline moves along the screen's axes and not the
        // turned text's.
        p.translate(o);
        if (look_.axisAngle == 270) {
          p.translate(cx, r.top());
          p.rotate(90);  // reads top to bottom
        } else {
          // Starts at the lower end and runs upwards: with a top of 500 and an advance of 80 the
          // text begins at 580 and ends at 500.
          p.translate(cx, r.top() + adv);
          p.rotate(-90);  // reads bottom to top
        }
        p.drawText(QRectF(0, -fm.height() / 2.0, adv, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
        p.restore();
      } else {
        const QStaticText& st = cachedText(text, font);
        p.drawStaticText(QPointF(cx - st.size().width() / 2.0, r.top()) + o, st);
      }
    }
  }
}

}  // namespace qm
