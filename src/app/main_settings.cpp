#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <array>

#include "app/main_window.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "settings/display_look.h"

namespace qm {

namespace {

QRect ScreenRect(const QWidget* w) {
  QScreen* s = w->screen();
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

QFont FontFace(QFont f, const QString& face, int pointSize) {
  // An empty face keeps the control's default face.
  if (!face.isEmpty()) f.setFamily(face);
  if (pointSize > 0) f.setPointSize(pointSize);
  return f;
}

}  // namespace

void MainWindow::fitToScreen() {
  // The window covers the screen, or two screens side by side.
  const QRect screen = ScreenRect(this);
  const bool twoScreens = settings_->read(keys::DoubleScreen);
  setGeometry(screen.left(), screen.top(), screen.width() * (twoScreens ? 2 : 1), screen.height());
}

void MainWindow::watchScreens() {
  // A projector plugged in mid-count may change the screen's resolution:
  // the window covers the screen again, and the chart, the buttons and the
  // info row follow its new size.
  const auto watch = [this](QScreen* s) {
    connect(s, &QScreen::geometryChanged, this, [this, s] {
      if (screen() == s && settingsApplied_) guard([this] { fitToScreen(); });
    });
  };
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  connect(qApp, &QGuiApplication::screenAdded, this, watch);
}

void MainWindow::applySettings() {
  // The look of the window only: the phase of the run is the session's.
  fitToScreen();
  session_->readSettings();
  const RunState& state = runState();
  barColorAction->setVisible(state.barColorMode);
  if (state.barColorMode) {
    loadBarColors();
  } else {
    reloadCandidates();
  }
  seatsLabel->setText(seatsLabelText());
  settingsApplied_ = true;
  // All bars on one page.
  ChartLook chart = resultsChart->look();
  chart.maxBarsPerPage = 0;
  chart.page = 1;
  applyLook(LookFromSettings(*settings_, programDir_, chart));
  loadBarColors();
}

void MainWindow::applyLook(const DisplayLook& look) {
  look_ = look;

  // The chart and the info row.
  // The name sizing after each drawing of the chart follows the flag.
  mutableRunState().autoSize = look.autoSize;
  resultsChart->setBackgroundImage(look.backImage);
  resultsChart->setLook(look.chart);
  // With automatic sizing the counts grow with the bars.
  resultsChart->setAutoMarksSize(look.autoSize);
  resultsChart->update();
  if (look.infoRow.shown) {
    layoutInfoLabels();
  } else {
    infoRow->hide();
  }
  showLastBallot_ = look.showLastBallot;
  placeBottomPanel();
  infoRow->update();
  bottomPanel->update();

  // The mark buttons: those shown take the look at once (an ended run's
  // hidden ones wait for the next run, which makes them anew).
  // Their places under the bars follow the next drawing of the chart.
  if (!markButtons.empty() && markButtons.front() && !markButtons.front()->isHidden()) {
    for (MarkButton* b : markButtons)
      if (b) StyleMarkButton(*b, look.buttons, look.autoSize);
  }
}

void MainWindow::layoutInfoLabels() {
  const InfoRowLook& row = look_.infoRow;
  const bool showBallotNumber = row.showBallotNumber;
  infoRow->show();
  lastBallotLabel->setVisible(showBallotNumber);
  QFont f = abstainedCountLabel->font();
  f = FontFace(f, row.fontFace, row.fontSize);
  // The row observers watch most: its type follows the screen, at least 28
  // pixels at 1080 lines (24 with automatic sizing), or larger when so
  // chosen, as far as the row fits the width with gaps between its labels.
  // The row is as wide as the window on the first screen (a window made
  // smaller keeps every count in sight).
  const QRect screen = ScreenRect(this);
  const int rowWidthMax = width() > 0 ? qMin(screen.width(), width()) : screen.width();
  const int lines = height() > 0 ? qMin(screen.height(), height()) : screen.height();
  const int screenPx = qMax(12, lines * (look_.autoSize ? 24 : 28) / 1080);
  if (QFontInfo(f).pixelSize() < screenPx) f.setPixelSize(screenPx);
  const std::array<QLabel*, 6> labels = {seatsLabel,          validCountLabel, invalidCountLabel,
                                         abstainedCountLabel, totalCountLabel, lastBallotLabel};
  // The labels size themselves to their texts as the count goes on, but
  // keep their places: each is given the room of its longest text (the
  // seats in either phase's words, counts of four digits, a ballot number
  // of five).
  const int seats = runState().seats;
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
  // The widths the layout adds up: the confirm button is as wide as the
  // seats label, the last label counts twice (or the total once more).
  // The over-issued warning, when shown, stands after the last label in the
  // row's own type: the row makes room for it.
  const bool overIssued = session_->snapshot().overIssued;
  auto rowWidth = [&] {
    int k = 2 * room[0] + room[1] + room[2] + room[3] + room[4];
    k += showBallotNumber ? 2 * room[5] : room[4];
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

  const int labelHeight = seatsLabel->height();
  const int buttonHeight = qMax(25, labelHeight + 6);
  const int top = qMax(0, (infoRow->height() - buttonHeight) / 2);
  confirmButton->resize(room[0], buttonHeight);
  infoRow->resize(w, infoRow->height());
  const int m = (w - rowWidth()) / 8;  // truncates towards zero, as the layout has always done

  const int labelTop = top + (buttonHeight - labelHeight) / 2;
  confirmButton->move(m, top);
  confirmButton->setTransparentMode(look_.buttons.transparentMode);
  confirmButton->setColor(look_.buttons.color);
  confirmButton->setFocusColor(look_.buttons.focusColor);
  confirmButton->setFont(f);

  int x = 2 * m + confirmButton->width();
  for (size_t i = 0; i < labels.size(); ++i) {
    labels[i]->move(x, labelTop);
    x += room[i] + m;
  }
  // The warning takes the place after the last label shown.
  overIssuedLaidOut_ = overIssued;
  overIssuedLeft_ = showBallotNumber ? x : lastBallotLabel->x();
  colourInfoLabels();
  refreshElected();  // the over-issued warning follows the labels
}

void MainWindow::paintInfoRowBackdrops() {
  QPainter p(infoRow);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (const QLabel* l : infoRow->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    const QVariant backdrop = l->property(kBackdropProperty);
    if (!l->isVisible() || !backdrop.isValid()) continue;
    QColor c = backdrop.value<QColor>();
    c.setAlpha(215);
    p.setBrush(c);
    const int pad = qMax(3, l->height() / 8);
    p.drawRoundedRect(QRectF(l->geometry().adjusted(-pad, 0, pad, 0)), pad, pad);
  }
}

void MainWindow::colourInfoLabels() {
  // In the order of the look's colours.
  QLabel* const labels[kInfoLabelCount] = {validCountLabel, invalidCountLabel, abstainedCountLabel,
                                           seatsLabel,      totalCountLabel,   lastBallotLabel};
  // Where each label stands over the chart; one beyond the chart's edge
  // (the window not yet at its full size) is judged by the edge.
  std::vector<QRect> places;
  const QRect chart = resultsChart->rect();
  for (const QLabel* label : labels) {
    QRect r(label->mapTo(resultsChart, QPoint(0, 0)), label->size());
    r.moveRight(qMin(r.right(), chart.right()));
    r.moveBottom(qMin(r.bottom(), chart.bottom()));
    r.moveLeft(qMax(r.left(), 0));
    r.moveTop(qMax(r.top(), 0));
    places.push_back(r);
  }
  const std::vector<std::vector<QRgb>> under = resultsChart->backgroundUnder(places);
  // A colour of the operator's stays; without one, black or white against
  // the chart under the label. Either gets a backdrop where it would not
  // stand out 4.5:1.
  const InfoRowLook& row = look_.infoRow;
  for (size_t i = 0; i < std::size(labels); ++i) {
    QLabel* l = labels[i];
    const ResultsChart::TextInk ink = ResultsChart::inkOver(under[i], row.colors[i], row.colorAuto[i]);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ink.color);
    l->setPalette(p);
    l->setProperty(kBackdropProperty, ink.outline ? QVariant(*ink.outline) : QVariant());
  }
  infoRow->update();
}

}  // namespace qm
