// The chart's texts: the counts above the bars and the names under them.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "display/chart_text.h"
#include "display/results_chart.h"

namespace qm {

QStringList UprightCharacters(const QString& s) {
  QStringList out;
  for (char32_t c : s.toUcs4()) {
    if (QChar::isSpace(c)) continue;
    out << QString::fromUcs4(&c, 1);
  }
  return out;
}

const QStaticText& ResultsChart::cachedText(const QString& text, const QFont& font) const {
  if (!(nameTextsFont_ == font) || nameTexts_.size() > 4000) {
    nameTexts_.clear();
    nameTextsFont_ = font;
  }
  auto it = nameTexts_.find(text);
  if (it == nameTexts_.end()) {
    QStaticText st(text);
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    st.prepare(QTransform(), font);
    it = nameTexts_.insert(text, st);
  }
  return *it;
}

qreal ResultsChart::MarkTextWidth(const QFontMetricsF& fm, const QString& text) {
  qreal w = 0;
  for (QChar c : text) w += fm.horizontalAdvance(c);
  return w;
}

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
  if (!ink.isEmpty()) {
    const QRect cell(QPoint(int(std::floor(ink.left() / dpr)), int(std::floor(ink.top() / dpr))),
                     QPoint(int(std::ceil((ink.right() + 1) / dpr)) - 1,
                            int(std::ceil((ink.bottom() + 1) / dpr)) - 1));
    g.image = full.copy(QRect((cell.topLeft() * dpr), cell.size() * dpr));
    g.image.setDevicePixelRatio(dpr);
    g.offset = QPointF(cell.left() - pad, cell.top() - pad);
  }
  return *markGlyphs_.insert(c, g);
}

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
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, QColor(0xFF, 0xF4, 0xB0));
  bp.fillRect(m, kMarkEdge);
  bp.fillRect(m.adjusted(1, 1, -1, -1), g);
  bp.end();
  return *markBoxes_.insert(key, img);
}

void ResultsChart::drawMarks(QPainter& p, const ChartLayout& l) const {
  if (!look_.marksVisible) return;
  const int d = l.depth;
  const QColor edge = kMarkEdge;
  const QFontMetricsF fm(marksFont_);
  const qreal textHeight = fm.height();
  // Boxes with their edges and arrows first, then symbols and text.
  for (int k = 0; k < l.count; ++k) {
    const QRect m = l.marks[size_t(k)];
    if (m.isEmpty()) continue;
    const int ax = l.barCenter(k) + d / 2;
    const int from = l.bars[size_t(k)].top() - d / 2 - 1;
    if (from > m.bottom()) {
      p.fillRect(QRect(ax, m.bottom() + 1, 1, from - m.bottom()), edge);
    }
    p.drawImage(m.topLeft(), markBox(m.size()));
  }
  if (l.marksUpright) {
    // Columns of digits, from the glyph images while they keep their size.
    QFont small = marksFont_;
    if (l.markScale < 1.0)
      small.setPixelSize(std::max(1, int(std::floor(QFontInfo(small).pixelSize() * l.markScale))));
    const QFontMetricsF sfm(small);
    p.setFont(small);
    p.setPen(look_.marksColor);
    const qreal pitch =
        l.markScale < 1.0 ? std::ceil(sfm.ascent()) + 1 : std::ceil(fm.ascent()) + 1;
    for (int k = 0; k < l.count; ++k) {
      const QRect m = l.marks[size_t(k)];
      if (m.isEmpty()) continue;
      const qreal cx = m.left() + m.width() / 2.0;
      qreal y = m.top() + 1;
      for (QChar c : QString::number(bars_[size_t(l.first + k)].value)) {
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
    const int px = QFontInfo(font).pixelSize();
    font.setPixelSize(std::max(1, int(std::floor(px * l.nameScale))));
  }
  const QFontMetrics fm(font);
  p.setFont(font);
  p.setPen(look_.axisColor);
  const bool turned = !stackedNames() && (look_.axisAngle == 270 || look_.axisAngle == 90);
  for (int k = 0; k < l.count; ++k) {
    const int j = l.first + k;
    const bool numbers = l.nameForm == NameForm::Number || l.nameForm == NameForm::UprightNumber;
    const QString text = numbers ? QString::number(j + 1) : bars_[size_t(j)].name;
    const QRect r = l.names[size_t(k)];
    const double cx = r.left() + r.width() / 2.0;
    if (l.nameForm == NameForm::Upright || l.nameForm == NameForm::UprightNumber) {
      // Digits have no descenders: they stand closer.
      const int lh = l.nameForm == NameForm::Upright ? fm.height() : fm.ascent() + 1;
      int y = r.top();
      for (const QString& c : UprightCharacters(text)) {
        const QStaticText& st = cachedText(c, font);
        p.drawStaticText(QPointF(cx - st.size().width() / 2.0, y), st);
        y += lh;
      }
    } else if (turned && !numbers) {
      const int adv = fm.horizontalAdvance(text);
      p.save();
      if (look_.axisAngle == 270) {
        p.translate(cx, r.top());
        p.rotate(90);  // reads top to bottom
      } else {
        p.translate(cx, r.top() + adv);
        p.rotate(-90);  // reads bottom to top
      }
      p.drawText(QRectF(0, -fm.height() / 2.0, adv, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 text);
      p.restore();
    } else {
      const QStaticText& st = cachedText(text, font);
      p.drawStaticText(QPointF(cx - st.size().width() / 2.0, r.top()), st);
    }
  }
}

}  // namespace qm
