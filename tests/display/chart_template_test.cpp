/*
 * Checks that a chart's look can be turned into template bytes and read back unchanged, and that
 * malformed input is refused with a message. The first three tests work in memory: one writes and
 * parses a look, the other two feed hand-written JSON to the parser. The last goes through chart
 * widgets and real files in a temporary directory, where the look travels and the bars stay
 * behind. Changed() supplies the look for both the round trip and the file test, so a setting
 * added to ChartLook is only exercised once it is set there too.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "display/chart_template.h"
#include "support/test_util.h"

namespace qm {
namespace {

// A look with every setting away from its default.
ChartLook Changed() {
  // Each colour gets a triple of its own, so two colours swapped in writing or reading make the
  // looks differ.
  ChartLook l;
  l.titleLines = {QStringLiteral("第一行"), QStringLiteral("第二行")};
  l.titleFont = QFont(QStringLiteral("楷体"), 40);
  l.titleColor = QColor(1, 2, 3);
  l.titleVisible = false;
  l.subtitleLines = {QStringLiteral("副标题")};
  l.subtitleFont = QFont(QStringLiteral("仿宋"), 20);
  l.subtitleFont.setItalic(true);
  l.subtitleColor = QColor(4, 5, 6);
  l.subtitleVisible = false;
  l.gradientVisible = false;
  l.gradientStart = QColor(7, 8, 9);
  l.gradientMiddle = QColor(10, 11, 12);
  l.gradientEnd = QColor(13, 14, 15);
  l.gradientBalance = 20;
  // The highest direction accepted: 9 must survive the round trip, while the refusal test sends 10
  // and expects an error.
  l.gradientDirection = 9;
  l.backgroundColor = QColor(16, 17, 18);
  l.view3DWalls = false;
  l.backWallVisible = false;
  l.backWallGradient = false;
  l.backWallColor = QColor(19, 20, 21);
  l.backWallStart = QColor(22, 23, 24);
  l.backWallEnd = QColor(25, 26, 27);
  l.bottomWallVisible = false;
  l.bottomWallStart = QColor(28, 29, 30);
  l.bottomWallEnd = QColor(31, 32, 33);
  l.view3D = true;
  l.depth3DPercent = 40;
  l.barWidthPercent = 90;
  l.barPen = false;
  l.barPenColor = QColor(34, 35, 36);
  l.marginLeft = 5;
  l.marginRight = 6;
  l.marginBottom = 200;
  // The leading @ is part of the family name and has to come back with it.
  l.axisFont = QFont(QStringLiteral("@黑体"), 11);
  l.axisColor = QColor(37, 38, 39);
  l.axisColorAuto = false;  // a colour of the operator's travels with the template
  l.axisAngle = 270;
  l.alternate = true;
  l.marksVisible = false;
  // Sized in pixels where the other three fonts are sized in points, so both ways of giving a size
  // pass through the template.
  l.marksFont.setPixelSize(25);
  l.marksColor = QColor(40, 41, 42);
  l.maxBarsPerPage = 12;
  l.page = 2;
  return l;
}

TEST(ChartTemplate, KeepsEveryLookSettingThroughARoundTrip) {
  // Changed() exposes a setting that is dropped and falls back to its default; the default look
  // exposes one that comes back altered although nobody touched it.
  for (const ChartLook& look : {ChartLook(), Changed()}) {
    QString error;
    const std::optional<ChartLook> back = ParseChartTemplate(ChartTemplateBytes(look), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_TRUE(*back == look);
    EXPECT_EQ(back->titleFont.family(), look.titleFont.family());
    EXPECT_EQ(back->marksFont.pixelSize(), look.marksFont.pixelSize());
  }
}

TEST(ChartTemplate, MissingSettingsKeepTheirDefaults) {
  QString error;
  const auto look = ParseChartTemplate(
      R"({"format":"qiming-chart-template","version":1,"bars":{"view3D":true}})", &error);
  ASSERT_TRUE(look) << error.toStdString();
  // One flag differs from a fresh look, so the comparison also fails if an absent section, or an
  // absent key beside view3D, disturbs anything else.
  ChartLook expected;
  expected.view3D = true;
  EXPECT_TRUE(*look == expected);
}

TEST(ChartTemplate, RefusesWhatIsNotOneOfOurTemplates) {
  // Ends in a comma with the object still open: a case adds one section and the closing brace, so
  // that section is the only thing wrong. Used alone it is the truncated case. In the too large
  // case the filler by itself already has the maximum length, and the text around it goes over.
  const QByteArray head = R"({"format":"qiming-chart-template","version":1,)";
  const struct {
    const char* why;
    QByteArray bytes;
  } cases[] = {
      {"empty file", ""},
      {"binary", QByteArray("TPF0\x0bTDBChart\x00\x01", 14)},
      {"truncated", head},
      {"array", "[1,2]"},
      {"other program", R"({"format":"something-else","version":1})"},
      {"no format", R"({"version":1})"},
      {"newer version", R"({"format":"qiming-chart-template","version":2})"},
      {"section not object", head + R"("title":[1]})"},
      {"flag not bool", head + R"("bars":{"view3D":"true"}})"},
      {"direction out of range", head + R"("background":{"direction":10}})"},
      {"fractional number", head + R"("background":{"balance":5.5}})"},
      {"huge number", head + R"("margins":{"bottom":1e300}})"},
      {"colour by name", head + R"("title":{"color":"red"}})"},
      {"short colour", head + R"("title":{"color":"#12345"}})"},
      {"line not text", head + R"("title":{"lines":["a",3]}})"},
      {"odd angle", head + R"("names":{"angle":45}})"},
      {"font size zero", head + R"("marks":{"font":{"pixelSize":0}}})"},
      {"page zero", head + R"("paging":{"page":0}})"},
      {"too large", head + R"("x":")" + QByteArray(kMaxChartTemplateSize, 'a') + R"("})"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so a message left by an earlier refusal cannot pass for this one.
    QString error;
    EXPECT_FALSE(ParseChartTemplate(c.bytes, &error)) << c.why;
    EXPECT_FALSE(error.isEmpty()) << c.why;
    EXPECT_TRUE(error.contains(QStringLiteral("模板"))) << c.why << ": " << error.toStdString();
  }
}

TEST(ChartTemplate, FileHoldsTheLookButNoData) {
  QTemporaryDir dir;
  ResultsChart chart;
  // Neither count occurs among the numbers in Changed(), so finding either in the file would mean
  // that bar data had been written.
  chart.setBars({{QStringLiteral("欧阳明月"), 4321}, {QStringLiteral("李四"), 8765}});
  ChartLook look = Changed();
  chart.setLook(look);
  const QString path = dir.filePath(QStringLiteral("result.tee"));
  QString error;
  ASSERT_TRUE(chart.saveTemplate(path, &error)) << error.toStdString();
  const QByteArray bytes = test::ReadAll(path);
  EXPECT_FALSE(bytes.contains("4321"));
  EXPECT_FALSE(bytes.contains("8765"));
  // Searched for as UTF-8, the encoding JSON text is stored in.
  EXPECT_FALSE(bytes.contains(QStringLiteral("欧阳明月").toUtf8()));

  // Given a bar before loading, so the checks can tell a replaced look from replaced data.
  ResultsChart other;
  other.setBars({{QStringLiteral("王五"), 3}});
  ASSERT_TRUE(other.loadTemplate(path, &error)) << error.toStdString();
  EXPECT_TRUE(other.look() == look);
  ASSERT_EQ(other.barCount(), 1);  // still showing its own bars
  EXPECT_EQ(other.bars()[0].value, 3);

  // A file that is not a template leaves the chart as it was.
  const QString bad = dir.filePath(QStringLiteral("bad.tee"));
  test::WriteAll(bad, "not a template");
  // Never given a look, so comparing it with a default ChartLook shows whether the refused file
  // changed anything.
  ResultsChart third;
  EXPECT_FALSE(third.loadTemplate(bad, &error));
  // The message has to name the file that was refused.
  EXPECT_TRUE(error.contains(bad));
  EXPECT_TRUE(third.look() == ChartLook());
  EXPECT_FALSE(third.loadTemplate(dir.filePath(QStringLiteral("missing.tee")), &error));
  EXPECT_FALSE(error.isEmpty());

  // Nor can it be written where no file can be.
  EXPECT_FALSE(chart.saveTemplate(dir.filePath(QStringLiteral("no/such/dir/x.tee")), &error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace qm
