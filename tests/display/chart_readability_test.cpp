// The chart read from the back of the hall: whatever the number of
// candidates, the window, 2D or 3D and the name rows, no two names and no
// two counts overlap, nothing leaves the chart, and nothing is written
// smaller than the readable floor.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontInfo>
#include <algorithm>
#include <cmath>

#include "display/chart_geometry.h"
#include "display/results_chart.h"
#include "display/scoreboard.h"
#include "support/rendered_text.h"

namespace qm {
namespace {

std::vector<ChartBar> Bars(int n, bool longNames, bool equalCounts) {
  static const QString pool =
      QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁");
  std::vector<ChartBar> bars;
  for (int i = 0; i < n; ++i) {
    const int len = longNames ? 4 + i % 3 : 2 + i % 2;  // up to six characters
    QString name;
    for (int c = 0; c < len; ++c) name += pool.at((i * 7 + c * 11) % pool.size());
    const int value = equalCounts ? 9999 : (i * 7919) % 10000 / (1 + i % 50);
    bars.push_back({name + QString::number(i), value});  // names are unique
  }
  return bars;
}

std::vector<std::pair<int, int>> Overlapping(const std::vector<QRect>& rects) {
  std::vector<std::pair<int, int>> out;
  for (size_t a = 0; a < rects.size(); ++a)
    for (size_t b = a + 1; b < rects.size(); ++b)
      if (!rects[a].isEmpty() && rects[a].intersects(rects[b])) out.emplace_back(int(a), int(b));
  return out;
}

QString ShotDir() {
  const QByteArray bin = qgetenv("QM_BINARY_DIR");
  const QString dir = (bin.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(bin)) +
                      QStringLiteral("/readability-shots");
  QDir().mkpath(dir);
  return dir;
}

TEST(ChartReadability, NamesAndCountsNeverOverlapAndStayInside) {
  for (int n : {1, 5, 12, 40, 120, 300}) {
    for (QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
      for (bool view3D : {false, true}) {
        for (bool longNames : {false, true}) {
          for (bool equal : {false, true}) {
            for (bool alternate : {false, true}) {
              for (bool autoSize : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << n << " bars " << size.width() << "x" << size.height()
                             << (view3D ? " 3D" : " 2D") << (longNames ? " long" : " short")
                             << (equal ? " equal" : " varied") << (alternate ? " alternate" : "")
                             << (autoSize ? " auto" : ""));
                ResultsChart chart;
                chart.resize(size);
                ChartLook look;
                look.view3D = view3D;
                look.alternate = alternate;
                look.subtitleLines = {QStringLiteral("第三届理事会选举")};
                chart.setLook(look);
                chart.setAutoMarksSize(autoSize);
                chart.setBars(Bars(n, longNames, equal));
                const ChartLayout& l = chart.layout();
                ASSERT_EQ(l.count, n);
                // Names that would be numbers bring up the table instead.
                EXPECT_EQ(chart.showsTable(), !l.namesShown());
                ASSERT_EQ(l.names.size(), size_t(n));
                const QRect inside(QPoint(0, 0), size);
                for (int k = 0; k < n; ++k) {
                  EXPECT_FALSE(l.names[size_t(k)].isEmpty()) << k;
                  EXPECT_TRUE(inside.contains(l.marks[size_t(k)])) << "count " << k;
                  if (chart.showsTable()) continue;
                  EXPECT_TRUE(inside.contains(l.names[size_t(k)])) << "name " << k;
                  EXPECT_LE(l.names[size_t(k)].bottom(), size.height() - look.marginBottom);
                }
                EXPECT_TRUE(Overlapping(l.names).empty()) << Overlapping(l.names).size();
                EXPECT_TRUE(Overlapping(l.marks).empty()) << Overlapping(l.marks).size();
                // Never below the floor.
                const int namePx = QFontInfo(look.axisFont).pixelSize();
                EXPECT_GE(l.nameScale * namePx, ChartLayout::kMinTextPixels - 1e-9);
                EXPECT_GE(l.markScale * QFontInfo(chart.marksFont()).pixelSize(),
                          ChartLayout::kMinTextPixels - 1e-9);
                // Counts stay upright and full size up to 120 bars on full HD.
                if (size.width() == 1920 && n <= 120) {
                  EXPECT_FALSE(l.marksUpright);
                  EXPECT_EQ(l.markScale, 1.0);
                }
              }
            }
          }
        }
      }
    }
  }
}

// Every name on the screen is at least 12 pixels high and stands out 4.5:1
// from what is around it, measured on the rendered chart, whatever the
// number of candidates, the screen, 3D or flat, the design's name font or
// one sized automatically from the bars (down to 6 points) and the
// background under the names; or the table view is shown instead.
TEST(ChartReadability, EveryNameShownIsTallEnoughAndStandsOut) {
  for (int n : {5, 12, 40, 120, 300}) {
    for (QSize size : {QSize(1920, 1080), QSize(1024, 768)}) {
      for (bool view3D : {false, true}) {
        for (bool autoSize : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << n << " bars " << size.width() << "x" << size.height()
                       << (view3D ? " 3D" : " 2D") << (autoSize ? " auto-sized" : ""));
          ResultsChart chart;
          chart.resize(size);
          ChartLook look;
          look.view3D = view3D;
          look.subtitleLines = {QStringLiteral("第三届理事会选举")};
          chart.setLook(look);
          chart.setBars(Bars(n, n % 2 == 0, false));
          if (autoSize) {
            // As the window does after drawing: the names' size from the bars.
            if (const auto pt = AutoNameFontSize(chart.barWidth())) {
              look.axisFont.setPointSize(*pt);
              chart.setLook(look);
            }
          }
          const QImage img = chart.grab().toImage();
          if (chart.showsTable()) continue;
          const ChartLayout& l = chart.layout();
          ASSERT_TRUE(l.namesShown());
          int fails = 0;
          for (int k = 0; k < l.count && fails < 3; ++k) {
            const test::RenderedText t = test::MeasureText(img, l.names[size_t(k)]);
            if (t.height < ChartLayout::kMinTextPixels || t.contrast < 4.5) {
              ++fails;
              ADD_FAILURE() << "name " << k << ": " << t.height << " px high, contrast "
                            << t.contrast;
            }
          }
          if (fails)
            img.save(ShotDir() + QStringLiteral("/unreadable_%1_%2.png").arg(n).arg(size.width()));
        }
      }
    }
  }
}

TEST(ChartReadability, NamesTurnUprightThenBecomeNumbers) {
  const struct {
    int n;
    QSize size;
    NameForm form;
  } cases[] = {
      {5, {1920, 1080}, NameForm::Across},   {12, {1920, 1080}, NameForm::Across},
      {40, {1920, 1080}, NameForm::Upright}, {120, {1920, 1080}, NameForm::Number},
      {300, {1920, 1080}, NameForm::Number}, {12, {1024, 768}, NameForm::Across},
      {120, {1024, 768}, NameForm::Number},
  };
  for (const auto& c : cases) {
    ResultsChart chart;
    chart.resize(c.size);
    chart.setBars(Bars(c.n, false, false));
    NameForm form = chart.layout().nameForm;
    if (form == NameForm::UprightNumber) form = NameForm::Number;  // either way a number
    EXPECT_EQ(int(form), int(c.form)) << c.n << " at " << c.size.width();
  }
}

// Without the table view to show them, no name gives way to a number: the
// names shrink and turn upright, however small that makes them.
TEST(ChartReadability, WithoutTheTableViewEveryNameIsWritten) {
  for (int n : {120, 300}) {
    ResultsChart chart;
    chart.resize(1920, 1080);
    ChartLook look;
    look.autoTableView = false;
    chart.setLook(look);
    chart.setBars(Bars(n, false, false));
    const ChartLayout& l = chart.layout();
    EXPECT_TRUE(l.namesShown()) << n;
    EXPECT_FALSE(chart.showsTable()) << n;
    EXPECT_EQ(l.names.size(), size_t(n));
    for (size_t i = 1; i < l.names.size(); ++i)
      EXPECT_FALSE(l.names[i].intersects(l.names[i - 1])) << n << " name " << i;
  }
}

TEST(ChartReadability, AutomaticSizingGrowsTheCounts) {
  ResultsChart chart;
  chart.resize(1920, 1080);
  chart.setBars(Bars(12, false, false));
  EXPECT_EQ(QFontInfo(chart.marksFont()).pixelSize(), 17);
  chart.setAutoMarksSize(true);
  EXPECT_GE(QFontInfo(chart.marksFont()).pixelSize(), 40);
  chart.setBars(Bars(120, false, false));
  EXPECT_EQ(QFontInfo(chart.marksFont()).pixelSize(), 17);  // never smaller than the design
}

TEST(ChartReadability, RendersLookedAt) {
  // Saved for a look; the checks above hold the geometry.
  for (int n : {0, 5, 12, 40, 120, 300}) {
    for (QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
      for (bool view3D : {false, true}) {
        ResultsChart chart;
        chart.resize(size);
        ChartLook look;
        look.view3D = view3D;
        look.subtitleLines = {QStringLiteral("第三届理事会选举")};
        chart.setLook(look);
        chart.setAutoMarksSize(true);
        chart.setBars(Bars(n, n % 2 == 0, false));
        const QImage img = chart.grab().toImage();
        EXPECT_TRUE(
            img.save(ShotDir() + QStringLiteral("/chart_%1_%2x%3_%4.png")
                                     .arg(n)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(view3D ? QStringLiteral("3d") : QStringLiteral("2d"))));
        if (n == 120 || n == 300 || n == 12) {
          chart.setTableView(true);
          EXPECT_TRUE(chart.grab().toImage().save(
              ShotDir() +
              QStringLiteral("/table_%1_%2x%3.png").arg(n).arg(size.width()).arg(size.height())));
        }
      }
    }
  }
}

TEST(Scoreboard, EveryCandidateInTypeAsLargeAsFitsOverTheWholeHeight) {
  const struct {
    int n;
    QSize size;
    int minPixels;
    int pages;
  } cases[] = {{5, {1920, 1080}, 60, 1},   {12, {1920, 1080}, 40, 1}, {120, {1920, 1080}, 20, 1},
               {300, {1920, 1080}, 13, 1}, {120, {1024, 768}, 13, 1}, {300, {1024, 768}, 13, 2},
               {1, {1024, 768}, 60, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " at " << c.size.width());
    ResultsChart chart;
    chart.resize(c.size);
    chart.setBars(Bars(c.n, true, false));
    const ScoreboardLayout s = chart.scoreboardLayout();
    EXPECT_GE(s.pixelSize, c.minPixels);
    EXPECT_GE(s.pixelSize, chart.nameFloorPixelSize());  // never below readable type
    EXPECT_EQ(s.pageCount, c.pages);
    EXPECT_GE(s.perPage * s.pageCount, c.n);
    std::vector<QRect> rows;
    for (int i = 0; i < s.perPage; ++i) {
      rows.push_back(s.row(i));
      EXPECT_TRUE(s.area.contains(rows.back())) << i;
    }
    EXPECT_TRUE(Overlapping(rows).empty());
    // The first column reaches down to the foot of the area: no empty band
    // under the table (a row's height at most is left over).
    if (c.n >= 12) {
      EXPECT_GE(s.row(s.rows - 1).bottom(), s.area.bottom() - s.rowHeight);
    }
    // Number order: down the first column, then on into the next.
    if (s.perPage > s.rows) {
      EXPECT_GT(s.row(s.rows).left(), s.row(s.rows - 1).left());
    }
  }
  EXPECT_EQ(ComputeScoreboard(QRect(0, 0, 100, 100), 0, {1, 2, 3}, 12).pixelSize, 0);
  EXPECT_EQ(ComputeScoreboard(QRect(0, 0, 5, 5), 10, {1, 2, 3}, 12).pixelSize, 0);
}

}  // namespace
}  // namespace qm
