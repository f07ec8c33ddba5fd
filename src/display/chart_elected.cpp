// The elected on the chart: the majority line and the badges over the counts.
#include "display/chart_elected.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "display/results_chart.h"

namespace qm {

// QFontInfo gives the size in pixels even for a font set in points. The badge is two pixels larger
// than the counts but at least 16: 12 gives 16, 20 gives 22.
QFont BadgeFont(const QFont& marksFont) {
  QFont f = marksFont;
  f.setBold(true);
  f.setPixelSize(std::max(16, QFontInfo(marksFont).pixelSize() + 2));
  return f;
}

// The extra size leaves 6 pixels at each side of the text and 3 above and below. Any status but
// Elected is measured as a tie, so callers leave out NotElected first, as drawElected() does.
QSize BadgeSize(const QFont& badgeFont, ElectedStatus status) {
  const QString text =
      QString::fromUtf8(status == ElectedStatus::Elected ? kElectedBadge : kTiedBadge);
  return QFontMetrics(badgeFont).boundingRect(text).size() + QSize(12, 6);
}

// Takes the scale from the page's tallest bar. If 60 votes are 300 pixels high, a threshold of 31
// lies 31 * 300 / 60 = 155 pixels up; with the plot's bottom at 400 the line is at 401 - 155 =
// 246. The values cover all pages, while l.bars holds only this page's, hence the two indexes.
int MajorityLineY(const ChartLayout& l, const std::vector<int>& values, int threshold) {
  const int axis = l.plot.bottom();
  // The tallest bar of the page spans the whole value range.
  int most = 0, tallest = 0;
  for (int k = 0; k < l.count && size_t(l.first + k) < values.size(); ++k) {
    const int v = values[size_t(l.first + k)];
    if (v > most) {
      most = v;
      tallest = l.bars[size_t(k)].height();
    }
  }
  // Without votes on the page there is no scale, and a threshold above the tallest bar would fall
  // outside the plot. Both put the line at the top.
  if (most <= 0 || threshold > most) return l.plot.top();
  const int h = int(std::lround(double(threshold) * tallest / most));
  return std::max(l.plot.top(), axis + 1 - h);
}

// Centres the badge over the count, 3 pixels above it. Without a count it goes above the bar,
// moved by the depth of the 3D shape: half of it to the right and all of it up. k counts from the
// page's first bar and must be a valid index into l.bars.
QRect BadgeRect(const ChartLayout& l, int k, QSize badge) {
  const QRect bar = l.bars[size_t(k)];
  const QRect mark = k < int(l.marks.size()) ? l.marks[size_t(k)] : QRect();
  const int cx = mark.isEmpty() ? l.barCenter(k) + l.depth / 2 : mark.center().x();
  const int anchor = mark.isEmpty() ? bar.top() - l.depth : mark.top();
  QRect r(cx - badge.width() / 2, anchor - 3 - badge.height(), badge.width(), badge.height());
  const int ceiling = l.plot.top() - l.depth;
  if (r.top() < ceiling) {
    // No room under the titles: inside the bar, under its top.
    if (bar.height() >= badge.height() + 8) {
      r.moveTop(bar.top() + 4);
      // Inside the bar the badge is centred on the front face, so the shift for the depth is
      // dropped.
      r.moveLeft(l.barCenter(k) - badge.width() / 2);
    } else {
      // The bar is too short to hold the badge, so it stays at the upper limit and may cover the
      // count.
      r.moveTop(ceiling);
    }
  }
  return r;
}

// A void election leaves threshold and status empty, so the result carries neither a majority line
// nor badges.
ChartElected ChartElected::of(const ElectionOutcome& outcome) {
  ChartElected e;
  e.voided = outcome.voided;
  if (!outcome.voided) {
    e.threshold = outcome.threshold;
    e.status = outcome.status;
  }
  return e;
}

void ResultsChart::drawElected(QPainter& p, const ChartLayout& l) const {
  if (elected_.voided) {
    // Across the top of the plot, in large type: nobody is elected.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont f = BadgeFont(look_.marksFont);
    // An eighth of the plot's height within limits: 400 pixels give 50, while 160 would give 20
    // and is raised to 24. The padding below grows with it.
    f.setPixelSize(std::clamp(l.plot.height() / 8, 24, 96));
    p.setFont(f);
    const QString text = QString::fromUtf8(kVoidBanner);
    QRect r = QFontMetrics(f).boundingRect(text).adjusted(-f.pixelSize() / 2, -f.pixelSize() / 5,
                                                          f.pixelSize() / 2, f.pixelSize() / 5);
    r.moveCenter(QPoint(l.backWall.center().x(), l.backWall.top() + r.height() / 2 + 12));
    p.setPen(QPen(QColor(0x60, 0x00, 0x00), 2));
    p.setBrush(QColor(0xB0, 0x00, 0x00));
    p.drawRoundedRect(r, 8, 8);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
    return;
  }
  // Returns before save(), so no restore() is owed here.
  if (!elected_.threshold && elected_.status.empty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  const QFont f = BadgeFont(look_.marksFont);
  p.setFont(f);
  const QFontMetrics fm(f);

  if (elected_.threshold) {
    std::vector<int> values;
    values.reserve(bars_.size());
    for (const ChartBar& b : bars_) values.push_back(b.value);
    // Gets the values of all bars, not just this page's, because MajorityLineY() adds l.first
    // itself.
    const int y = MajorityLineY(l, values, *elected_.threshold);
    const QColor lineColor(0xC0, 0x00, 0x00);
    QPen pen(lineColor, 3, Qt::DashLine);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPoint(l.plot.left(), y), QPoint(l.plot.right() + l.depth, y));
    const QString text = QStringLiteral("过半数 %1 票").arg(*elected_.threshold);
    QRect tr = fm.boundingRect(text).adjusted(-6, -3, 6, 3);
    tr.moveBottomRight(QPoint(l.plot.right() + l.depth - 4, y - 3));
    // A line near the widget's upper edge would push its label out of view, so the label moves
    // below the line.
    if (tr.top() < 0) tr.moveTop(y + 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(tr, 4, 4);
    p.setPen(lineColor);
    p.drawText(tr, Qt::AlignCenter, text);
  }

  for (int k = 0; k < l.count; ++k) {
    const size_t j = size_t(l.first + k);
    // The statuses follow the order of all bars, not the page's. If there are fewer of them than
    // bars, the remaining bars get no badge.
    if (j >= elected_.status.size()) break;
    const ElectedStatus s = elected_.status[j];
    if (s == ElectedStatus::NotElected) continue;
    const QString text =
        QString::fromUtf8(s == ElectedStatus::Elected ? kElectedBadge : kTiedBadge);
    const QRect r = BadgeRect(l, k, BadgeSize(f, s));
    p.setPen(QPen(QColor(0x60, 0x00, 0x00), 1));
    // White on either stands out 5.5:1.
    p.setBrush(s == ElectedStatus::Elected ? QColor(0xD0, 0x10, 0x10) : QColor(0xA8, 0x50, 0x00));
    p.drawRoundedRect(r, 5, 5);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
  }
  p.restore();
}

void ResultsChart::setElected(const ChartElected& elected) {
  // An equal result returns early and saves a repaint.
  if (elected_ == elected) return;
  elected_ = elected;
  update();
}

}  // namespace qm
