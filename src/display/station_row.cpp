/*
 * Paints a one-line status strip from a list of styled text pieces. setState() turns a state into
 * pieces, fit() picks the type size for them, and paintEvent() sets them from left to right. The
 * size depends on both the pieces and the widget's dimensions, so a change of either runs fit()
 * again.
 */
#include "display/station_row.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>

namespace qm {

namespace {
const QColor kGround(0x10, 0x20, 0x38, 225);
const QColor kText(0xF2, 0xF2, 0xF2);
const QColor kOnline(0x1E, 0x7B, 0x34);
const QColor kOffline(0xC0, 0x00, 0x00);
const QColor kOfflineText(0xFF, 0x9C, 0x9C);
}  // namespace

std::vector<StationRowPiece> StationRowPieces(const StationRowState& s) {
  std::vector<StationRowPiece> out;
  out.push_back({s.online ? QStringLiteral("联网") : QStringLiteral("离线"), Qt::white,
                 s.online ? kOnline : kOffline, true});
  // An invalid colour as ground means no box; measuring and painting both test for that.
  out.push_back({s.ownOnly ? QStringLiteral("图表：本站") : QStringLiteral("图表：全部"), kText,
                 QColor(), true});
  for (const StationCount& c : s.stations) {
    // All three values go into one arg() call, so a station name that contains "%3" is not itself
    // filled in.
    QString t = QStringLiteral("%1%2 %3").arg(c.self ? QStringLiteral("★") : QString(), c.name,
                                              QString::number(c.ballots));
    if (!c.connected) t += QStringLiteral("（离线）");
    out.push_back({t, c.connected ? kText : kOfflineText, QColor(), c.self});
  }
  if (s.unsent > 0) {
    out.push_back({QStringLiteral("待发送 %1").arg(s.unsent), kOfflineText, QColor(), true});
  }
  return out;
}

StationRow::StationRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("stationRow"));
  // Clicks pass through to the widget underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

int StationRow::heightFor(int screenHeight) {
  // 40 pixels at a height of 1080, in proportion elsewhere but at least 24: 720 gives 26.
  return std::max(24, screenHeight * 40 / 1080);
}

void StationRow::setState(const StationRowState& s) {
  // The test for empty pieces lets the first call through even when its state equals the default
  // one.
  if (s == state_ && !pieces_.empty()) return;
  state_ = s;
  pieces_ = StationRowPieces(s);
  fit();
  update();
}

QString StationRow::shownText() const {
  QStringList parts;
  for (const StationRowPiece& p : pieces_) parts << p.text;
  return parts.join(QStringLiteral("　"));
}

QFont StationRow::rowFont() const {
  QFont f = font();
  f.setPixelSize(pixelSize_);
  return f;
}

int StationRow::gap() const {
  return std::max(6, pixelSize_ * 3 / 4);
}

int StationRow::piecesWidth(const QFont& f) const {
  int w = 0;
  // Same rule as gap(), but for the font being tried, as pixelSize_ still holds the old size
  // during fit().
  const int g = std::max(6, f.pixelSize() * 3 / 4);
  for (const StationRowPiece& p : pieces_) {
    QFont pf = f;
    pf.setBold(p.bold);
    // Must agree with the steps in paintEvent(): each piece takes its text and a gap, a boxed one
    // a further gap for its padding. The last g is the left margin.
    w += QFontMetrics(pf).horizontalAdvance(p.text) + g + (p.ground.isValid() ? g : 0);
  }
  return w + g;
}

bool StationRow::fitsWidth() const {
  return piecesWidth(rowFont()) <= width();
}

void StationRow::fit() {
  // The largest type the height takes, made smaller until every station
  // fits the width.
  int px = std::max(kLeastPixelSize, height() * 62 / 100);
  QFont f = font();
  // A height of 40 starts at 24 pixels, if that is above the least size. The least size is taken
  // without measuring, so fitsWidth() can still be false afterwards.
  for (; px > kLeastPixelSize; --px) {
    f.setPixelSize(px);
    if (piecesWidth(f) <= width()) break;
  }
  pixelSize_ = px;
}

void StationRow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  fit();
}

void StationRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), kGround);
  const QFont base = rowFont();
  const int g = gap();
  int x = g;
  for (const StationRowPiece& piece : pieces_) {
    QFont f = base;
    f.setBold(piece.bold);
    p.setFont(f);
    const int w = QFontMetrics(f).horizontalAdvance(piece.text);
    if (piece.ground.isValid()) {
      const int pad = g / 2;
      p.setPen(Qt::NoPen);
      p.setBrush(piece.ground);
      p.drawRoundedRect(QRectF(x, 2, w + 2 * pad, height() - 4), 4, 4);
      // The text starts inside the box; the other half of the padding is added after the text.
      x += pad;
    }
    p.setPen(piece.ink);
    p.drawText(QRect(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, piece.text);
    x += w + g + (piece.ground.isValid() ? g / 2 : 0);
  }
}

}  // namespace qm
