// The projector view on its own: a tally made by hand, no database, no
// window around it; a look made by hand or from settings alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "display/last_ballot_strip.h"
#include "display/mark_button.h"
#include "display/projector_view.h"
#include "display/results_chart.h"
#include "settings/display_look.h"
#include "support/test_util.h"

namespace qm {
namespace {

TallySnapshot HandMadeTally(bool overIssued) {
  TallySnapshot t;
  t.candidates = {{1, QStringLiteral("欧阳·娜娜"), 7, 1, 2, false},
                  {2, QStringLiteral("李"), 3, 5, 2, false},
                  {3, QStringLiteral("Ann-Marie O'Neil"), 9, 0, 1, true}};
  t.counters = {8, 1, 1, 10};
  t.countersKnown = true;
  t.ballotTable = true;
  t.lastBallotNo = QStringLiteral("10");
  t.overIssued = overIssued;
  t.lastChange.kind = LastChange::Kind::Stored;
  t.lastChange.firstBallotNo = 10;
  t.lastChange.count = 1;
  t.lastChange.type = BallotType::Valid;
  t.lastChange.marks = {1, 2, 0};
  return t;
}

QLabel* Label(ProjectorView& v, const char* name) {
  auto* l = v.findChild<QLabel*>(QString::fromLatin1(name));
  EXPECT_TRUE(l) << name;
  return l;
}

class ProjectorViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(1280, 720);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    look.infoRow.showBallotNumber = true;
  }
  ProjectorView view;
  ProjectorLook look;
};

TEST_F(ProjectorViewTest, ShowsTheTallyItIsGiven) {
  const ProjectorRun run{2, true, true, false};
  view.present(HandMadeTally(true), run, look);
  QApplication::processEvents();

  ASSERT_EQ(view.chart()->barCount(), 3);
  EXPECT_EQ(Label(view, "seatsLabel")->text(), SeatsStandardLabelText(2));
  EXPECT_EQ(Label(view, "validCountLabel")->text(), ValidLabelText(8));
  EXPECT_EQ(Label(view, "totalCountLabel")->text(), TotalLabelText(10));
  EXPECT_EQ(Label(view, "lastBallotLabel")->text(), LastBallotLabelText(QStringLiteral("10")));
  EXPECT_TRUE(Label(view, "lastBallotLabel")->isVisible());
  // Over-issued: the warning after the last label, clear of it.
  QLabel* warning = Label(view, "overIssuedLabel");
  EXPECT_TRUE(warning->isVisible());
  EXPECT_EQ(warning->text(), QStringLiteral("收回选票多于发出选票"));
  EXPECT_GE(warning->x(), Label(view, "lastBallotLabel")->geometry().right());
  // The strip names the marks of the last ballot while the run is open.
  auto* strip = view.findChild<LastBallotStrip*>(QStringLiteral("lastBallotStrip"));
  ASSERT_TRUE(strip);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_TRUE(strip->shownText().contains(QStringLiteral("欧阳·娜娜"))) << strip->shownText().toStdString();
  EXPECT_TRUE(view.stripShowsChange());
  // Bars stand left to right inside the view.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(view.barLeft(i), 0);
    EXPECT_LE(view.barLeft(i) + view.barWidth(), view.width());
    if (i > 0) {
      EXPECT_GT(view.barLeft(i), view.barLeft(i - 1));
    }
  }

  // The run ended, nothing over-issued, the row switched off: each follows.
  look.infoRow.shown = false;
  view.present(HandMadeTally(false), {2, true, false, true}, look);
  QApplication::processEvents();
  EXPECT_FALSE(strip->isVisible());
  EXPECT_FALSE(view.stripShowsChange());
  EXPECT_FALSE(Label(view, "overIssuedLabel")->isVisible());
  EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("infoRow"))->isVisible());
  // No buttons after the run: the band under the chart is the info row's.
  EXPECT_EQ(view.buttonLayer()->height(), ProjectorView::kInfoRowHeight);
  look.infoRow.shown = true;
  view.present(HandMadeTally(false), {2, false, true, false}, look);
  EXPECT_GT(view.buttonLayer()->height(), ProjectorView::kInfoRowHeight);
}

TEST_F(ProjectorViewTest, TakesTheLookAndPlacesWhatItIsHanded) {
  look.chart.view3D = false;
  look.chart.marginBottom = 200;
  view.present(HandMadeTally(false), {3, false, true, false}, look);
  EXPECT_EQ(view.chart()->look(), look.chart);
  EXPECT_EQ(Label(view, "seatsLabel")->text(), SeatsLabelText(3));

  // A control at the head of the info row: in the row's type, left of the
  // seats label.
  QPushButton lead(QStringLiteral("确定"));
  view.setLeadWidget(&lead);
  lead.show();
  EXPECT_EQ(lead.parentWidget(), view.findChild<QWidget*>(QStringLiteral("infoRow")));
  EXPECT_LT(lead.geometry().right(), Label(view, "seatsLabel")->x());
  EXPECT_EQ(lead.font().pixelSize(), Label(view, "seatsLabel")->font().pixelSize());

  // The marks of the ballot being entered, under the bars, without buttons.
  view.showMarks({2, 0, 1});
  std::vector<MarkButton*> marks;
  for (int i = 0; i < 3; ++i) {
    auto* m = view.findChild<MarkButton*>(QStringLiteral("shownMark%1").arg(i));
    ASSERT_TRUE(m);
    marks.push_back(m);
    EXPECT_NEAR(m->x(), view.barLeft(i) - 2, 1);
    EXPECT_TRUE(m->testAttribute(Qt::WA_TransparentForMouseEvents));
  }
  EXPECT_EQ(marks[0]->glyph(), 2);
  EXPECT_EQ(marks[2]->glyph(), 1);
  EXPECT_EQ(marks[1]->text(), QStringLiteral("李"));
  view.showMarks({});
  EXPECT_FALSE(view.findChild<MarkButton*>(QStringLiteral("shownMark0")));

  // A note at the right end of the row.
  view.showNote(QStringLiteral("37号"));
  QLabel* note = Label(view, "typedNumberLabel");
  EXPECT_TRUE(note->isVisible());
  EXPECT_GT(note->x(), view.width() / 2);
  view.showNote(QString());
  EXPECT_FALSE(note->isVisible());
}

// Automatic sizing may raise the info row's type to the screen's size, never
// lower a larger one the operator chose. Each look goes to a view of its own,
// as at start-up: a view keeps the type it was last given.
TEST(ProjectorViewLook, AutomaticSizingKeepsTheRowTypeTheOperatorChose) {
  int pixels[2] = {};
  for (const bool autoSize : {false, true}) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("qm.ini"));
    test::WriteAll(ini, "[SYSTEM]\r\nFontSize_Lbls=36\r\nAutoConfig=" +
                            QByteArray(autoSize ? "1" : "0") + "\r\n");
    const ProjectorLook look =
        ProjectorLookOf(LookFromSettings(Settings(ini), dir.path() + QLatin1Char('/'), ChartLook()));
    ASSERT_EQ(look.autoSize, autoSize);
    ProjectorView view;
    // Low enough that the screen's least type is below what the row's width
    // leaves for the 36 points chosen.
    view.resize(800, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.present(HandMadeTally(false), {3, true, true, false}, look);
    pixels[autoSize] = QFontInfo(Label(view, "totalCountLabel")->font()).pixelSize();
  }
  EXPECT_EQ(pixels[1], pixels[0]);
}

}  // namespace
}  // namespace qm
