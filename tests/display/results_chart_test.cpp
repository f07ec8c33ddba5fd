/*
 * Draws a ResultsChart into images and checks pixels, layout rectangles and signals. The helpers
 * supply a repeatable candidate list, a starting look, a folder for pictures and a list of
 * colliding rectangles. The drawing tests set size, look and bars, draw through grab() or
 * paintChart(), and then read layout(), so that the rectangles belong to the picture just made.
 * Two tests compare whole pictures: one with bars painted one by one, the other with a new chart
 * given the same change.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <set>

#include "display/chart_geometry.h"
#include "display/results_chart.h"

namespace qm {
namespace {

// Names of two to four characters and counts of up to four digits, the
// same on every run.
std::vector<ChartBar> Candidates(int n) {
  static const QString pool = QStringLiteral(
      "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏"
      "吕丁"
      "任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃"
      "武戴");
  std::vector<ChartBar> bars;
  quint32 seed = 12345;
  // A linear congruential step in 32 bits that wraps on overflow, as unsigned arithmetic does. The
  // low bits of such a sequence repeat quickly, so bits 16 to 30 are returned, a number from 0 to
  // 32767. The first draw from 12345 is 21468; 21468 % 3 is 0, so the first name has two
  // characters.
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int i = 0; i < n; ++i) {
    const int len = 2 + int(next() % 3);
    QString name;
    for (int c = 0; c < len; ++c) name += pool.at(int(next() % quint32(pool.size())));
    static const int kLimits[] = {10, 100, 1000, 10000};
    // The limit picked from the table bounds the number of digits: 4321 becomes 21 under the limit
    // 100 and 1 under the limit 10.
    const int value = int(next() % 10000) % kLimits[next() % 4];
    // The value is drawn even where 9999 replaces it, for bars 0, 7, 14 and so on, so the
    // replacement does not shift the sequence for the bars after it.
    bars.push_back({name, i % 7 == 0 ? 9999 : value});  // some four-digit neighbours
  }
  return bars;
}

// The look the program starts with when no settings file exists.
ChartLook StartLook() {
  ChartLook look;
  look.view3D = true;
  look.subtitleLines = {QStringLiteral("第三届理事会选举")};
  return look;
}

QString ShotDir() {
  const QByteArray bin = qgetenv("QM_BINARY_DIR");
  const QString dir = (bin.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(bin)) +
                      QStringLiteral("/chart-shots");
  QDir().mkpath(dir);
  return dir;
}

std::vector<std::pair<int, int>> Overlaps(const std::vector<QRect>& rects) {
  std::vector<std::pair<int, int>> out;
  for (size_t a = 0; a < rects.size(); ++a) {
    // A rectangle is compared with the five after it, for a = 0 with 1 to 5. Collisions between
    // rectangles further apart in the list are not reported.
    for (size_t b = a + 1; b < rects.size() && b < a + 6; ++b) {
      if (!rects[a].isEmpty() && rects[a].intersects(rects[b])) out.emplace_back(int(a), int(b));
    }
  }
  return out;
}

// Renders the chart as the program shows it at the sizes of common
// projectors, saves each picture, and checks what must hold for the
// audience: every bar inside the plot, names above the button panel, and
// no names or counts on top of each other where there is room for them.
TEST(ResultsChartRendering, ReadableAtProjectorSizes) {
  // mustBeClear marks the cases where names and counts have to stay apart. With 40 bars this is
  // asked at 1920 pixels with the automatic font size, but not at 1024 or with the fixed size, and
  // the 120-bar cases do not ask for it.
  const struct {
    QSize size;
    int candidates;
    bool autoSize;
    bool vertical;
    bool mustBeClear;
  } cases[] = {
      {{1920, 1080}, 5, false, false, true},  {{1024, 768}, 5, false, false, true},
      {{1920, 1080}, 12, false, false, true}, {{1024, 768}, 12, false, false, true},
      {{1920, 1080}, 5, true, false, true},   {{1024, 768}, 12, true, false, true},
      {{1920, 1080}, 40, true, false, true},  {{1920, 1080}, 40, false, false, false},
      {{1024, 768}, 40, true, false, false},  {{1920, 1080}, 120, true, false, false},
      {{1024, 768}, 120, true, false, false}, {{1920, 1080}, 120, false, true, false},
      {{1024, 768}, 120, true, true, false},
  };
  for (const auto& c : cases) {
    // The tag, such as 1024x768_12_auto, is also the picture's file name, so two cases with the
    // same tag would overwrite each other's picture.
    const QString tag = QStringLiteral("%1x%2_%3%4%5")
                            .arg(c.size.width())
                            .arg(c.size.height())
                            .arg(c.candidates)
                            .arg(c.autoSize ? QStringLiteral("_auto") : QString())
                            .arg(c.vertical ? QStringLiteral("_vertical") : QString());
    SCOPED_TRACE(tag.toStdString());
    ResultsChart chart;
    chart.resize(c.size);
    ChartLook look = StartLook();
    if (c.vertical) {
      look.axisFont.setFamily(QStringLiteral("@黑体"));
      look.axisAngle = 270;
    }
    chart.setLook(look);
    chart.setBars(Candidates(c.candidates));
    // The bar width is asked for after size and bars are set. An empty result leaves the font size
    // as it was.
    if (c.autoSize) {
      // What the automatic sizing does once the chart has been drawn.
      if (const auto pt = AutoNameFontSize(chart.barWidth())) {
        look.axisFont.setPointSize(*pt);
        chart.setLook(look);
      }
    }
    const QImage shot = chart.grab().toImage();
    ASSERT_EQ(shot.size(), c.size);
    EXPECT_TRUE(shot.save(ShotDir() + QLatin1Char('/') + tag + QStringLiteral(".png")));

    const ChartLayout& l = chart.layout();
    ASSERT_EQ(l.count, c.candidates);
    for (int k = 0; k < l.count; ++k) {
      const QRect b = l.bars[size_t(k)];
      EXPECT_GE(b.left(), l.plot.left());
      // The side face extends depth pixels to the right of the front, whose last column is left +
      // width - 1. With left 100, width 30 and depth 8 the side ends at column 137, which must
      // still lie in the picture.
      EXPECT_LE(b.left() + b.width() - 1 + l.depth, c.size.width() - 1);
      EXPECT_LE(b.left() + b.width() - 1, l.plot.right());
      EXPECT_GE(b.top() - l.depth, 0);
      // Bars stand on the last row of the plot. The sum also holds for a bar of height 0, whose
      // top is then one row below the plot.
      EXPECT_EQ(b.top() + b.height() - 1, l.plot.bottom());
      EXPECT_EQ(chart.barLeft(k), b.left());
      // Names and counts drawn where the audience sees them, above the
      // bottom margin that holds the button panel.
      EXPECT_LE(l.names[size_t(k)].bottom(), c.size.height() - look.marginBottom);
      EXPECT_GE(l.marks[size_t(k)].top(), 0);
      EXPECT_GE(l.marks[size_t(k)].left(), 0);
      EXPECT_LT(l.marks[size_t(k)].right(), c.size.width());
    }
    if (c.vertical) {
      // The generated names have at least two characters, so a name running downwards is taller
      // than it is wide.
      EXPECT_GT(l.names[0].height(), l.names[0].width());
    }
    if (c.mustBeClear) {
      EXPECT_TRUE(Overlaps(l.names).empty()) << "names " << Overlaps(l.names).size();
      EXPECT_TRUE(Overlaps(l.marks).empty()) << "counts " << Overlaps(l.marks).size();
    }
  }
}

// The palette repeats after 13 colours, so 14 bars are needed to reach index 13, the first to
// match index 0 again. An own colour is dropped by setBars(), even when the new list equals the
// old one.
TEST(ResultsChart, PaletteCyclesAndOwnColoursLastUntilReload) {
  ResultsChart chart;
  chart.setBars(Candidates(14));
  EXPECT_EQ(chart.barColor(0), QColor(0x82, 0x9B, 0xFE));
  EXPECT_EQ(chart.barColor(12), QColor(0x5F, 0x71, 0x7B));
  EXPECT_EQ(chart.barColor(13), chart.barColor(0));
  chart.setBarColor(2, Qt::red);
  chart.setBarColor(99, Qt::red);  // no such bar: ignored
  EXPECT_TRUE(chart.hasOwnColor(2));
  EXPECT_EQ(chart.barColor(2), QColor(Qt::red));
  chart.setBars(Candidates(14));
  EXPECT_FALSE(chart.hasOwnColor(2));
  EXPECT_EQ(chart.barColor(2), ResultsChart::paletteColor(2));
}

// Samples the middle of the front faces, away from their edges, with the counts switched off so
// that none can cover a sampled pixel.
TEST(ResultsChart, PaintsBarsInTheirColours) {
  ResultsChart chart;
  chart.resize(600, 500);
  ChartLook look;
  look.marksVisible = false;
  chart.setLook(look);
  chart.setBars(
      {{QStringLiteral("甲"), 10}, {QStringLiteral("乙"), 10}, {QStringLiteral("丙"), 0}});
  chart.setBarColor(1, QColor(0x12, 0x34, 0x56));
  const QImage img = chart.grab().toImage();
  const ChartLayout& l = chart.layout();
  auto middle = [&](int k) { return l.bars[size_t(k)].center(); };
  EXPECT_EQ(img.pixelColor(middle(0)), ResultsChart::paletteColor(0));
  EXPECT_EQ(img.pixelColor(middle(1)), QColor(0x12, 0x34, 0x56));
  // The bar without votes is not drawn over the back wall.
  EXPECT_NE(img.pixelColor(l.barLefts[2] + l.barWidth / 2, l.plot.bottom() - 20),
            ResultsChart::paletteColor(2));
}

// Probes points just inside and just outside the side and top faces, so a face with the wrong
// depth or slant fails. The outline is off because its pixels would lie on the edges being probed.
TEST(ResultsChart, ThreeDimensionalFacesAreShaded) {
  ResultsChart chart;
  chart.resize(600, 500);
  ChartLook look;
  look.view3D = true;
  look.marksVisible = false;
  look.barPen = false;
  chart.setLook(look);
  chart.setBars({{QStringLiteral("甲"), 10}, {QStringLiteral("乙"), 6}});
  const QImage img = chart.grab().toImage();
  const ChartLayout& l = chart.layout();
  ASSERT_GE(l.depth, 3);
  const QRect r = l.bars[0];
  const QColor c = ResultsChart::paletteColor(0);
  // Shaded colours are converted from HSV: allow one step per channel.
  auto near = [&](QPoint pt, const QColor& want) {
    const QColor got = img.pixelColor(pt);
    return std::abs(got.red() - want.red()) <= 1 && std::abs(got.green() - want.green()) <= 1 &&
           std::abs(got.blue() - want.blue()) <= 1;
  };
  const QColor side = c.darker(140).toRgb(), top = c.lighter(120).toRgb();
  EXPECT_EQ(img.pixelColor(r.center()), c);
  // The side runs up and to the right by the depth, the top above the front.
  EXPECT_TRUE(near(QPoint(r.right() + 1, r.center().y()), side));
  // In column right + d the side covers rows shifted up by d. With a depth of 8 and the front's
  // bottom at row 400, the last column ends at row 392: row 391 has the side colour, row 400 no
  // longer does.
  EXPECT_TRUE(near(QPoint(r.right() + l.depth, r.center().y()), side));
  EXPECT_TRUE(near(QPoint(r.right() + l.depth, r.bottom() - l.depth - 1), side));
  EXPECT_FALSE(near(QPoint(r.right() + l.depth + 1, r.center().y()), side));
  EXPECT_FALSE(near(QPoint(r.right() + l.depth, r.bottom()), side));
  EXPECT_FALSE(near(QPoint(r.right() + 1, r.bottom() + 1), side));
  EXPECT_TRUE(near(QPoint(r.center().x(), r.top() - 1), top));
  EXPECT_TRUE(near(QPoint(r.center().x() + l.depth / 2, r.top() - l.depth), top));
  EXPECT_FALSE(near(QPoint(r.center().x(), r.top() - l.depth - 1), top));
}

// Bars are set from images of their top, one repeating row and their foot;
// every height, from none to a few pixels over the depth, must come out as
// the bar drawn straight.
TEST(ResultsChart, BarsMatchTheBarDrawnStraight) {
  for (const bool pen : {true, false}) {
    SCOPED_TRACE(pen ? "outlined" : "plain");
    ResultsChart chart;
    chart.resize(900, 400);
    ChartLook look;
    look.view3D = true;
    look.barPen = pen;
    // Walls, gradient, titles and counts are off and the names below are empty, which leaves a
    // plain background with bars that the second picture can reproduce.
    look.view3DWalls = false;
    look.gradientVisible = false;
    look.backgroundColor = QColor(0xEE, 0xEE, 0xEE);
    look.titleVisible = look.subtitleVisible = look.marksVisible = false;
    look.marginBottom = 20;
    chart.setLook(look);
    std::vector<ChartBar> bars;
    for (int v = 0; v < 40; ++v) bars.push_back({QString(), v});
    // A bar of 600 in a chart 400 pixels high makes a vote worth less than one pixel, so the
    // counts 0 to 39 climb through the small heights without leaving one out.
    bars.push_back({QString(), 600});
    chart.setBars(bars);
    chart.setBarColor(3, QColor(0x12, 0x34, 0x56));

    // The image starts with undefined pixels, so paintChart() has to cover the whole area for the
    // comparison to hold.
    QImage shown(chart.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&shown);
    chart.paintChart(p);
    p.end();

    const ChartLayout& l = chart.layout();
    ASSERT_GE(l.depth, 3);
    std::set<int> heights;
    QImage straight(chart.size(), QImage::Format_ARGB32_Premultiplied);
    straight.fill(look.backgroundColor);
    QPainter q(&straight);
    // Painted in index order, because where the side of a bar reaches the next bar the later one
    // ends up on top.
    for (int k = 0; k < l.count; ++k) {
      heights.insert(l.bars[size_t(k)].height());
      ResultsChart::paintBar(q, l.bars[size_t(k)],
                             {chart.barColor(k), l.depth, pen, look.barPenColor});
    }
    q.end();
    // Makes sure the comparison covered the short bars: with a depth of 8, heights 0 to 10 must be
    // present.
    for (int h = 0; h <= l.depth + 2; ++h)
      EXPECT_TRUE(heights.count(h)) << "no bar " << h << " high";
    EXPECT_EQ(shown, straight);
  }
}

// Parts of the picture are kept between redraws; whatever changes, the
// picture must be the one a chart drawn from scratch shows.
TEST(ResultsChart, RedrawsFollowEveryChange) {
  const std::vector<ChartBar> bars = {
      {QStringLiteral("王小明"), 12}, {QStringLiteral("李华"), 7}, {QStringLiteral("张三丰"), 30}};
  const struct {
    const char* what;
    std::function<void(ResultsChart&)> change;
  } cases[] = {
      {"new counts",
       [&](ResultsChart& c) {
         auto b = bars;
         b[1].value = 1234;
         b[2].value = 0;
         c.setBars(b);
       }},
      {"renamed candidate",
       [&](ResultsChart& c) {
         auto b = bars;
         b[0].name = QStringLiteral("赵四");
         c.setBars(b);
       }},
      {"own bar colour", [](ResultsChart& c) { c.setBarColor(1, Qt::darkCyan); }},
      {"title", [](ResultsChart& c) { c.setTitleText(QStringLiteral("第二轮投票\r\n")); }},
      {"background colour",
       [](ResultsChart& c) {
         // setLook() takes a complete look. Starting from the current one keeps the subtitle and
         // the other settings, so the picture differs by this change alone.
         ChartLook l = c.look();
         l.gradientVisible = false;
         l.backgroundColor = QColor(0x20, 0x80, 0x20);
         c.setLook(l);
       }},
      {"count colour",
       [](ResultsChart& c) {
         ChartLook l = c.look();
         l.marksColor = Qt::red;
         c.setLook(l);
       }},
      {"name colour",
       [](ResultsChart& c) {
         ChartLook l = c.look();
         l.axisColor = Qt::blue;
         l.axisColorAuto = false;
         c.setLook(l);
       }},
      {"3D off",
       [](ResultsChart& c) {
         ChartLook l = c.look();
         l.view3D = false;
         c.setLook(l);
       }},
      {"background picture",
       [](ResultsChart& c) {
         QImage img(64, 48, QImage::Format_RGB32);
         img.fill(QColor(0xC0, 0x40, 0x40));
         c.setBackgroundImage(img);
       }},
      {"size", [](ResultsChart& c) { c.resize(700, 520); }},
  };
  auto render = [](const ResultsChart& c) {
    QImage img(c.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    c.paintChart(p);
    return img;
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    ResultsChart reused;
    reused.resize(640, 480);
    reused.setLook(StartLook());
    reused.setBars(bars);
    // This drawing is needed for its side effect: it fills whatever the chart keeps between
    // redraws. Without it the reused chart would be as new as the fresh one.
    const QImage before = render(reused);
    tc.change(reused);
    const QImage after = render(reused);

    ResultsChart fresh;
    fresh.resize(640, 480);
    fresh.setLook(StartLook());
    fresh.setBars(bars);
    tc.change(fresh);
    // Guards the case itself: a change without visible effect would let the next check pass
    // without testing anything.
    EXPECT_NE(after, before);
    EXPECT_EQ(after, render(fresh));
  }
}

// The setter splits at CR LF and the getter puts CR LF after each line, so text without a final
// line end gains one. An empty text gives no lines and reads back as empty.
TEST(ResultsChart, TitleTextIsLinesEndingInCrLf) {
  ResultsChart chart;
  EXPECT_EQ(chart.titleText(), QStringLiteral("启明软件选举计票工具\r\n"));
  chart.setTitleText(QStringLiteral("第一行\r\n第二行\r\n"));
  EXPECT_EQ(chart.look().titleLines,
            QStringList({QStringLiteral("第一行"), QStringLiteral("第二行")}));
  EXPECT_EQ(chart.titleText(), QStringLiteral("第一行\r\n第二行\r\n"));
  chart.setTitleText(QString());
  EXPECT_TRUE(chart.look().titleLines.isEmpty());
  EXPECT_EQ(chart.titleText(), QString());
  chart.setSubtitleText(QStringLiteral("副"));
  EXPECT_EQ(chart.subtitleText(), QStringLiteral("副\r\n"));
}

TEST(ResultsChart, ClicksNameTheBarAndDrawsAreAnnounced) {
  ResultsChart chart;
  chart.resize(800, 600);
  chart.setBars(
      {{QStringLiteral("甲"), 50}, {QStringLiteral("乙"), 0}, {QStringLiteral("丙"), 20}});
  chart.show();
  QSignalSpy clicked(&chart, &ResultsChart::barClicked);
  QSignalSpy doubled(&chart, &ResultsChart::doubleClicked);
  QSignalSpy drawn(&chart, &ResultsChart::afterDraw);
  // Draws the chart so that the clicks below aim with a current layout. Further paints may happen
  // on their own, so the count is checked as at least one.
  chart.grab();
  EXPECT_GE(drawn.count(), 1);

  const ChartLayout& l = chart.layout();
  QTest::mouseClick(&chart, Qt::LeftButton, {}, l.bars[2].center());
  // A bar without votes can still be picked just above the axis.
  QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(l.barLefts[1] + 2, l.plot.bottom() - 3));
  // This point lies in the gap left of bar 1, and the next click uses the right button. Neither
  // may emit barClicked, so four clicks give two signals.
  QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(l.barLefts[1] - 5, l.plot.bottom() - 3));
  QTest::mouseClick(&chart, Qt::RightButton, {}, l.bars[0].center());
  ASSERT_EQ(clicked.count(), 2);
  EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);
  EXPECT_EQ(clicked.at(1).at(0).toInt(), 1);
  // The point is in the corner, away from the bars: a double click is announced for the chart as a
  // whole.
  QTest::mouseDClick(&chart, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(doubled.count(), 1);
}

}  // namespace
}  // namespace qm
