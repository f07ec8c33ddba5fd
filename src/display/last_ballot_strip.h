#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "tally/ballot_caption.h"

namespace qm {

// One line across the screen above the info row that tells the hall what the
// last confirmation stored (or the last undo took away): light bold type on
// a dark ground, sized to the screen. Names that do not fit are cut to a
// count ("等 12 人"); with no ballot yet it draws nothing.
class LastBallotStrip : public QWidget {
  Q_OBJECT
 public:
  explicit LastBallotStrip(QWidget* parent = nullptr);

  // Height of the strip on a screen this many pixels high.
  static int heightFor(int screenHeight);

  void showChange(const BallotChange& change);
  void clear();
  const std::optional<BallotChange>& change() const { return change_; }

  // The caption as it is drawn at the present size; empty with no ballot.
  QString shownText() const;
  // Type and colours, for the tests that check the hall can read it.
  QFont captionFont() const;
  QColor groundColor() const;
  QColor textColor() const;
  QColor typeColor() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  // Every name is shown in type down to this share of the full size before
  // names are cut to a count.
  static constexpr int kSmallestPercent = 85;
  static int fullPixelSize(int stripHeight);
  static QFont captionFontOfSize(int pixelSize);
  void fit();
  int margin() const;

  std::optional<BallotChange> change_;
  std::vector<CaptionPart> parts_;  // as many names as fit
  int pixelSize_ = 0;               // of the type the caption fits in; 0 before it is fitted
  bool cut_ = false;                // even without names the caption is too long: elided
};

}  // namespace qm
