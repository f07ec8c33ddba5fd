#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "display/results_chart.h"
#include "tally/tally_snapshot.h"

namespace qm {

class LastBallotStrip;
class MarkButton;

// The labels of the info row, in the order their colours are given.
enum class InfoLabel { Valid, Invalid, Abstained, Seats, Total, LastBallot };
inline constexpr int kInfoLabelCount = 6;

// The info row under the chart.
struct InfoRowLook {
  bool shown = true;
  QString fontFace;  // empty: the labels' own face
  int fontSize = 0;  // points; 0 or less: the labels' own size
  // Colours in InfoLabel's order; a label without a colour of the
  // operator's takes black or white against what lies under it.
  std::array<QColor, kInfoLabelCount> colors{};
  std::array<bool, kInfoLabelCount> colorAuto{};
  bool showBallotNumber = false;
  bool operator==(const InfoRowLook&) const = default;
};

// How the projector looks.
struct ProjectorLook {
  ChartLook chart;    // titles, fonts, background, bars, margins, names
  QImage background;  // null: the gradient of the chart's look
  // The counts grow with the bars, and the info row's least type is smaller.
  bool autoSize = false;
  InfoRowLook infoRow;
  bool showLastBallot = true;  // the strip, while a run is open

  bool operator==(const ProjectorLook&) const = default;
};

// The run as the info row states it.
struct ProjectorRun {
  int seats = 0;
  // Once a run has started the seats label states the standard a valid
  // ballot is held to.
  bool seatsAsStandard = false;
  bool open = false;   // the last-ballot strip shows while a run is open
  bool ended = false;  // the row of buttons is gone: the panel shrinks to the info row

  bool operator==(const ProjectorRun&) const = default;
};

// The over-issued warning in the info row: the row's type, bold, and the
// width it takes there.
QFont OverIssuedFont(QFont rowFont);
int OverIssuedWidth(const QFont& rowFont);

// What the hall sees: the bar chart, the info row along its foot (counts,
// seats, the over-issued warning) and the strip with the last ballot. It is
// shown a tally in a look and knows nothing of settings files, the database
// or commands; the operator's controls that stand on it (the confirm button
// at the row's head, the mark buttons under the bars, the stations' row) are
// handed to it to place.
class ProjectorView : public QWidget {
  Q_OBJECT
 public:
  explicit ProjectorView(QWidget* parent = nullptr);
  ~ProjectorView() override;

  // The one entry point: shows the tally in the look. A look or run equal to
  // the last one costs no new layout.
  void present(const TallySnapshot& tally, const ProjectorRun& run, const ProjectorLook& look);
  // Shows the tally in the look and the run shown now.
  void present(const TallySnapshot& tally);
  const ProjectorLook& look() const { return look_; }
  // After the chart's look was changed on the chart itself (the chart
  // editor, a template, a preview), the view takes it as its own.
  void adoptChartLook();

  // Where each bar stands, in this view's coordinates.
  int barLeft(int index) const;
  int barWidth() const;
  // The chart itself, for the commands that act on it (templates, the chart
  // editor, bar colours, the table view).
  ResultsChart* chart() const { return chart_; }

  // The last-ballot strip is in sight with a ballot on it.
  bool stripShowsChange() const;

  // A note at the right of the info row (the number being typed); empty
  // hides it.
  void showNote(const QString& text);

  // The operator's controls standing on the projector.
  // At the info row's head, as wide as the seats label and in the row's type.
  void setLeadWidget(QWidget* widget);
  // The band under the bars where the mark buttons stand.
  QWidget* buttonLayer() const { return bottomPanel_; }
  // A row above the info row (the stations'), while it is not hidden.
  void setStationRow(QWidget* row);
  // Lays the bottom band out again (the stations' row came or went).
  void relayout();

  // Marks shown under the bars without buttons (the projector of two
  // screens shows the ballot being entered); empty shows none.
  void showMarks(const std::vector<int>& marks);

  // A label of the info row with this property (a colour) is drawn on a
  // backdrop of that colour.
  static constexpr const char* kBackdropProperty = "qmBackdrop";
  // Height of the info-label row along the chart's bottom edge.
  static constexpr int kInfoRowHeight = 52;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void applyLook();
  void applyRun(const ProjectorRun& before);
  void showTally();
  void placeBottomPanel();
  int lastBallotStripHeight() const;
  void layoutInfoLabels();
  void colourInfoLabels();
  void paintInfoRowBackdrops();
  void refreshElected();
  void placeNote();
  void placeMarks();
  QString seatsLabelText() const;

  ResultsChart* chart_ = nullptr;
  QWidget* bottomPanel_ = nullptr;
  QWidget* infoRow_ = nullptr;
  QLabel* seatsLabel_ = nullptr;
  QLabel* validCountLabel_ = nullptr;
  QLabel* invalidCountLabel_ = nullptr;
  QLabel* abstainedCountLabel_ = nullptr;
  QLabel* totalCountLabel_ = nullptr;
  QLabel* lastBallotLabel_ = nullptr;
  QLabel* overIssuedLabel_ = nullptr;  // "收回选票多于发出选票", red
  QLabel* noteLabel_ = nullptr;
  LastBallotStrip* lastBallotStrip_ = nullptr;
  QPointer<QWidget> lead_;
  QPointer<QWidget> stationRow_;
  std::vector<MarkButton*> marks_;  // shown without buttons

  TallySnapshot tally_;
  ProjectorRun run_;
  ProjectorLook look_;
  bool lookApplied_ = false;  // the info row has been laid out once
  // Whether the info row was laid out with room for the over-issued
  // warning, and where the warning stands in it.
  bool overIssuedLaidOut_ = false;
  int overIssuedLeft_ = 0;
  // The band under the chart: the mark buttons and the info row.
  static constexpr int kButtonBandHeight = 122;
  int bottomPanelHeight_ = kButtonBandHeight;
};

}  // namespace qm
