#include "display/projector_view.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "display/chart_elected.h"
#include "display/last_ballot_strip.h"
#include "display/mark_button.h"
#include "display/station_row.h"
#include "tally/election.h"
#include "ui/font_face.h"
#include "ui/screen_rect.h"

namespace qm {

namespace {

inline const QString kOverIssued = QStringLiteral("收回选票多于发出选票");

}  // namespace

QFont OverIssuedFont(QFont rowFont) {
  rowFont.setBold(true);
  return rowFont;
}

int OverIssuedWidth(const QFont& rowFont) {
  const QFont f = OverIssuedFont(rowFont);
  // The text and its backdrop's padding.
  return QFontMetrics(f).horizontalAdvance(kOverIssued) +
         2 * qMax(3, QFontMetrics(f).height() / 8) + 4;
}

ProjectorView::ProjectorView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("projectorView"));
  chart_ = new ResultsChart(this);
  chart_->setObjectName(QStringLiteral("resultsChart"));
  chart_->setBars({});

  bottomPanel_ = new QWidget(chart_);
  bottomPanel_->setObjectName(QStringLiteral("bottomPanel"));
  infoRow_ = new QWidget(bottomPanel_);
  infoRow_->setObjectName(QStringLiteral("infoRow"));
  // A new child widget starts at 100×30; the row is 52 high from the start.
  infoRow_->resize(0, kInfoRowHeight);
  infoRow_->installEventFilter(this);

  auto label = [this](const char* name, const QString& text) {
    auto* l = new QLabel(text, infoRow_);
    l->setObjectName(QString::fromLatin1(name));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
  };
  seatsLabel_ = label("seatsLabel", QStringLiteral("应选人数:≤"));
  validCountLabel_ = label("validCountLabel", QStringLiteral("有效票:"));
  invalidCountLabel_ = label("invalidCountLabel", QStringLiteral("废票:"));
  abstainedCountLabel_ = label("abstainedCountLabel", QStringLiteral("弃权票:"));
  totalCountLabel_ = label("totalCountLabel", QStringLiteral("总票数:"));
  lastBallotLabel_ = label("lastBallotLabel", QStringLiteral("上次票号：0"));
  lastBallotLabel_->hide();
  overIssuedLabel_ = label("overIssuedLabel", QString());
  lastBallotStrip_ = new LastBallotStrip(bottomPanel_);
  lastBallotStrip_->setObjectName(QStringLiteral("lastBallotStrip"));
  lastBallotStrip_->hide();
  overIssuedLabel_->hide();
  noteLabel_ = label("typedNumberLabel", QString());
  noteLabel_->hide();
  placeBottomPanel();
}

ProjectorView::~ProjectorView() = default;

void ProjectorView::present(const TallySnapshot& tally, const ProjectorRun& run,
                         const ProjectorLook& look) {
  const bool lookChanged = !lookApplied_ || !(look == look_);
  const ProjectorRun before = run_;
  run_ = run;
  tally_ = tally;
  // Once a run has ended its buttons are gone: the band shrinks to the info
  // row, which then stands at its top.
  bottomPanelHeight_ = run_.ended ? kInfoRowHeight : kButtonBandHeight;
  if (lookChanged) {
    look_ = look;
    applyLook();
  } else if (!(before == run)) {
    applyRun(before);
  }
  showTally();
}

void ProjectorView::present(const TallySnapshot& tally) {
  tally_ = tally;
  showTally();
}

void ProjectorView::applyLook() {
  chart_->setLook(look_.chart);
  if (chart_->backgroundImage() != look_.background) chart_->setBackgroundImage(look_.background);
  chart_->setAutoMarksSize(look_.autoSize);
  seatsLabel_->setText(seatsLabelText());
  lookApplied_ = true;
  if (look_.infoRow.shown) {
    layoutInfoLabels();
  } else {
    infoRow_->hide();
  }
  placeBottomPanel();
  infoRow_->update();
  bottomPanel_->update();
}

void ProjectorView::adoptChartLook() {
  look_.chart = chart_->look();
}

void ProjectorView::applyRun(const ProjectorRun& before) {
  seatsLabel_->setText(seatsLabelText());
  seatsLabel_->adjustSize();
  if (before.seats != run_.seats && lookApplied_ && infoRow_->isVisibleTo(this))
    layoutInfoLabels();
  // The last-ballot strip comes and goes with the open run.
  placeBottomPanel();
}

QString ProjectorView::seatsLabelText() const {
  return run_.seatsAsStandard ? SeatsStandardLabelText(run_.seats) : SeatsLabelText(run_.seats);
}

void ProjectorView::showTally() {
  const TallySnapshot& s = tally_;
  std::vector<ChartBar> bars;
  bars.reserve(s.candidates.size());
  for (const Candidate& c : s.candidates) bars.push_back({c.name, c.yes, c.id});
  chart_->setBars(bars);
  if (s.countersKnown) {
    const BallotCounters& c = s.counters;
    validCountLabel_->setText(ValidLabelText(c.valid));
    invalidCountLabel_->setText(InvalidLabelText(c.invalid));
    abstainedCountLabel_->setText(AbstainedLabelText(c.abstained));
    totalCountLabel_->setText(TotalLabelText(c.total));
    // The labels keep their places and size themselves to their texts.
    for (QLabel* l : {validCountLabel_, invalidCountLabel_, abstainedCountLabel_, totalCountLabel_})
      l->adjustSize();
  }
  // Without ballots (the list cleared, the table gone) the label says 0.
  if (look_.infoRow.showBallotNumber) {
    lastBallotLabel_->setText(
        LastBallotLabelText(s.lastBallotNo.isEmpty() ? QStringLiteral("0") : s.lastBallotNo));
    lastBallotLabel_->adjustSize();
  }
  if (const std::optional<BallotChange> change = LastBallotChange(s))
    lastBallotStrip_->showChange(*change);
  else
    lastBallotStrip_->clear();
  refreshElected();
}

int ProjectorView::barLeft(int index) const {
  return chart_->mapTo(this, QPoint(chart_->barLeft(index), 0)).x();
}

int ProjectorView::barWidth() const {
  return chart_->barWidth();
}

int ProjectorView::lastBallotStripHeight() const {
  if (!look_.showLastBallot || !run_.open) return 0;
  // The view is as high as the screen.
  return LastBallotStrip::heightFor(height());
}

void ProjectorView::relayout() {
  placeBottomPanel();
}

void ProjectorView::placeBottomPanel() {
  chart_->setGeometry(rect());
  // The strip takes its own band under the chart, so that it covers
  // neither the names nor the buttons.
  const int strip = lastBallotStripHeight();
  // The stations' row stands on the info row; the strip on both.
  const int stations =
      stationRow_ && !stationRow_->isHidden() ? StationRow::heightFor(height()) : 0;
  chart_->setReservedBottom(strip + stations);
  const int panelHeight = bottomPanelHeight_ + strip + stations;
  bottomPanel_->setGeometry(0, chart_->height() - panelHeight, chart_->width(), panelHeight);
  // The info-label row lies along the panel's bottom edge; at the end of a
  // run the panel shrinks to the row, which then stands at its top.
  infoRow_->resize(infoRow_->width() > 0 ? infoRow_->width() : chart_->width(), kInfoRowHeight);
  infoRow_->move(0, qMax(0, panelHeight - infoRow_->height()));
  // The strip stands on the info row, or in its place when the row is hidden.
  const int below = infoRow_->isVisibleTo(this) ? infoRow_->height() : 0;
  lastBallotStrip_->setGeometry(0, panelHeight - below - stations - strip, chart_->width(), strip);
  if (stationRow_)
    stationRow_->setGeometry(0, panelHeight - below - stations, chart_->width(), stations);
  lastBallotStrip_->setVisible(strip > 0);
  placeMarks();
}

void ProjectorView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeBottomPanel();
  // The info row follows the new width: every count stays in sight.
  if (infoRow_->isVisibleTo(this) && lookApplied_) layoutInfoLabels();
}

bool ProjectorView::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Paint && watched == infoRow_) paintInfoRowBackdrops();
  return QWidget::eventFilter(watched, e);
}

void ProjectorView::setLeadWidget(QWidget* widget) {
  if (lead_ == widget) return;
  lead_ = widget;
  if (!lead_) return;
  // It keeps whether it is shown.
  const bool shown = !lead_->isHidden();
  lead_->setParent(infoRow_);
  lead_->setVisible(shown);
  if (lookApplied_ && infoRow_->isVisibleTo(this)) layoutInfoLabels();
}

void ProjectorView::setStationRow(QWidget* row) {
  stationRow_ = row;
  if (row) row->setParent(bottomPanel_);
  placeBottomPanel();
}

void ProjectorView::layoutInfoLabels() {
  const ProjectorLook& look = look_;
  infoRow_->show();
  lastBallotLabel_->setVisible(look.infoRow.showBallotNumber);
  QFont f = abstainedCountLabel_->font();
  f = FontFace(f, look.infoRow.fontFace, look.infoRow.fontSize);
  // The row observers watch most: its type follows the screen, at least 28
  // pixels at 1080 lines (24 with automatic sizing), or larger when so
  // chosen, as far as the row fits the width with gaps between its labels.
  // The row is as wide as the view on the first screen (a view made
  // smaller keeps every count in sight).
  const QRect screen = ScreenRect(this);
  const int rowWidthMax = width() > 0 ? qMin(screen.width(), width()) : screen.width();
  const int lines = height() > 0 ? qMin(screen.height(), height()) : screen.height();
  const int screenPx = qMax(12, lines * (look.autoSize ? 24 : 28) / 1080);
  if (QFontInfo(f).pixelSize() < screenPx) f.setPixelSize(screenPx);
  const std::array<QLabel*, 6> labels = {seatsLabel_,          validCountLabel_,
                                         invalidCountLabel_,   abstainedCountLabel_,
                                         totalCountLabel_,     lastBallotLabel_};
  // The labels size themselves to their texts as the count goes on, but
  // keep their places: each is given the room of its longest text (the
  // seats in either phase's words, counts of four digits, a ballot number
  // of five).
  const int seats = run_.seats;
  const std::array<QStringList, 6> longest = {
      QStringList{SeatsLabelText(seats), SeatsStandardLabelText(seats)},
      {ValidLabelText(8888)},
      {InvalidLabelText(8888)},
      {AbstainedLabelText(8888)},
      {TotalLabelText(8888)},
      {LastBallotLabelText(QStringLiteral("88888"))}};
  std::array<int, 6> room{};
  auto measure = [&] {
    const QFontMetrics fm(f);
    for (size_t i = 0; i < labels.size(); ++i) {
      QLabel* l = labels[i];
      l->setFont(f);
      l->adjustSize();
      const int margins = l->width() - fm.horizontalAdvance(l->text());
      room[i] = l->width();
      for (const QString& t : longest[i])
        room[i] = qMax(room[i], fm.horizontalAdvance(t) + margins);
    }
  };
  // The widths the layout adds up: the lead slot is as wide as the seats
  // label, the last label counts twice (or the total once more).
  // The over-issued warning, when shown, stands after the last label in the
  // row's own type: the row makes room for it.
  const bool overIssued = tally_.overIssued;
  auto rowWidth = [&] {
    int k = 2 * room[0] + room[1] + room[2] + room[3] + room[4];
    k += look.infoRow.showBallotNumber ? 2 * room[5] : room[4];
    if (overIssued) k += OverIssuedWidth(f);
    return k;
  };
  const int w = rowWidthMax;
  for (;;) {
    measure();
    const int px = QFontInfo(f).pixelSize();
    if (px <= 12 || (w - rowWidth()) / 8 >= px / 2) break;
    f.setPixelSize(px - 1);
  }

  const int labelHeight = seatsLabel_->height();
  const int buttonHeight = qMax(25, labelHeight + 6);
  const int top = qMax(0, (infoRow_->height() - buttonHeight) / 2);
  infoRow_->resize(w, infoRow_->height());
  const int m = (w - rowWidth()) / 8;  // truncates towards zero, as the layout has always done
  if (lead_) {
    lead_->resize(room[0], buttonHeight);
    lead_->move(m, top);
    lead_->setFont(f);
  }

  const int labelTop = top + (buttonHeight - labelHeight) / 2;
  int x = 2 * m + room[0];
  for (size_t i = 0; i < labels.size(); ++i) {
    labels[i]->move(x, labelTop);
    x += room[i] + m;
  }
  // The warning takes the place after the last label shown.
  overIssuedLaidOut_ = overIssued;
  overIssuedLeft_ = look.infoRow.showBallotNumber ? x : lastBallotLabel_->x();
  colourInfoLabels();
  refreshElected();  // the over-issued warning follows the labels
  placeNote();
}

void ProjectorView::paintInfoRowBackdrops() {
  QPainter p(infoRow_);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (const QLabel* l : infoRow_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    const QVariant backdrop = l->property(kBackdropProperty);
    if (!l->isVisible() || !backdrop.isValid()) continue;
    QColor c = backdrop.value<QColor>();
    c.setAlpha(215);
    p.setBrush(c);
    const int pad = qMax(3, l->height() / 8);
    p.drawRoundedRect(QRectF(l->geometry().adjusted(-pad, 0, pad, 0)), pad, pad);
  }
}

void ProjectorView::colourInfoLabels() {
  // In the order of InfoLabel.
  const std::array<QLabel*, kInfoLabelCount> labels = {validCountLabel_,     invalidCountLabel_,
                                                       abstainedCountLabel_, seatsLabel_,
                                                       totalCountLabel_,     lastBallotLabel_};
  // Where each label stands over the chart; one beyond the chart's edge
  // (the view not yet at its full size) is judged by the edge.
  std::vector<QRect> places;
  const QRect chart = chart_->rect();
  for (QLabel* label : labels) {
    QRect r(label->mapTo(chart_, QPoint(0, 0)), label->size());
    r.moveRight(qMin(r.right(), chart.right()));
    r.moveBottom(qMin(r.bottom(), chart.bottom()));
    r.moveLeft(qMax(r.left(), 0));
    r.moveTop(qMax(r.top(), 0));
    places.push_back(r);
  }
  const std::vector<std::vector<QRgb>> under = chart_->backgroundUnder(places);
  // A colour of the operator's stays; without one, black or white against
  // the chart under the label. Either gets a backdrop where it would not
  // stand out 4.5:1.
  for (size_t i = 0; i < labels.size(); ++i) {
    QLabel* l = labels[i];
    const ResultsChart::TextInk ink =
        ResultsChart::inkOver(under[i], look_.infoRow.colors[i], look_.infoRow.colorAuto[i]);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ink.color);
    l->setPalette(p);
    l->setProperty(kBackdropProperty, ink.outline ? QVariant(*ink.outline) : QVariant());
  }
  infoRow_->update();
}

void ProjectorView::refreshElected() {
  const TallySnapshot& snapshot = tally_;
  // A void vote shows as such whether or not the elected are shown.
  ChartElected shown = snapshot.showElected ? ChartElected::of(snapshot.outcome) : ChartElected{};
  shown.voided = snapshot.overIssued;
  chart_->setElected(shown);

  // The row makes room for the warning, or gives it back.
  if (overIssuedLaidOut_ != snapshot.overIssued && lookApplied_ && infoRow_->isVisibleTo(this)) {
    layoutInfoLabels();
    return;
  }
  if (!snapshot.overIssued) {
    overIssuedLabel_->hide();
    return;
  }
  QPalette pal = overIssuedLabel_->palette();
  pal.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
  overIssuedLabel_->setPalette(pal);
  // Red on the blue of the chart's foot does not stand out: a white backdrop.
  overIssuedLabel_->setProperty(kBackdropProperty, QColor(Qt::white));
  overIssuedLabel_->setText(kOverIssued);
  // The one warning the hall must not miss: after the last label, in the
  // row's own type, bold, never smaller than the labels around it.
  overIssuedLabel_->setFont(OverIssuedFont(totalCountLabel_->font()));
  overIssuedLabel_->adjustSize();
  overIssuedLabel_->move(
      overIssuedLeft_,
      totalCountLabel_->y() + (totalCountLabel_->height() - overIssuedLabel_->height()) / 2);
  overIssuedLabel_->show();
  overIssuedLabel_->raise();
}

bool ProjectorView::stripShowsChange() const {
  return lastBallotStrip_->isVisibleTo(window()) && lastBallotStrip_->change().has_value();
}

void ProjectorView::showNote(const QString& text) {
  noteLabel_->setText(text);
  if (text.isEmpty()) {
    noteLabel_->hide();
    return;
  }
  placeNote();
  noteLabel_->show();
  noteLabel_->raise();
}

void ProjectorView::placeNote() {
  if (noteLabel_->text().isEmpty()) return;
  noteLabel_->setFont(seatsLabel_->font());
  noteLabel_->setPalette(seatsLabel_->palette());
  noteLabel_->adjustSize();
  noteLabel_->move(infoRow_->width() - noteLabel_->width() - 16,
                   (infoRow_->height() - noteLabel_->height()) / 2);
}

void ProjectorView::showMarks(const std::vector<int>& marks) {
  if (marks.size() != marks_.size()) {
    for (MarkButton* b : marks_) delete b;
    marks_.clear();
    for (size_t i = 0; i < marks.size(); ++i) {
      auto* b = new MarkButton(bottomPanel_);
      b->setObjectName(QStringLiteral("shownMark%1").arg(i));
      b->setAttribute(Qt::WA_TransparentForMouseEvents);
      b->setFocusPolicy(Qt::NoFocus);
      b->show();
      marks_.push_back(b);
    }
  }
  for (size_t i = 0; i < marks.size(); ++i) {
    if (i < tally_.candidates.size() && marks_[i]->text() != tally_.candidates[i].name)
      marks_[i]->setText(tally_.candidates[i].name);
    marks_[i]->setGlyph(marks[i]);
  }
  placeMarks();
}

void ProjectorView::placeMarks() {
  // Under each bar, tall enough for the glyph and the name in the band.
  const int width = chart_->barWidth() + 4;
  const MarkButtonShape shape = AutoMarkButtonShape(width);
  const int height = qMax(shape.height, 44);
  for (size_t i = 0; i < marks_.size(); ++i) {
    marks_[i]->setGeometry(chart_->barLeft(int(i)) - 2, 10, width, height);
    marks_[i]->setLayout(shape.glyphTop ? MarkButton::Layout::GlyphTop
                                        : MarkButton::Layout::GlyphLeft);
  }
}

}  // namespace qm
