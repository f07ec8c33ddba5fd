/*
 * Turns the bars and the look into a measured layout and paints from it, as bars or as a table.
 * Setters that affect geometry drop the cached layout; layout() rebuilds it when next asked, with
 * computeLayout() measuring the texts and ComputeChartLayout() placing them. Painting, the
 * geometry getters and mouse hits read that one result, so a click lands on what was drawn. The
 * font and floor sizes kept beside it are by-products of layout() and are current only after it
 * has run. paintEvent() also starts and stops the timer that turns table pages.
 */
#include "display/results_chart.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "db/file_write.h"
#include "display/chart_template.h"
#include "display/chart_text.h"
#include "ui/vertical_face.h"

namespace qm {

ChartLook::ChartLook() {
  titleFont = QFont(QStringLiteral("宋体"), 32);
  titleFont.setBold(true);
  subtitleFont = QFont(QStringLiteral("宋体"), 36);
  axisFont = QFont(QStringLiteral("黑体"), 18);
  axisFont.setBold(true);
  // Counts in a face with narrow digits, so four-digit counts stay clear of
  // each other with forty bars across a full-HD screen.
  marksFont = QFont(QStringLiteral("黑体"));
  // In pixels, unlike the point sizes above, so the counts' default height does not depend on the
  // screen's resolution setting.
  marksFont.setPixelSize(17);
  marksFont.setBold(true);
}

namespace {

// The last line gets its CR LF too, which SplitLines() takes off again: "a", "b" becomes
// "a\r\nb\r\n" and splits back into two lines.
QString JoinLines(const QStringList& lines) {
  QString s;
  for (const QString& l : lines) s += l + QStringLiteral("\r\n");
  return s;
}

}  // namespace

QStringList SplitLines(const QString& text) {
  QString t = text;
  // CR LF goes first; replacing lone CRs before it would turn each pair into two line breaks.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // One break only: "a\n\n" still yields "a" and an empty second line.
  if (t.endsWith(QLatin1Char('\n'))) t.chop(1);
  // Splitting an empty string would give a list of one empty line, hence the separate case.
  return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

ResultsChart::ResultsChart(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the widget before a paint, so paintChart() has to cover all of it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  tablePageTimer_ = new QTimer(this);
  tablePageTimer_->setInterval(kTablePageMs);
  connect(tablePageTimer_, &QTimer::timeout, this, &ResultsChart::turnTablePage);
}

void ResultsChart::turnTablePage() {
  const ScoreboardLayout s = scoreboardLayout();
  // The page count is taken afresh, since bars or size may have changed since the last tick. After
  // page 2 of three (0-based) comes page 0.
  tablePage_ = s.pageCount > 1 ? (tablePage_ + 1) % s.pageCount : 0;
  update();
}
ResultsChart::~ResultsChart() = default;

void ResultsChart::invalidateLayout() {
  layout_.reset();
  update();
}

void ResultsChart::setBars(const std::vector<ChartBar>& bars) {
  bars_ = bars;
  // Kept exactly as long as bars_; setBarColor() accepts only indexes within this list.
  ownColors_.assign(bars_.size(), std::nullopt);
  invalidateLayout();
}

void ResultsChart::setLook(const ChartLook& look) {
  // An equal look costs neither a new layout nor a repaint. The title setters pass through here
  // with a changed copy, so they get the same check.
  if (look == look_) return;
  look_ = look;
  invalidateLayout();
}

QString ResultsChart::titleText() const {
  return JoinLines(look_.titleLines);
}
void ResultsChart::setTitleText(const QString& text) {
  ChartLook l = look_;
  l.titleLines = SplitLines(text);
  setLook(l);
}
QString ResultsChart::subtitleText() const {
  return JoinLines(look_.subtitleLines);
}
void ResultsChart::setSubtitleText(const QString& text) {
  ChartLook l = look_;
  l.subtitleLines = SplitLines(text);
  setLook(l);
}

QColor ResultsChart::paletteColor(int i) {
  static const QRgb pal[13] = {0x829BFE, 0xFCD124, 0x7CBC0D, 0xFD852F, 0xFDFEFC, 0xE24E21, 0x2938D6,
                               0xB79400, 0x5A8600, 0xD24600, 0xD3E5FA, 0xD8D8D8, 0x5F717B};
  // The remainder of a negative number is negative in C++; adding 13 and reducing again keeps the
  // index in 0..12, so -1 gives entry 12.
  return QColor(pal[((i % 13) + 13) % 13]);
}
QColor ResultsChart::barColor(int i) const {
  if (i >= 0 && i < int(ownColors_.size()) && ownColors_[size_t(i)]) return *ownColors_[size_t(i)];
  return paletteColor(i);
}
bool ResultsChart::hasOwnColor(int i) const {
  return i >= 0 && i < int(ownColors_.size()) && ownColors_[size_t(i)].has_value();
}
void ResultsChart::setBarColor(int i, const QColor& c) {
  if (i < 0 || i >= int(ownColors_.size())) return;
  ownColors_[size_t(i)] = c;
  // A colour moves nothing, so the layout stays and a repaint is enough.
  update();
}

int ResultsChart::barLeft(int i) const {
  const ChartLayout& l = layout();
  if (i >= 0 && i < int(l.barLefts.size())) return l.barLefts[size_t(i)];
  return 0;
}
int ResultsChart::barWidth() const {
  return bars_.empty() ? 0 : layout().barWidth;
}

bool ResultsChart::saveTemplate(const QString& path, QString* error) const {
  return ReplaceFile(path, ChartTemplateBytes(look_), error);
}

bool ResultsChart::loadTemplate(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("无法打开模板文件“%1”：%2").arg(path, f.errorString());
    return false;
  }
  QString why;
  // One byte past the limit is read, so a file that is too large can be told from one of exactly
  // the limit without loading it whole.
  const std::optional<ChartLook> look = ParseChartTemplate(f.read(kMaxChartTemplateSize + 1), &why);
  if (!look) {
    if (error) *error = QStringLiteral("无法加载模板文件“%1”：%2").arg(path, why);
    return false;
  }
  // Reached only after a successful parse; a file that cannot be opened or parsed leaves the
  // current look untouched.
  setLook(*look);
  return true;
}

void ResultsChart::setBackgroundImage(const QImage& img) {
  backImage_ = img;
  invalidateLayout();
}

void ResultsChart::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // No update() here: Qt follows a resize with a paint event of its own.
  layout_.reset();
}

bool ResultsChart::stackedNames() const {
  // Both conditions count: at 270 degrees a horizontal face is turned on its side instead, see
  // computeLayout().
  return look_.axisAngle == 270 && IsVerticalFace(look_.axisFont.family());
}

QFont ResultsChart::nameFont() const {
  // A vertical face is drawn as its horizontal twin, one character a line.
  QFont f = look_.axisFont;
  f.setFamily(HorizontalTwin(f.family()));
  return f;
}

void ResultsChart::setAutoMarksSize(bool on) {
  if (autoMarks_ == on) return;
  autoMarks_ = on;
  invalidateLayout();
}

void ResultsChart::setReservedBottom(int pixels) {
  if (reservedBottom_ == pixels) return;
  reservedBottom_ = pixels;
  invalidateLayout();
}

QFont ResultsChart::marksFont() const {
  // Called for its side effect: layout() settles marksFont_, including the automatic size.
  layout();
  return marksFont_;
}

void ResultsChart::setTableView(bool on) {
  if (tableView_ == on) return;
  tableView_ = on;
  update();
}

bool ResultsChart::showsTable() const {
  if (tableView_) return true;
  // The layout is asked last, as it may have to be computed. An empty chart stays in the bar view
  // unless the table is switched on.
  return look_.autoTableView && !bars_.empty() && !layout().namesShown();
}

double ResultsChart::inkRatio(const QString& text) const {
  // Measured once per name in a large type: glyph height over pixel size.
  const QFont nf = nameFont();
  // The cache is keyed by text alone, so another font empties it; the limit of 4000 keeps it from
  // growing with every new name.
  if (!(nameInksFont_ == nf) || nameInks_.size() > 4000) {
    nameInks_.clear();
    nameInksFont_ = nf;
    digitInk_ = 0;
  }
  auto it = nameInks_.find(text);
  if (it != nameInks_.end()) return *it;
  QFont big = nf;
  big.setPixelSize(64);
  // At 64 pixels rounding to whole pixels hardly matters. Ink 48 pixels high gives 0.75, so about
  // 16 pixels of type are needed for ink 12 high.
  const double r = QFontMetricsF(big).tightBoundingRect(text).height() / 64.0;
  return *nameInks_.insert(text, r);
}

int ResultsChart::nameFloorPixelSize() const {
  // nameFloorPx_ is set while the layout is computed.
  layout();
  return nameFloorPx_;
}

int ResultsChart::headerHeight() const {
  int header = 0;
  auto addLines = [&](const QStringList& lines, const QFont& font, bool visible) {
    if (!visible || lines.isEmpty()) return;
    header += kHeaderGap + QFontMetrics(font).height() * int(lines.size());
  };
  addLines(look_.titleLines, look_.titleFont, look_.titleVisible);
  addLines(look_.subtitleLines, look_.subtitleFont, look_.subtitleVisible);
  // The top margin is added once, and only if some line shows; with both blocks hidden or empty
  // the header takes no room.
  return header > 0 ? header + kHeaderTop : 0;
}

const ChartLayout& ResultsChart::layout() const {
  // A hidden widget learns of a new size before its resize event arrives.
  if (layout_ && layoutSize_ == size()) return *layout_;
  // Starts from the look's font each time, so a size chosen for an earlier bar width does not
  // linger.
  marksFont_ = look_.marksFont;
  for (int pass = 0; pass < 2; ++pass) {
    layout_ = computeLayout();
    if (!autoMarks_) break;
    // The bars' width does not depend on the counts' size: one more pass
    // at most.
    const int px = AutoMarksPixelSize(layout_->barWidth);
    // QFontInfo gives the real pixel size even for a font set in points, where QFont::pixelSize()
    // is -1. If the look says 17 and the bars call for 24, the second pass lays out at 24 and
    // stops here.
    if (px == QFontInfo(marksFont_).pixelSize()) break;
    marksFont_.setPixelSize(px);
  }
  return *layout_;
}

ChartLayout ResultsChart::computeLayout() const {
  ChartLayoutInput in;
  in.size = size();
  // Recorded with the result, so layout() can notice a size change that no event has announced
  // yet.
  layoutSize_ = size();
  in.marginLeft = look_.marginLeft;
  in.marginRight = look_.marginRight;
  // The reserved strip is added here and not in look_, so templates never contain it: 140 with 40
  // reserved gives 180.
  in.marginBottom = look_.marginBottom + reservedBottom_;
  in.view3D = look_.view3D;
  in.depth3DPercent = look_.depth3DPercent;
  in.barWidthPercent = look_.barWidthPercent;
  in.maxBarsPerPage = look_.maxBarsPerPage;
  in.page = look_.page;
  in.marksVisible = look_.marksVisible;
  in.alternate = look_.alternate;

  in.headerHeight = headerHeight();

  const QFontMetrics markFm(marksFont_);
  const QFontMetricsF markFmF(marksFont_);
  const QFont nf = nameFont();
  const QFontMetrics nameFm(nf);
  if (!(nameWidthsFont_ == nf) || nameWidths_.size() > 4000) {
    nameWidths_.clear();
    nameWidthsFont_ = nf;
  }
  // Names come back with every reload; measure each once.
  auto nameWidth = [&](const QString& text) {
    auto it = nameWidths_.find(text);
    if (it == nameWidths_.end()) it = nameWidths_.insert(text, nameFm.horizontalAdvance(text));
    return *it;
  };
  // The floors: the pixel size at which the least tall name (and the
  // digits) reach the readable height, checked in that size, since small
  // type is hinted to whole pixels.
  auto floorFor = [&](const QString& text, double ratio) {
    const double target = ChartLayout::kMinTextPixels;
    // The first guess scales the target by the measured ratio. The lower bound of 0.2 avoids
    // division by zero and keeps very flat text, such as a dash, from asking for more than five
    // times the target.
    int px = std::max(int(target), int(std::ceil(target / std::max(0.2, ratio))));
    QFont f = nf;
    for (int tries = 0; tries < 8; ++tries, ++px) {
      f.setPixelSize(px);
      if (QFontMetricsF(f).tightBoundingRect(text).height() >= target) break;
    }
    return px;
  };
  {
    QString lowest;
    double lowestRatio = 0;
    for (const ChartBar& b : bars_) {
      const double r = inkRatio(b.name);
      // Names without ink, such as blank ones, have ratio 0 and are passed over; they would
      // otherwise set the floor for all.
      if (r > 0 && (lowest.isEmpty() || r < lowestRatio)) {
        lowest = b.name;
        lowestRatio = r;
      }
    }
    nameFloorPx_ = lowest.isEmpty() ? ChartLayout::kMinTextPixels : floorFor(lowest, lowestRatio);
    const QString digits = QStringLiteral("0123456789");
    if (digitInk_ <= 0) digitInk_ = inkRatio(digits);
    numberFloorPx_ = floorFor(digits, digitInk_);
  }
  in.nameFloorPixelSize = nameFloorPx_;
  // Without the automatic table there is nothing to fall back on, so the layout is told to keep
  // the names.
  in.namesAlways = !look_.autoTableView;
  in.numberFloorPixelSize = numberFloorPx_;
  const bool stacked = stackedNames();
  // Stacked names are already upright columns and must not be turned as well.
  const bool turned = !stacked && (look_.axisAngle == 90 || look_.axisAngle == 270);
  in.uprightNamesOnly = stacked;
  in.namePixelSize = QFontInfo(nf).pixelSize();
  in.markPixelSize = QFontInfo(marksFont_).pixelSize();
  // Size of a text set one character a line: the widest character by the number of lines. Three
  // characters 20 wide at line height 24 give 20 x 72.
  auto columnOf = [&](const QString& text, int lineHeight, auto widthOf) {
    const QStringList chars = UprightCharacters(text);
    int w = 0;
    for (const QString& c : chars) w = std::max(w, widthOf(c));
    return QSize(w, lineHeight * int(chars.size()));
  };
  const auto markWidth = [&](const QString& c) {
    // Counts are drawn from per-character images, so they are measured with markTextWidth() rather
    // than as laid-out text; rounding up keeps the room from being too narrow.
    return int(std::ceil(markTextWidth(markFmF, c)));
  };
  const size_t n = bars_.size();
  // The seven lists run in parallel: entry i of each belongs to bar i.
  in.values.reserve(n);
  in.markTextSizes.reserve(n);
  in.uprightMarkTextSizes.reserve(n);
  in.nameSizes.reserve(n);
  in.uprightNameSizes.reserve(n);
  in.numberSizes.reserve(n);
  in.uprightNumberSizes.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const ChartBar& b = bars_[i];
    in.values.push_back(b.value);
    const QString count = QString::number(b.value);
    in.markTextSizes.emplace_back(int(std::ceil(markTextWidth(markFmF, count))), markFm.height());
    // Digits normally have no descenders, so the ascent plus one pixel is line height enough and
    // the column stays short.
    in.uprightMarkTextSizes.push_back(columnOf(count, markFm.ascent() + 1, markWidth));
    const QSize column = columnOf(b.name, nameFm.height(), nameWidth);
    QSize across = stacked ? column : QSize(nameWidth(b.name), nameFm.height());
    // A turned name takes its length as height: 60 x 20 becomes 20 x 60.
    if (turned) across.transpose();
    in.nameSizes.push_back(across);
    in.uprightNameSizes.push_back(column);
    const QString number = QString::number(i + 1);
    in.numberSizes.emplace_back(nameWidth(number), nameFm.height());
    in.uprightNumberSizes.push_back(columnOf(number, nameFm.ascent() + 1, nameWidth));
  }
  return ComputeChartLayout(in);
}

void ResultsChart::paintChart(QPainter& p) const {
  const ChartLayout& l = layout();
  // Comes after layout(), which settles the count font that the cached glyphs are compared with,
  // and before anything is drawn from those images.
  prepareImages(p);
  if (showsTable()) {
    drawBackground(p);
    drawHeader(p);
    drawScoreboard(p);
    return;
  }
  // Later steps paint over earlier ones, so the order decides what stays visible where bars,
  // counts and badges overlap.
  drawStaticLayer(p, l);
  drawBars(p, l);
  drawMarks(p, l);
  drawElected(p, l);
}

void ResultsChart::paintEvent(QPaintEvent*) {
  {
    // The painter ends with this block, so it is closed before afterDraw() is emitted.
    QPainter p(this);
    paintChart(p);
  }
  // A table of several pages turns them by itself.
  const bool pages = showsTable() && scoreboardLayout().pageCount > 1;
  // Starting a running timer would restart its interval; with repaints more often than every ten
  // seconds the page would never turn.
  if (pages && !tablePageTimer_->isActive()) {
    tablePageTimer_->start();
  } else if (!pages) {
    tablePageTimer_->stop();
    // Leaving the table, or fitting it on one page, makes the next table begin at its first page.
    tablePage_ = 0;
  }
  Q_EMIT afterDraw();
}

void ResultsChart::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Q_EMIT doubleClicked();
}

void ResultsChart::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || showsTable()) return;
  const ChartLayout& l = layout();
  const QPoint pt = e->position().toPoint();
  for (int k = 0; k < l.count; ++k) {
    const QRect r = l.bars[size_t(k)];
    // The bar with its 3D faces; a short bar keeps a strip above the axis
    // that can be clicked, so bars without votes can be picked too.
    const int top = std::min(r.top(), l.plot.bottom() - 10) - l.depth;
    // A rectangle made from two corner points includes both, hence the - 1 on the right. With the
    // plot's bottom at 500, a bar top at 498 and depth 6, the area starts at 484.
    const QRect hit(QPoint(r.left(), top),
                    QPoint(r.left() + r.width() - 1 + l.depth, l.plot.bottom()));
    if (hit.contains(pt)) {
      // k counts on the page; adding l.first gives the index into bars_. The return lets the first
      // match win where 3D faces overlap a neighbour's area.
      Q_EMIT barClicked(l.first + k);
      return;
    }
  }
}

}  // namespace qm
