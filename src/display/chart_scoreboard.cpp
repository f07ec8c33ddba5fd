// The chart's table view and the first screen's hint.
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "display/chart_text.h"
#include "display/results_chart.h"

namespace qm {

// The words shown by drawEmptyHint, which wraps them to the width it is given.
const QString ResultsChart::kEmptyHint =
    QStringLiteral("右键单击打开菜单：候/另选人 → 编辑 录入或导入候选人名单；开始唱票 Ctrl+S");

namespace {

const QString kNumberHeading = QStringLiteral("序号");
const QString kNameHeading = QStringLiteral("姓名");
const QString kCountHeading = QStringLiteral("赞成票");

// Qt ignores a pixel size of zero or less, so the size is held to at least 1.
QFont ScoreboardFont(const QFont& base, int pixelSize, bool bold) {
  QFont f = base;
  f.setPixelSize(std::max(1, pixelSize));
  f.setBold(bold);
  return f;
}

}  // namespace

// Measures the widest text of each field and leaves type size, columns and pages to
// ComputeScoreboard. All bars are measured, not just one page, so the layout is the same whichever
// page is shown.
ScoreboardLayout ResultsChart::scoreboardLayout() const {
  // From under the title to the top of the bottom panel (the margin).
  const int top = headerHeight() + 8;
  // QRect counts both corners as inside: a width of 800 gives x from 16 to 783, which leaves 16
  // pixels free on either side.
  const QRect area(QPoint(16, top),
                   QPoint(width() - 17, height() - look_.marginBottom - reservedBottom_ - 8));
  // Widths in type sizes, measured once in a large type.
  const QFont f = ScoreboardFont(nameFont(), 100, true);
  const QFontMetricsF fm(f);
  std::array<double, 3> ems{fm.horizontalAdvance(kNumberHeading),
                            fm.horizontalAdvance(kNameHeading),
                            fm.horizontalAdvance(kCountHeading)};
  ems[0] = std::max(ems[0], fm.horizontalAdvance(QString::number(bars_.size())));
  for (size_t i = 0; i < bars_.size(); ++i)
    ems[0] = std::max(ems[0], fm.horizontalAdvance(bars_[i].numberText(int(i))));
  for (const ChartBar& b : bars_) {
    ems[1] = std::max(ems[1], fm.horizontalAdvance(b.name));
    ems[2] = std::max(ems[2], fm.horizontalAdvance(QString::number(b.value)));
  }
  // A name 300 pixels wide in the 100-pixel type becomes 3.0, so it takes about 60 pixels in a
  // type of 20.
  for (double& e : ems) e /= 100.0;
  return ComputeScoreboard(area, int(bars_.size()), ems, nameFloorPixelSize());
}

void ResultsChart::drawScoreboard(QPainter& p) const {
  const ScoreboardLayout s = scoreboardLayout();
  if (s.pixelSize == 0) return;
  // If tablePage_ lies past the last page, the last page is shown; the member itself stays
  // unchanged.
  const int page = std::clamp(tablePage_, 0, std::max(0, s.pageCount - 1));
  const int first = page * s.perPage;
  // With 45 bars and 20 to a page, page 2 starts at bar 40 and has 5 rows.
  const int count = std::min(s.perPage, int(bars_.size()) - first);
  const QFont body = ScoreboardFont(nameFont(), s.pixelSize, true);
  const QFont heading = ScoreboardFont(nameFont(), s.pixelSize, false);
  // A column 400 wide with fields of 60, 180 and 80 has 80 to spare, so the gap is 20. The fields
  // then start 10, 90 and 290 from the left, and 30 stay free at the right.
  const int gap = (s.columnWidth - s.fieldWidths[0] - s.fieldWidths[1] - s.fieldWidths[2]) / 4;
  auto fields = [&](const QRect& r) {
    std::array<QRect, 3> out;
    int x = r.left() + gap / 2;
    for (size_t f = 0; f < 3; ++f) {
      out[f] = QRect(x, r.top(), s.fieldWidths[f], r.height());
      x += s.fieldWidths[f] + gap;
    }
    return out;
  };
  // A light panel behind each column keeps the type readable on any
  // background.
  p.save();
  for (int c = 0; c < s.columns; ++c) {
    // Bars run down one column before the next: 25 bars in columns of 10 rows give 10, 10 and 5.
    const int rowsHere = std::min(s.rows, count - c * s.rows);
    if (rowsHere <= 0) break;
    const QRect h = s.heading(c);
    const QRect panel(h.topLeft(), QPoint(h.right(), s.row(c * s.rows + rowsHere - 1).bottom()));
    p.fillRect(panel, QColor(255, 255, 255, 235));
    p.fillRect(h, QColor(0x30, 0x30, 0x60));
    p.setFont(heading);
    p.setPen(Qt::white);
    const auto hf = fields(h);
    p.drawText(hf[0], Qt::AlignRight | Qt::AlignVCenter, kNumberHeading);
    p.drawText(hf[1], Qt::AlignLeft | Qt::AlignVCenter, kNameHeading);
    p.drawText(hf[2], Qt::AlignRight | Qt::AlignVCenter, kCountHeading);
  }
  // Rows wait until the panels are filled, since a panel covers the area of its column's rows.
  p.setFont(body);
  for (int k = 0; k < count; ++k) {
    const int i = first + k;
    const QRect r = s.row(k);
    // The shading starts afresh in each column: with 5 rows, bar 5 heads the second column and
    // stays unshaded like bar 0.
    if (k % s.rows % 2 == 1) p.fillRect(r, QColor(0xE4, 0xE8, 0xF4));
    const auto f = fields(r);
    p.setPen(QColor(0x20, 0x20, 0x20));
    p.drawText(f[0], Qt::AlignRight | Qt::AlignVCenter, bars_[size_t(i)].numberText(i));
    p.drawText(f[1], Qt::AlignLeft | Qt::AlignVCenter, bars_[size_t(i)].name);
    p.setPen(QColor(0xA0, 0x10, 0x10));
    p.drawText(f[2], Qt::AlignRight | Qt::AlignVCenter, QString::number(bars_[size_t(i)].value));
  }
  if (s.pageCount > 1) {
    // Which page of how many, in the top right corner, beside the titles.
    const QString text = QStringLiteral("第%1/%2页").arg(page + 1).arg(s.pageCount);
    p.setFont(heading);
    const QFontMetrics fm(heading);
    QRect r = fm.boundingRect(text).adjusted(-8, -3, 8, 3);
    r.moveTopRight(QPoint(s.area.right(), kHeaderTop));
    p.fillRect(r, QColor(0x30, 0x30, 0x60));
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
  }
  p.restore();
}

void ResultsChart::drawEmptyHint(QPainter& p, const ChartLayout& l) const {
  QRect r = l.backWall.adjusted(24, 24, -24, -24);
  // A back wall too small for readable text gives way to the whole widget.
  if (r.width() < 100 || r.height() < 40) r = rect();
  QFont f = nameFont();
  f.setBold(false);
  // A height of 900 gives 30 pixels; below 420 the type stays at 14.
  f.setPixelSize(std::clamp(height() / 30, 14, 48));
  p.save();
  p.setFont(f);
  p.setPen(QColor(0x20, 0x20, 0x40));
  p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, kEmptyHint);
  p.restore();
}

}  // namespace qm
