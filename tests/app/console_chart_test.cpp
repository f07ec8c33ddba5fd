// The chart through the console: the bar colour mode, the automatic size of
// the names, the template dialogs and the chart editor.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTest>

#include "app/operator_console.h"
#include "display/results_chart.h"
#include "settings/colors.h"
#include "settings/ini_store.h"
#include "settings/settings.h"
#include "support/counting_window.h"

namespace qm {
namespace {

using namespace qm::test;

struct ConsoleChart : ::testing::Test, CountingWindow {
  void open(int candidates) {
    pf.addCandidates(Numbered(candidates));
    writeIni(kCountingIni);
    CountingWindow::open(QSize(1024, 768));
  }
  ResultsChart& chart() { return *Chart(*w); }
  // A click on bar i, low on the bar where even an empty one can be hit.
  void clickBar(int i) {
    const QPoint at(chart().barLeft(i) + chart().barWidth() / 2,
                    chart().layout().plot.bottom() - 3);
    QTest::mouseClick(&chart(), Qt::LeftButton, Qt::NoModifier, at);
  }
};

TEST_F(ConsoleChart, BarColourModePicksAndStoresColours) {
  open(14);
  Action(*w, "barColorAction")->setVisible(true);
  // Outside the mode a click on a bar asks nothing.
  clickBar(2);
  EXPECT_TRUE(prompter.shown.empty());

  Action(*w, "barColorAction")->trigger();
  ASSERT_TRUE(Action(*w, "barColorAction")->isChecked());
  prompter.colors = {QColor(0x11, 0x22, 0x33), std::nullopt, QColor(0x44, 0x55, 0x66)};
  clickBar(2);
  clickBar(3);  // cancelled: no change
  clickBar(4);
  EXPECT_EQ(chart().barColor(2), QColor(0x11, 0x22, 0x33));
  EXPECT_FALSE(chart().hasOwnColor(3));
  // The dialog starts at the colour chosen last.
  ASSERT_EQ(prompter.shown.size(), 3u);
  EXPECT_EQ(prompter.shown[1].text, QStringLiteral("#112233"));
  EXPECT_FALSE(w->settings().hasBarColor(0));

  // Leaving the mode stores every bar, unchanged ones with their palette colour.
  Action(*w, "barColorAction")->trigger();
  EXPECT_FALSE(Action(*w, "barColorAction")->isChecked());
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(w->settings().hasBarColor(i)) << i;
    EXPECT_EQ(w->settings().barColor(i, -1), ColorToInt(chart().barColor(i))) << i;
  }
  EXPECT_EQ(w->settings().barColor(2, -1), ColorToInt(QColor(0x11, 0x22, 0x33)));
  EXPECT_EQ(w->settings().barColor(13, -1), ColorToInt(ResultsChart::paletteColor(0)));
  EXPECT_FALSE(w->settings().hasBarColor(14));
}

TEST_F(ConsoleChart, StoredColoursReturnShortlyAfterEachReload) {
  open(5);
  w->settings().setBarColor(1, ColorToInt(QColor(0xAA, 0x00, 0x00)));
  w->settings().setBarColor(7, ColorToInt(QColor(0xBB, 0x00, 0x00)));  // no such bar now

  // With the mode off a reload shows the palette and stays so.
  w->session().mutableRunState().barColorMode = false;
  w->session().reload();
  EXPECT_FALSE(Timer(*w, "barColorLoadTimer")->isActive());
  EXPECT_FALSE(chart().hasOwnColor(1));

  w->session().mutableRunState().barColorMode = true;
  w->session().reload();
  EXPECT_FALSE(chart().hasOwnColor(1));  // not at once ...
  EXPECT_TRUE(Timer(*w, "barColorLoadTimer")->isActive());
  QTRY_VERIFY_WITH_TIMEOUT(chart().hasOwnColor(1), 1000);  // ... but about 50 ms later
  EXPECT_EQ(chart().barColor(1), QColor(0xAA, 0x00, 0x00));
  EXPECT_FALSE(Timer(*w, "barColorLoadTimer")->isActive());
  EXPECT_FALSE(chart().hasOwnColor(0));
}

TEST_F(ConsoleChart, NameSizeFollowsBarWidthAfterADraw) {
  open(5);
  ChartLook look = chart().look();
  look.view3D = false;
  chart().setLook(look);
  const struct {
    int chartWidth;
    int expectedPoints;
  } cases[] = {
      {432, 14},   // bars about 60 pixels wide
      {1800, 18},  // about 250: the size stays
  };
  for (const auto& c : cases) {
    w->resize(c.chartWidth, 700);
    ASSERT_EQ(chart().width(), c.chartWidth);
    look = chart().look();
    look.axisFont.setPointSize(18);
    chart().setLook(look);
    w->session().mutableRunState().autoSize = true;
    chart().grab();
    EXPECT_TRUE(Timer(*w, "nameFontTimer")->isActive()) << c.chartWidth;
    Fire(Timer(*w, "nameFontTimer"));
    EXPECT_FALSE(Timer(*w, "nameFontTimer")->isActive());
    EXPECT_EQ(chart().look().axisFont.pointSize(), c.expectedPoints) << chart().barWidth();
  }
  // Without automatic sizing a draw disarms the timer and the tick does
  // nothing, even where the bars (about 47 pixels) would take another size.
  w->session().mutableRunState().autoSize = false;
  w->resize(340, 700);
  ASSERT_EQ(chart().width(), 340);
  chart().grab();
  EXPECT_FALSE(Timer(*w, "nameFontTimer")->isActive());
  Fire(Timer(*w, "nameFontTimer"));
  EXPECT_EQ(chart().look().axisFont.pointSize(), 18);
}

TEST_F(ConsoleChart, TemplatesAreSavedAndLoadedThroughTheDialogs) {
  open(3);
  ChartLook look = chart().look();
  look.view3D = !look.view3D;
  look.gradientDirection = 4;
  chart().setLook(look);

  prompter.files = {pf.path() + QStringLiteral("result"), QString()};
  Action(*w, "saveChartTemplateAction")->trigger();
  Action(*w, "saveChartTemplateAction")->trigger();  // cancelled
  ASSERT_EQ(prompter.shown.size(), 2u);
  const Prompter::FileDialog& save = prompter.shown[0].file;
  EXPECT_EQ(save.defaultExt, QStringLiteral("tee"));
  EXPECT_EQ(save.fileName, QStringLiteral("TeeChart模板.tee"));
  EXPECT_EQ(save.filter, QStringLiteral("TeeChart模板文件|*.tee"));
  EXPECT_TRUE(QFileInfo::exists(pf.path() + QStringLiteral("result.tee")));
  EXPECT_FALSE(QFileInfo::exists(pf.path() + QStringLiteral("result")));

  chart().setLook(ChartLook());
  prompter.clear();
  prompter.files = {pf.path() + QStringLiteral("result.tee")};
  Action(*w, "loadChartTemplateAction")->trigger();
  EXPECT_EQ(prompter.shown.at(0).file.filter, QStringLiteral("TeeChart模板文件|*.tee"));
  EXPECT_TRUE(chart().look() == look);
  EXPECT_TRUE(prompter.errors().isEmpty());

  // A foreign file is refused with a message; the chart keeps its look.
  WriteAll(pf.path() + QStringLiteral("other.tee"), "TPF0 TDBChart");
  prompter.files = {pf.path() + QStringLiteral("other.tee")};
  Action(*w, "loadChartTemplateAction")->trigger();
  ASSERT_EQ(prompter.errors().size(), 1);
  EXPECT_TRUE(prompter.errors()[0].contains(QStringLiteral("模板")));
  EXPECT_TRUE(chart().look() == look);
}

TEST_F(ConsoleChart, EditorChangesStayButTitlesComeFromSettings) {
  open(3);
  w->settings().write(keys::Title, QStringLiteral("第一届职工代表选举"));
  chart().setTitleText(QStringLiteral("第一届职工代表选举"));
  const bool was3D = chart().look().view3D;
  prompter.dialogs.push_back([&](QDialog& d) {
    d.findChild<QPlainTextEdit*>(QStringLiteral("titleLines"))
        ->setPlainText(QStringLiteral("临时"));
    d.findChild<QPlainTextEdit*>(QStringLiteral("subtitleLines"))
        ->setPlainText(QStringLiteral("副"));
    // Live: the chart shows the change while the editor is open.
    EXPECT_EQ(chart().titleText(), QStringLiteral("临时\r\n"));
    d.findChild<QCheckBox*>(QStringLiteral("view3D"))->click();
    return int(QDialog::Accepted);
  });
  QTest::mouseDClick(&chart(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  EXPECT_EQ(chart().titleText(), QStringLiteral("第一届职工代表选举\r\n"));
  EXPECT_EQ(chart().subtitleText(), QString());  // no subtitle stored
  EXPECT_EQ(chart().look().view3D, !was3D);
}

// Leaving the bar-colour mode stores every bar's colour in one write of
// the file, not one per bar.
TEST(BarColorMode, LeavingItWritesTheFileOnce) {
  CountingWindow win;
  win.pf.addCandidates(CountingWindow::Numbered(300));
  Settings(win.pf.iniPath()).write("BarColor", true);
  win.open();
  int writes = 0;
  win->settings().store().setWriter([&writes](const QString& path, const QByteArray& bytes) {
    ++writes;
    return IniStore::atomicWrite(path, bytes);
  });
  Action(*win, "barColorAction")->setChecked(true);
  Action(*win, "barColorAction")->trigger();  // leaves the mode
  EXPECT_EQ(writes, 1);
  const Settings after(win.pf.iniPath());
  EXPECT_TRUE(after.hasBarColor(0));
  EXPECT_TRUE(after.hasBarColor(299));

  // A failed write reports and stores none of them.
  win->settings().store().setWriter([](const QString&, const QByteArray&) { return false; });
  const QByteArray before = ReadAll(win.pf.iniPath());
  Action(*win, "barColorAction")->trigger();
  Action(*win, "barColorAction")->trigger();
  EXPECT_EQ(ReadAll(win.pf.iniPath()), before);
  EXPECT_FALSE(win.prompter.errors().isEmpty());
}

}  // namespace
}  // namespace qm
