// Minimal chart until the full drawing lands.
#include "display/chart_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace qm {

ChartLook::ChartLook() {
  titleFont = QFont(QStringLiteral("宋体"), 32);
  titleFont.setBold(true);
  subtitleFont = QFont(QStringLiteral("宋体"), 36);
  axisFont = QFont(QStringLiteral("黑体"), 18);
  axisFont.setBold(true);
  marksFont = QFont();
  marksFont.setPixelSize(17);
  marksFont.setBold(true);
}

ResultsChart::ResultsChart(QWidget* parent) : QWidget(parent) {}
ResultsChart::~ResultsChart() = default;

void ResultsChart::setBars(const std::vector<ChartBar>& bars) {
  bars_ = bars;
  ownColors_.assign(bars_.size(), std::nullopt);
  update();
}
void ResultsChart::setLook(const ChartLook& look) {
  look_ = look;
  update();
}
QString ResultsChart::titleText() const {
  QString s;
  for (const QString& l : look_.titleLines) s += l + QStringLiteral("\r\n");
  return s;
}
void ResultsChart::setTitleText(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (t.endsWith(QLatin1Char('\n'))) t.chop(1);
  look_.titleLines = t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
  update();
}
QString ResultsChart::subtitleText() const {
  QString s;
  for (const QString& l : look_.subtitleLines) s += l + QStringLiteral("\r\n");
  return s;
}
void ResultsChart::setSubtitleText(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (t.endsWith(QLatin1Char('\n'))) t.chop(1);
  look_.subtitleLines = t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
  update();
}
QColor ResultsChart::PaletteColor(int i) {
  static const QRgb pal[13] = {0x829BFE, 0xFCD124, 0x7CBC0D, 0xFD852F, 0xFDFEFC, 0xE24E21, 0x2938D6,
                               0xB79400, 0x5A8600, 0xD24600, 0xD3E5FA, 0xD8D8D8, 0x5F717B};
  return QColor(pal[((i % 13) + 13) % 13]);
}
QColor ResultsChart::barColor(int i) const {
  if (i >= 0 && i < int(ownColors_.size()) && ownColors_[size_t(i)]) return *ownColors_[size_t(i)];
  return PaletteColor(i);
}
bool ResultsChart::hasOwnColor(int i) const {
  return i >= 0 && i < int(ownColors_.size()) && ownColors_[size_t(i)].has_value();
}
void ResultsChart::setBarColor(int i, const QColor& c) {
  if (i < 0 || i >= int(ownColors_.size())) return;
  ownColors_[size_t(i)] = c;
  update();
}
int ResultsChart::barLeft(int i) const {
  if (i >= 0 && i < int(lastBarLefts_.size())) return lastBarLefts_[size_t(i)];
  return 0;
}
int ResultsChart::barWidth() const { return lastBarWidth_; }
bool ResultsChart::saveTemplate(const QString&, QString* error) const {
  if (error) *error = QStringLiteral("未实现");
  return false;
}
bool ResultsChart::loadTemplate(const QString&, QString* error) {
  if (error) *error = QStringLiteral("未实现");
  return false;
}
void ResultsChart::setBackgroundImage(const QImage& img) {
  backImage_ = img;
  update();
}
void ResultsChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), look_.gradientStart);
  const int n = int(bars_.size());
  lastBarLefts_.assign(size_t(n), 0);
  if (n == 0) return;
  const int plotW = width() - look_.marginLeft - look_.marginRight;
  const double slot = double(plotW) / n;
  lastBarWidth_ = int(slot * 0.7);
  for (int i = 0; i < n; ++i) {
    lastBarLefts_[size_t(i)] = look_.marginLeft + int(slot * i + slot * 0.15);
    p.fillRect(lastBarLefts_[size_t(i)], height() - look_.marginBottom - bars_[size_t(i)].value,
               lastBarWidth_, bars_[size_t(i)].value, barColor(i));
  }
  Q_EMIT afterDraw();
}
void ResultsChart::mouseDoubleClickEvent(QMouseEvent*) { Q_EMIT doubleClicked(); }
void ResultsChart::mousePressEvent(QMouseEvent* e) {
  for (int i = 0; i < int(lastBarLefts_.size()); ++i) {
    if (e->position().x() >= lastBarLefts_[size_t(i)] &&
        e->position().x() < lastBarLefts_[size_t(i)] + lastBarWidth_) {
      Q_EMIT barClicked(i);
      return;
    }
  }
}

}  // namespace qm
