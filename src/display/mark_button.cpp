/*
 * Paints a small button with a caption and a circle or cross, and chooses a button's shape from
 * its width. The setters store a value and ask for a repaint; enter and leave events keep the
 * hover state. paintEvent puts these together from back to front: fill, frame, glyph and caption,
 * then the focus frame.
 */
#include "display/mark_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace qm {

MarkButton::MarkButton(QWidget* parent) : QAbstractButton(parent) {
  resize(25, 25);
  // Reached with the Tab key only; a click does not take the keyboard focus.
  setFocusPolicy(Qt::TabFocus);
}

void MarkButton::setGlyph(int markIndex) {
  glyph_ = markIndex;
  update();
}
void MarkButton::setLayout(Layout l) {
  layout_ = l;
  update();
}
void MarkButton::setTransparentMode(int mode) {
  mode_ = mode;
  update();
}
void MarkButton::setColor(const QColor& c) {
  color_ = c;
  update();
}
void MarkButton::setFocusColor(const QColor& c) {
  focusColor_ = c;
  update();
}
void MarkButton::setFontColor(const QColor& c) {
  fontColor_ = c;
  update();
}

QSize MarkButton::sizeHint() const {
  const QFontMetrics fm(font());
  const int tw = fm.horizontalAdvance(text());
  // A caption 40 wide with a line height of 20 asks for 68 by 28 here, and for 48 by 46 with the
  // glyph above.
  if (layout_ == Layout::GlyphLeft) return QSize(tw + 16 + 12, qMax(fm.height(), 16) + 8);
  return QSize(qMax(tw, 16) + 8, fm.height() + 16 + 10);
}

QPixmap MarkButton::glyphPixmap(int markIndex, qreal dpr) {
  QPixmap pixmap(QSize(16, 16) * dpr);
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  // Other indices give an empty pixmap of the same size, so the caption stays where it would be
  // beside a mark.
  if (markIndex != 1 && markIndex != 2) return pixmap;
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (markIndex == 1) {
    p.setPen(QPen(QColor(0x00, 0xA0, 0x30), 2.4));
    p.drawEllipse(QRectF(2.2, 2.2, 11.6, 11.6));
  } else {
    QPen pen(QColor(0xE0, 0x10, 0x10), 2.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(3, 3), QPointF(13, 13));
    p.drawLine(QPointF(13, 3), QPointF(3, 13));
  }
  return pixmap;
}

void MarkButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void MarkButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void MarkButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  // Fill: the chart shows through unless the mode asks for a fill.
  bool fill = false;
  QColor fillColor = color_;
  // With tmNone the button is always filled, with tmNotFocused only under the mouse. focusColor_
  // follows the mouse here, not the keyboard focus.
  if (mode_ == tmNone) {
    fill = true;
    fillColor = hovered_ ? focusColor_ : color_;
  } else if (mode_ == tmNotFocused && hovered_) {
    fill = true;
    fillColor = focusColor_;
  }
  if (fill) p.fillRect(r, fillColor);
  // A thin frame; sunken while pressed or checked.
  const bool down = isDown() || isChecked();
  p.setPen(down ? QColor(0x40, 0x40, 0x40) : QColor(0xA0, 0xA0, 0xA0));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  if (down) {
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1));
  }

  const QPixmap glyph = glyphPixmap(glyph_, devicePixelRatioF());
  const QFontMetrics fm(font());
  const QString caption = text();
  // Glyph and caption move one pixel right and down while the button is down.
  const int off = down ? 1 : 0;
  p.setPen(fontColor_);
  if (captionOnly_) {
    p.drawText(r.translated(off, off), Qt::AlignCenter, caption);
  } else if (layout_ == Layout::GlyphLeft) {
    const int tw = fm.horizontalAdvance(caption);
    const int gap = caption.isEmpty() ? 0 : 4;
    const int total = 16 + gap + tw;
    int x = (r.width() - total) / 2;
    // Glyph and caption are centred as a group: width 100 and a caption of 40 put the glyph at 20
    // and the text at 40. On a narrow button the glyph stays in view and the caption gives way.
    if (x < 2) x = 2;
    p.drawPixmap(x + off, (r.height() - 16) / 2 + off, glyph);
    const QRect tr(x + 16 + gap + off, off, r.width() - x - 16 - gap, r.height());
    p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(caption, Qt::ElideNone, tr.width()));
  } else {
    const int th = fm.height();
    const int total = 16 + 2 + th;
    int y = (r.height() - total) / 2;
    // Too low a button keeps the glyph at the top and loses the foot of the caption.
    if (y < 0) y = 0;
    p.drawPixmap((r.width() - 16) / 2 + off, y + off, glyph);
    const QRect tr(off, y + 18 + off, r.width(), th);
    p.drawText(tr, Qt::AlignHCenter | Qt::AlignTop, caption);
  }
  if (hasFocus()) {
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = r.adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
  }
}

}  // namespace qm

namespace qm {

MarkButtonShape AutoMarkButtonShape(int width) {
  MarkButtonShape s;  // 70 and wider: a new button's height, glyph above
  // The tests overwrite one another and must run from wide to narrow: 60 stops at height 40, 50
  // goes on to 65, and 40 passes all three and ends at 70 with glyphTop set.
  if (width < 70) {
    s.height = 40;
    s.top = 5;
  }
  if (width < 55) {
    s.height = 65;
    s.top = 0;
  }
  if (width < 45) {
    s.height = 70;
    s.top = -6;
    s.glyphTop = true;
  }
  return s;
}

}  // namespace qm
