// In the middle of a count: the window changes size (a projector plugged
// in), 确定 is double-clicked, the last ballot is undone, the list is
// cleared. What the hall sees and what is stored stay right.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QSpinBox>
#include <QTest>
#include <functional>

#include "app/operator_console.h"
#include "candidates/candidate_list.h"
#include "display/last_ballot_strip.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "support/counting_window.h"

using namespace qm;
using namespace qm::test;

namespace {

// A run open on candidates 候选人1..n, counted at 1920×1080.
struct Count : qm::test::CountingWindow {
  explicit Count(int candidates, const QByteArray& ini = {})
      : CountingWindow(Numbered(candidates), ini) {
    open(kFullHd);
    startRun();
  }
};

// After the window changes size every button stands under its own bar and
// every count of the info row is in sight.
TEST(MidCount, ButtonsAndCountsFollowTheWindowsSize) {
  for (const QByteArray& ini : {QByteArray(), QByteArray("AutoConfig=1\r\n")}) {
    SCOPED_TRACE(ini.toStdString());
    Count c(12, ini);
    ASSERT_EQ(MarkButtons(*c.w).size(), 12u);
    for (const QSize size : {QSize(900, 600), QSize(500, 400), QSize(1920, 1080)}) {
      c.w->resize(size);
      QApplication::processEvents();
      ASSERT_EQ(c.w->size(), size);
      const ResultsChart& chart = *Chart(*c.w);
      for (int i = 0; i < 12; ++i) {
        const MarkButton* b = MarkButtons(*c.w)[size_t(i)];
        EXPECT_EQ(b->x(), chart.barLeft(i) - 2) << size.width() << " button " << i;
        EXPECT_EQ(b->width(), chart.barWidth() + 4) << size.width() << " button " << i;
      }
      for (const QLabel* l : {Label(*c.w, "seatsLabel"), Label(*c.w, "validCountLabel"),
                              Label(*c.w, "invalidCountLabel"), Label(*c.w, "abstainedCountLabel"),
                              Label(*c.w, "totalCountLabel")}) {
        const QRect r(l->mapTo(c.w.get(), QPoint(0, 0)), l->size());
        EXPECT_LE(r.right(), size.width()) << size.width() << " " << l->text().toStdString();
      }
    }
  }
}

// After 设置 → 确定 mid-count the bars may stand elsewhere (both screens, a
// flat chart, a larger margin, automatic sizing): every button follows its
// bar, whatever was changed.
TEST(MidCount, ButtonsFollowTheirBarsAfterTheSettingsChange) {
  const struct {
    const char* what;
    std::function<void(QWidget&)> change;
  } cases[] = {
      {"双屏", [](QWidget& d) { d.findChild<QAbstractButton*>(QStringLiteral("doubleScreenBox"))->click(); }},
      {"3D", [](QWidget& d) { d.findChild<QAbstractButton*>(QStringLiteral("view3DBox"))->click(); }},
      {"margin",
       [](QWidget& d) { d.findChild<QSpinBox*>(QStringLiteral("marginBottomBox"))->setValue(300); }},
      {"智能设置", [](QWidget& d) { d.findChild<QAbstractButton*>(QStringLiteral("autoSizeBox"))->click(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Count count(12);
    count.prompter.dialogs.push_back([&](QDialog& d) {
      d.show();
      c.change(d);
      QTest::mouseClick(d.findChild<QAbstractButton*>(QStringLiteral("okButton")), Qt::LeftButton);
      return d.result();
    });
    Action(*count.w, "settingsAction")->trigger();
    ASSERT_TRUE(count.prompter.dialogs.empty());
    QApplication::processEvents();
    const ResultsChart& chart = *Chart(*count.w);
    ASSERT_EQ(MarkButtons(*count.w).size(), 12u);
    for (int i = 0; i < 12; ++i) {
      const MarkButton* b = MarkButtons(*count.w)[size_t(i)];
      EXPECT_EQ(b->mapTo(count.w.get(), QPoint(0, 0)).x(),
                chart.mapTo(count.w.get(), QPoint(chart.barLeft(i) - 2, 0)).x())
          << "button " << i;
      EXPECT_EQ(b->width(), chart.barWidth() + 4) << "button " << i;
    }
  }
}

// The second click of a double click on 确定 stores nothing more and asks
// nothing: a reflex Enter would have added an abstained ballot.
TEST(MidCount, ADoubleClickOnConfirmStoresOneBallot) {
  Count c(3);
  QTest::mouseClick(MarkButtons(*c.w)[0], Qt::LeftButton);
  // As the window system sends a double click: the second press comes with
  // a double-click event.
  QWidget* ok = ConfirmButton(*c.w);
  QTest::mousePress(ok, Qt::LeftButton);
  QTest::mouseRelease(ok, Qt::LeftButton);
  QTest::mousePress(ok, Qt::LeftButton);
  QTest::mouseDClick(ok, Qt::LeftButton);
  QTest::mouseRelease(ok, Qt::LeftButton);
  EXPECT_EQ(c.ballots(), 1);
  EXPECT_TRUE(c.prompter.shown.empty());
  EXPECT_FALSE(ConfirmButton(*c.w)->isChecked());
  // A ballot marked in between is a ballot, however quick.
  QTest::mouseClick(MarkButtons(*c.w)[1], Qt::LeftButton);
  QTest::mouseClick(ConfirmButton(*c.w), Qt::LeftButton);
  EXPECT_EQ(c.ballots(), 2);
  // Later, an untouched ballot is the operator's to confirm: it is asked about.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  c.prompter.answers = {Prompter::Answer::No};
  QTest::mouseClick(ConfirmButton(*c.w), Qt::LeftButton);
  ASSERT_EQ(c.prompter.shown.size(), 1u);
  EXPECT_EQ(c.prompter.shown[0].text, kAskAbstained);
  EXPECT_EQ(c.ballots(), 2);
}

// With the last-ballot strip shown, undo says there which ballot went; no box
// costs a key press. Without the strip the box still says it.
TEST(MidCount, UndoIsToldOnTheStripWithoutABox) {
  for (const bool strip : {true, false}) {
    Count c(3, strip ? QByteArray() : QByteArray("ShowLastBallot=0\r\n"));
    QTest::mouseClick(MarkButtons(*c.w)[0], Qt::LeftButton);
    QTest::keyClick(c.w.get(), Qt::Key_F9);
    QTest::keyClick(c.w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(c.ballots(), 0);
    if (strip) {
      EXPECT_TRUE(c.prompter.shown.empty());
      EXPECT_EQ(Strip(*c.w)->shownText(), QStringLiteral("已撤销第 1 张：有效票"));
    } else {
      EXPECT_EQ(c.prompter.messages(), QStringList{UndoneText(1, QStringLiteral("有效票"))});
    }
  }
}

// After the candidate list is cleared (its ballots go with it) the last
// ballot number reads 0 again, not the old number.
TEST(MidCount, ClearingTheListClearsTheLastBallotNumber) {
  Count c(2, "Showno=1\r\n");
  QTest::mouseClick(MarkButtons(*c.w)[0], Qt::LeftButton);
  QTest::keyClick(c.w.get(), Qt::Key_F9);
  ASSERT_EQ(Label(*c.w, "lastBallotLabel")->text(), QStringLiteral("上次票号：1"));
  c.prompter.answers = {Prompter::Answer::Yes};
  Action(*c.w, "endRunAction")->trigger();
  ClearCandidates(c.w->session().election());  // what the editor's 清空 does, then:
  c.w->session().countersSet();
  EXPECT_EQ(Label(*c.w, "lastBallotLabel")->text(), QStringLiteral("上次票号：0"));
}

}  // namespace
