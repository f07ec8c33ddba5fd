#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <vector>

namespace qm {

// What the row shows of one station counting on the network.
struct StationCount {
  QString name;
  int ballots = 0;
  bool connected = false;
  bool self = false;  // this computer
  bool operator==(const StationCount&) const = default;
};

// What the row shows of the network as a whole.
struct StationRowState {
  bool online = false;    // this station reaches the server
  bool ownOnly = false;   // the chart shows this station's ballots alone
  int unsent = 0;         // own ballots the server has not confirmed
  std::vector<StationCount> stations;
  bool operator==(const StationRowState&) const = default;
};

// One piece of the row: a text drawn in one colour, on a ground of its own
// where it must stand out (联网, 离线).
struct StationRowPiece {
  QString text;
  QColor ink;
  QColor ground;  // invalid: on the row's own ground
  bool bold = false;
};
std::vector<StationRowPiece> StationRowPieces(const StationRowState& s);

// A line along the info row, while this station counts on the network:
// 联网 or 离线, what the chart shows (全部 or 本站), then every station with
// its ballots, each marked 离线 when the server has not heard from it.
// Sized to the screen; the type shrinks, down to a readable least, so that
// every station stays in sight.
class StationRow : public QWidget {
  Q_OBJECT
 public:
  explicit StationRow(QWidget* parent = nullptr);

  // Height of the row on a screen this many pixels high.
  static int heightFor(int screenHeight);
  static constexpr int kLeastPixelSize = 12;

  void setState(const StationRowState& s);
  const StationRowState& state() const { return state_; }
  // The row's text as drawn, and its type (for the tests).
  QString shownText() const;
  QFont rowFont() const;
  // Whether every piece fits the width at the type chosen.
  bool fitsWidth() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void fit();
  int gap() const;
  int piecesWidth(const QFont& f) const;

  StationRowState state_;
  std::vector<StationRowPiece> pieces_;
  int pixelSize_ = kLeastPixelSize;
};

}  // namespace qm
