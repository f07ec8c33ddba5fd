#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "display/chart_elected.h"
#include "display/chart_geometry.h"
#include "display/scoreboard.h"

class QPainter;

namespace qm {

// One bar of the results chart: a candidate's name and yes count.
struct ChartBar {
  ChartBar(QString name = {}, int value = 0, std::optional<int> number = std::nullopt)
      : name(std::move(name)), value(value), number(number) {}
  QString name;
  int value = 0;
  // The candidate's own number (abc.id), as the table view shows it; without
  // one, the bar's place counted from 1. 0: the candidate has none.
  std::optional<int> number;
  bool operator==(const ChartBar&) const = default;
  QString numberText(int index) const {
    if (!number) return QString::number(index + 1);
    return *number > 0 ? QString::number(*number) : QString();
  }
};

// The lines of a title as stored: broken at CR LF, CR or LF; a last line
// break ends the text.
QStringList SplitLines(const QString& text);

// Everything about the chart's look that a template keeps (no data).
struct ChartLook {
  QStringList titleLines{QStringLiteral("启明软件选举计票工具")};
  QFont titleFont;  // bold
  QColor titleColor = Qt::black;
  bool titleVisible = true;
  QStringList subtitleLines;
  QFont subtitleFont;
  QColor subtitleColor = Qt::black;
  bool subtitleVisible = true;

  // Background gradient (start, middle, end colours, balance of the middle
  // in percent, one of ten directions 0..9).
  bool gradientVisible = true;
  QColor gradientStart = Qt::white;
  QColor gradientMiddle = QColor(0x40, 0x00, 0x80);
  QColor gradientEnd = Qt::blue;
  int gradientBalance = 57;
  int gradientDirection = 0;
  QColor backgroundColor = Qt::white;

  // Walls.
  bool backWallVisible = true;
  bool backWallGradient = true;
  QColor backWallColor = QColor(0x80, 0x80, 0x00);
  QColor backWallStart = Qt::white;
  QColor backWallEnd = QColor(0x92, 0xA7, 0xA9);
  bool bottomWallVisible = true;
  QColor bottomWallStart = QColor(0xFD, 0x85, 0x2F);
  QColor bottomWallEnd = QColor(0xFD, 0xFE, 0xFC);

  bool view3DWalls = true;  // back and bottom wall drawn at all

  bool view3D = false;
  int depth3DPercent = 15;
  int barWidthPercent = 70;  // of the space each bar has
  bool barPen = true;
  QColor barPenColor = Qt::black;

  int marginLeft = 1;      // pixels
  int marginRight = 1;     // pixels
  int marginBottom = 140;  // pixels

  QFont axisFont;  // candidate names, bold
  QColor axisColor = Qt::black;
  // No colour chosen for the names: each is written black or white, which
  // ever stands out more from what lies under it.
  bool axisColorAuto = true;
  int axisAngle = 0;  // 0 or 270
  bool alternate = false;

  bool marksVisible = true;
  QFont marksFont;  // bold, 17 pixels
  QColor marksColor = Qt::black;

  int maxBarsPerPage = 0;  // 0: all bars on one page
  int page = 1;            // 1-based

  // The table view by itself where the bars cannot carry readable names.
  bool autoTableView = true;

  ChartLook();
  bool operator==(const ChartLook&) const = default;
};

// The results chart: one bar per candidate in list order, its height the
// yes count, the count above it and the name under it; title and subtitle
// above. Bound to the candidate list through setBars(), which is what the
// program calls after every reload of the list.
class ResultsChart : public QWidget {
  Q_OBJECT
 public:
  explicit ResultsChart(QWidget* parent = nullptr);
  ~ResultsChart() override;

  // A reload of the candidate list: new bars; every bar's own colour is
  // cleared (bars take their palette colour again).
  void setBars(const std::vector<ChartBar>& bars);
  const std::vector<ChartBar>& bars() const { return bars_; }
  int barCount() const { return int(bars_.size()); }

  const ChartLook& look() const { return look_; }
  void setLook(const ChartLook& look);  // redraws

  // Title and subtitle text: lines joined, each ending with CR LF.
  QString titleText() const;
  void setTitleText(const QString& text);  // split at CR LF / LF
  QString subtitleText() const;
  void setSubtitleText(const QString& text);

  // Colour of bar i: its own colour, else palette colour i mod 13.
  QColor barColor(int i) const;
  bool hasOwnColor(int i) const;
  void setBarColor(int i, const QColor& c);
  static QColor paletteColor(int i);

  // Geometry of the last drawing, in this widget's pixels.
  int barLeft(int i) const;
  int barWidth() const;
  int page() const { return look_.page; }
  int maxBarsPerPage() const { return look_.maxBarsPerPage; }
  int pageCount() const { return layout().pageCount; }
  // The layout for the current size, look and bars: what the last paint
  // drew, or the next one will.
  const ChartLayout& layout() const;
  // Draws the whole chart for the widget's current size (paintEvent and
  // offscreen rendering).
  void paintChart(QPainter& p) const;

  // The majority line and the elected badges; empty draws none.
  void setElected(const ChartElected& elected);
  const ChartElected& elected() const { return elected_; }

  // Automatic sizing: the counts grow with the bar width.
  void setAutoMarksSize(bool on);
  bool autoMarksSize() const { return autoMarks_; }
  // The counts' font as drawn: the look's, or the automatic size.
  QFont marksFont() const;

  // Room kept free under the bottom margin for a panel of the window (the
  // strip that shows the last ballot); not part of the look.
  void setReservedBottom(int pixels);
  int reservedBottom() const { return reservedBottom_; }

  // The table view (序号, 姓名, 赞成票 of every candidate) instead of the bars.
  void setTableView(bool on);
  bool tableView() const { return tableView_; }
  // What is drawn: the table when it is switched on, or by itself when the
  // names under the bars would be numbers (look().autoTableView).
  bool showsTable() const;
  ScoreboardLayout scoreboardLayout() const;
  // The least pixel size of the names' font at which every name comes out
  // at least ChartLayout::kMinTextPixels high on screen.
  int nameFloorPixelSize() const;
  // The colour a name is written in over the given background colours, and
  // whether it needs an outline to stand out (contrast below 4.5:1).
  struct TextInk {
    QColor color;
    std::optional<QColor> outline;
  };
  static TextInk inkOver(const std::vector<QRgb>& background, const QColor& chosen, bool automatic);
  // Pixels of the chart's background (gradient or picture, without bars)
  // under each rectangle of this widget, for text laid over the chart.
  std::vector<std::vector<QRgb>> backgroundUnder(const std::vector<QRect>& rects) const;
  static double contrastRatio(QRgb a, QRgb b);

  // How long a page of the table view stays before the next one.
  static constexpr int kTablePageMs = 10000;
  int tablePage() const { return tablePage_; }

  // The first screen's hint, drawn over the empty chart.
  static const QString kEmptyHint;

  // Templates: the look without any data. False with a Chinese message.
  bool saveTemplate(const QString& path, QString* error) const;
  bool loadTemplate(const QString& path, QString* error);

 Q_SIGNALS:
  void doubleClicked();
  void barClicked(int index);
  void afterDraw();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 public:
  // How one bar is drawn.
  struct BarStyle {
    QColor color;
    int depth = 0;  // 3D offset in pixels
    bool pen = true;
    QColor penColor;
  };
  // Draws one bar straight onto p: the front face r, and in 3D the top and
  // side behind it. Redraws set bars from images made with it.
  static void paintBar(QPainter& p, const QRect& r, const BarStyle& style);

 private:
  void invalidateLayout();
  ChartLayout computeLayout() const;
  // Background, title block, walls and names: everything a new count leaves
  // alone, drawn once into a layer and reused until one of them changes.
  void drawStaticLayer(QPainter& p, const ChartLayout& l) const;
  // Drops the cached images made for another device pixel ratio, and the
  // glyphs made for another count font or colour.
  void prepareImages(const QPainter& p) const;
  void drawBackground(QPainter& p) const;
  void drawWalls(QPainter& p, const ChartLayout& l) const;
  void drawBars(QPainter& p, const ChartLayout& l) const;
  void drawMarks(QPainter& p, const ChartLayout& l) const;
  // Names go over the layer drawn so far, in a colour picked against it.
  void drawNames(QPainter& p, const QImage& under, const ChartLayout& l) const;
  void drawElected(QPainter& p, const ChartLayout& l) const;  // chart_elected.cpp
  void drawHeader(QPainter& p) const;
  int headerHeight() const;
  void drawScoreboard(QPainter& p) const;
  void drawEmptyHint(QPainter& p, const ChartLayout& l) const;
  QFont nameFont() const;
  bool stackedNames() const;

  bool autoMarks_ = false;
  int reservedBottom_ = 0;
  bool tableView_ = false;
  // The table's page on screen, turned by the timer while it has several.
  int tablePage_ = 0;
  QTimer* tablePageTimer_ = nullptr;
  void turnTablePage();
  mutable QFont marksFont_;  // as drawn
  mutable std::optional<ChartLayout> layout_;
  mutable QSize layoutSize_;  // the size layout_ was made for
  // Laid-out names, reused from one redraw to the next. Cleared when their
  // font changes.
  const QStaticText& cachedText(const QString& text, const QFont& font) const;
  mutable QHash<QString, QStaticText> nameTexts_;
  mutable QFont nameTextsFont_;
  mutable QHash<QString, int> nameWidths_;
  mutable QFont nameWidthsFont_;
  // Glyph height over pixel size of each name, and of the digits.
  double inkRatio(const QString& text) const;
  mutable QHash<QString, double> nameInks_;
  mutable QFont nameInksFont_;
  mutable double digitInk_ = 0;
  mutable int nameFloorPx_ = 0, numberFloorPx_ = 0;

  // What the static layer was drawn from.
  struct LayerKey {
    QSize size;
    qreal dpr = 0;
    qint64 image = 0;
    ChartLook look;
    QRect plot, backWall;
    int depth = 0;
    double nameScale = 1.0;
    int nameForm = 0;
    std::vector<QRect> nameRects;
    std::vector<QString> names;
    bool operator==(const LayerKey&) const = default;
  };
  mutable std::optional<LayerKey> layerKey_;
  mutable QImage layer_;

  // Counts change with every ballot: they are set from one image per
  // character instead of being laid out as text each time.
  struct MarkGlyph {
    QImage image;    // the ink only; null for a blank
    QPointF offset;  // of the image from the top left of the text line
    qreal advance = 0;
  };
  const MarkGlyph& markGlyph(QChar c) const;
  static qreal markTextWidth(const QFontMetricsF& fm, const QString& text);
  mutable QHash<QChar, MarkGlyph> markGlyphs_;
  mutable QFont markGlyphsFont_;
  mutable QColor markGlyphsColor_;
  mutable qreal imagesDpr_ = 0;  // of the glyphs, count boxes and bars below
  // Bars: a 3D bar of a given colour and width, d + 2 high (height -1) or
  // exactly as high as a short bar, with transparent corners.
  struct BarSpriteKey {
    QRgb color, penColor;
    int width, depth, height;
    bool pen;
    bool operator==(const BarSpriteKey&) const = default;
    friend size_t qHash(const BarSpriteKey& k, size_t seed = 0) {
      return qHashMulti(seed, k.color, k.penColor, k.width, k.depth, k.height, k.pen);
    }
  };
  const QImage& barSprite(const BarStyle& style, int width, int height) const;
  mutable QHash<BarSpriteKey, QImage> barSprites_;
  // Count boxes (edge and shading) by size.
  const QImage& markBox(QSize size) const;
  mutable QHash<quint64, QImage> markBoxes_;

  std::vector<ChartBar> bars_;
  std::vector<std::optional<QColor>> ownColors_;
  ChartLook look_;
  ChartElected elected_;
  QImage backImage_;

 public:
  // The background picture (empty image: none).
  void setBackgroundImage(const QImage& img);
  const QImage& backgroundImage() const { return backImage_; }
};

}  // namespace qm
