/*
 * Shows the latest ballot change as a one-line caption. showChange stores the change and calls
 * fit(), which settles the type size, the number of names and whether the text must be elided;
 * painting only reads that result. Whatever alters the strip's size has to run fit() again, as
 * resizeEvent does. After clear() nothing is painted.
 */
#include "display/last_ballot_strip.h"

#include <QPainter>
#include <algorithm>

namespace qm {

namespace {
QString Joined(const std::vector<CaptionPart>& parts) {
  QString text;
  for (const CaptionPart& p : parts) text += p.text;
  return text;
}
}  // namespace

LastBallotStrip::LastBallotStrip(QWidget* parent) : QWidget(parent) {
  // Clicks pass through to the widget beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

// A height of 1080 gives 67; the limits take hold at 480 and below and from 1920 up.
int LastBallotStrip::heightFor(int screenHeight) {
  // About a sixteenth of the screen: type some seven percent of the
  // picture's height stays legible from the back of a hall.
  return std::clamp(screenHeight / 16, 30, 120);
}

void LastBallotStrip::showChange(const BallotChange& change) {
  change_ = change;
  fit();
  update();
}

void LastBallotStrip::clear() {
  change_.reset();
  parts_.clear();
  cut_ = false;
  setAccessibleName(QString());
  update();
}

QString LastBallotStrip::shownText() const {
  if (!change_) return QString();
  const QString text = Joined(parts_);
  if (!cut_) return text;
  return QFontMetrics(captionFont()).elidedText(text, Qt::ElideRight, width() - 2 * margin());
}

QFont LastBallotStrip::captionFont() const {
  // Before a caption is fitted pixelSize_ is 0, and the full size for the present height stands
  // in.
  return captionFontOfSize(pixelSize_ > 0 ? pixelSize_ : fullPixelSize(height()));
}

QFont LastBallotStrip::captionFontOfSize(int pixelSize) {
  QFont f(QStringLiteral("黑体"));
  f.setBold(true);
  f.setPixelSize(pixelSize);
  return f;
}

int LastBallotStrip::fullPixelSize(int stripHeight) {
  // Whole-number arithmetic: a strip 67 high gives 46.
  return std::max(10, stripHeight * 7 / 10);
}

QColor LastBallotStrip::groundColor() const {
  // An undo shows on a red ground, so that nobody takes it for a new ballot.
  if (change_ && change_->action == BallotChange::Action::Undone) return QColor(0x56, 0x08, 0x08);
  return QColor(0x10, 0x18, 0x28);
}

QColor LastBallotStrip::textColor() const {
  return Qt::white;
}

QColor LastBallotStrip::typeColor() const {
  if (!change_) return textColor();
  switch (change_->type) {
    case BallotType::Valid:
      return QColor(0x8C, 0xF5, 0x8C);
    case BallotType::Invalid:
      return QColor(0xFF, 0xA0, 0x70);
    case BallotType::Abstained:
      return QColor(0xFF, 0xE0, 0x66);
  }
  return textColor();
}

int LastBallotStrip::margin() const {
  return std::max(4, height() / 3);
}

void LastBallotStrip::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  fit();
}

void LastBallotStrip::fit() {
  parts_.clear();
  cut_ = false;
  pixelSize_ = 0;
  if (!change_) return;
  const int room = width() - 2 * margin();
  const int all = NamesInChange(*change_);
  const auto fits = [&](const QFontMetrics& fm, int names) {
    return fm.horizontalAdvance(BallotCaption(*change_, names)) <= room;
  };
  // Every name, in type a little smaller if need be...
  const int full = fullPixelSize(height());
  // With a full size of 46 the lowest size tried is 39, since 46 * 85 / 100 rounds down.
  for (int size = full; size >= full * kSmallestPercent / 100; --size) {
    if (fits(QFontMetrics(captionFontOfSize(size)), all)) {
      pixelSize_ = size;
      parts_ = BallotCaptionParts(*change_, all);
      setAccessibleName(Joined(parts_));
      return;
    }
  }
  // ...else in full-size type as many names as fit; the caption grows with
  // every name listed.
  const QFontMetrics fm(captionFontOfSize(full));
  int lo = 0;
  int hi = all;
  while (lo < hi) {
    // Rounds up so that lo = mid always moves on; with lo 3 and hi 4, rounding down would test 3
    // for ever.
    const int mid = (lo + hi + 1) / 2;
    if (fits(fm, mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  pixelSize_ = full;
  parts_ = BallotCaptionParts(*change_, lo);
  // The search never tests 0 names, so a caption too long even then shows only here.
  cut_ = !fits(fm, lo);
  // The accessible name keeps the full text, even where the drawn one is elided.
  setAccessibleName(Joined(parts_));
}

void LastBallotStrip::paintEvent(QPaintEvent*) {
  if (!change_) return;
  QPainter p(this);
  p.fillRect(rect(), groundColor());
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = captionFont();
  p.setFont(font);
  const QFontMetrics fm(font);
  const QRect area = rect().adjusted(margin(), 0, -margin(), 0);
  // Eliding works on the joined text, which no longer knows its parts, so it is drawn in one
  // colour.
  if (cut_) {
    p.setPen(textColor());
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shownText());
    return;
  }
  int x = area.left();
  for (const CaptionPart& part : parts_) {
    const int w = fm.horizontalAdvance(part.text);
    p.setPen(part.role == CaptionPart::Role::Type ? typeColor() : textColor());
    // One spare pixel leaves room for a rounded advance, while x moves on by w alone so the parts
    // stay adjacent.
    p.drawText(QRect(x, area.top(), w + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
               part.text);
    x += w;
  }
}

}  // namespace qm
