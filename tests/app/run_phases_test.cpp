#include <gtest/gtest.h>

#include <QTest>
#include <functional>

#include "app/operator_console.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "settings/colors.h"
#include "support/counting_window.h"
#include "support/scripted_prompter.h"
#include "support/test_util.h"

using namespace qm;
using namespace qm::test;
using qm::test::ScriptedPrompter;
using Answer = Prompter::Answer;

namespace {

// A scripted prompter that can act while a question is open, as the event
// loop of a real message box does.
class HookedPrompter : public ScriptedPrompter {
 public:
  std::function<void()> whileAsking;
  Answer ask(const QString& text, const QString& title, Icon icon, Buttons buttons,
             Answer defaultAnswer) override {
    if (whileAsking) whileAsking();
    return ScriptedPrompter::ask(text, title, icon, buttons, defaultAnswer);
  }
};

const QString kResumed = QStringLiteral("系统检测到您上次唱票未正常结束，已自动恢复，请继续唱票!");

struct Station : qm::test::CountingWindow {
  // Every window on the folder (a restart too) asks through this one.
  HookedPrompter hooked;

  QByteArray ini() const { return qm::test::ReadAll(pf.iniPath()); }
  // A run left open by a crash: zcjs=0 and a ballot table.
  void leaveRunOpen(const QByteArray& moreIni = {}) {
    writeIni("[SYSTEM]\r\nzcjs=0\r\n" + moreIni);
    ASSERT_TRUE(Election(pf.open()).createDetailTable());
  }
  OperatorConsole& start() { return open({}, &hooked); }
  void close() {
    hooked.answers.push_back(Answer::Yes);
    w->close();
    w.reset();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w.get(), k, m); }
  // The buttons the pending rebuild would make, now.
  void buildButtons() { Fire(Timer(*w, "buttonRebuildTimer")); }
  // Steps the first buttons round to the given marks with the digit keys.
  void mark(const std::vector<int>& marks) {
    for (size_t i = 0; i < marks.size(); ++i) {
      while (w->session().draft()[i] != marks[i])
        key(Qt::Key(Qt::Key_1 + int(i)), Qt::ControlModifier);
    }
  }
  // Ctrl held in the click on the confirm button; with the info row hidden
  // the button cannot be clicked and Ctrl+F9 enters the batch.
  void confirmBatch() {
    if (ConfirmButton(*w)->isVisibleTo(w.get())) {
      QTest::mouseClick(ConfirmButton(*w), Qt::LeftButton, Qt::ControlModifier);
    } else {
      key(Qt::Key_F9, Qt::ControlModifier);
    }
  }
  qint64 rows() {
    if (!w->session().election().tableExists(QStringLiteral("detail"))) return 0;
    return w->session().election().db().scalarInt(QStringLiteral("select count(*) from detail"));
  }
};

}  // namespace

// Settings × phases of a run: confirming follows the run, never what the
// window shows.
TEST(RunPhases, ConfirmingFollowsTheRunInEverySetting) {
  enum Phase { NotStarted, Started, Resumed, Ended };
  const char* phaseNames[] = {"not started", "started", "resumed", "ended"};
  for (int bits = 0; bits < 16; ++bits) {
    const bool infoRow = bits & 1, checkAll = bits & 2, showNo = bits & 4, autoSize = bits & 8;
    const QByteArray ini = "BDY=2\r\nShowInfoLbls=" + QByteArray::number(infoRow) +
                           "\r\nCheckall=" + QByteArray::number(checkAll) +
                           "\r\nShowno=" + QByteArray::number(showNo) +
                           "\r\nAutoConfig=" + QByteArray::number(autoSize) + "\r\n";
    for (Phase ph : {NotStarted, Started, Resumed, Ended}) {
      const std::string where = std::string(phaseNames[ph]) + " settings " + ini.toStdString();
      Station s;
      s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
      if (ph == Resumed) {
        s.leaveRunOpen(ini);
      } else {
        s.writeIni("[SYSTEM]\r\n" + ini);
      }
      OperatorConsole& w = s.start();
      if (ph == Started || ph == Ended) s.key(Qt::Key_S, Qt::ControlModifier);
      if (ph == Ended) {
        s.hooked.answers.push_back(Answer::Yes);
        s.key(Qt::Key_E, Qt::ControlModifier);
      }
      s.buildButtons();
      s.hooked.clear();
      if (ph == NotStarted || ph == Ended) {
        EXPECT_FALSE(w.session().runOpen()) << where;
        s.key(Qt::Key_F9);
        QTest::mouseClick(ConfirmButton(w), Qt::LeftButton, Qt::ControlModifier);
        s.key(Qt::Key_F9, Qt::ControlModifier);
        EXPECT_TRUE(s.hooked.shown.empty()) << where;
        EXPECT_EQ(s.rows(), 0) << where;
        continue;
      }
      ASSERT_EQ(MarkButtons(w).size(), 3u) << where;
      EXPECT_EQ(w.session().draft()[0], checkAll ? MarkYes : MarkBlank) << where;
      s.mark({MarkYes, MarkNo, MarkBlank});
      s.key(Qt::Key_F9);  // valid
      s.mark({MarkYes, MarkYes, MarkYes});
      s.hooked.answers.push_back(Answer::Yes);
      s.key(Qt::Key_F9);  // invalid
      s.mark({MarkBlank, MarkNo, MarkBlank});
      s.hooked.answers.push_back(Answer::Yes);
      s.key(Qt::Key_F9);  // abstained
      s.mark({MarkNo, MarkYes, MarkBlank});
      s.hooked.inputs.push_back(QStringLiteral("3"));
      s.confirmBatch();
      EXPECT_TRUE(s.hooked.errors().isEmpty())
          << where << s.hooked.errors().join(QLatin1Char('\n')).toStdString();
      EXPECT_EQ(w.session().election().counters(), (BallotCounters{4, 1, 1, 6})) << where;
      const auto list = w.session().election().candidates();
      EXPECT_EQ(list[0].yes, 1) << where;
      EXPECT_EQ(list[1].yes, 3) << where;
      EXPECT_EQ(list[0].no, 3) << where;
      EXPECT_EQ(Label(w, "totalCountLabel")->text(), QStringLiteral("总票数：6")) << where;
      if (showNo) {
        EXPECT_EQ(Label(w, "lastBallotLabel")->text(), QStringLiteral("上次票号：6")) << where;
      }
    }
  }
}

// Candidate names are columns of the ballot table: names that are SQL
// words, look like the statements' helper names, or carry quotes and
// brackets count like any other, batches included.
TEST(RunPhases, OddNamesCountWithBatches) {
  const QString longName = QString(1000, QChar(0x540D));
  const QStringList lists[] = {
      {QStringLiteral("x"), QStringLiteral("n"), QStringLiteral("k"), QStringLiteral("rowid"),
       QStringLiteral("oid"), QStringLiteral("_rowid_"), QStringLiteral("select"),
       QStringLiteral("from"), QStringLiteral("where"), QStringLiteral("order"),
       QStringLiteral("id2"), QStringLiteral("detail.id"), QStringLiteral("qm_copy_n"),
       QStringLiteral("qm_copy_source"), QStringLiteral("票类型 ")},
      {QStringLiteral("X"), QStringLiteral("N"), QStringLiteral("K"), QStringLiteral("a\"b"),
       QStringLiteral("'"), QStringLiteral("[甲]"), QStringLiteral("(乙)"), QStringLiteral("`丙`"),
       QStringLiteral("a,b;c"), QStringLiteral("--"), QStringLiteral("\"\""), longName,
       QStringLiteral("ROWID_"), QStringLiteral("Id_"), QStringLiteral("？/\\")},
  };
  for (const QStringList& names : lists) {
    Station s;
    s.pf.addCandidates(names);
    s.writeIni("[SYSTEM]\r\nBDY=3\r\n");
    OperatorConsole& w = s.start();
    s.key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(s.hooked.shown.empty()) << s.hooked.all().join(QLatin1Char('\n')).toStdString();
    s.buildButtons();
    ASSERT_EQ(MarkButtons(w).size(), size_t(names.size()));
    std::vector<std::array<int, 3>> expected(size_t(names.size()), {0, 0, 0});
    auto enter = [&](const std::vector<int>& marks, int n, bool invalid) {
      for (size_t i = 0; i < marks.size(); ++i)
        while (w.session().draft()[i] != marks[i]) MarkButtons(w)[i]->click();
      if (invalid) s.hooked.answers.push_back(Answer::Yes);
      if (n > 1) {
        s.hooked.inputs.push_back(QString::number(n));
        QTest::mouseClick(ConfirmButton(w), Qt::LeftButton, Qt::ControlModifier);
      } else {
        s.key(Qt::Key_F9);
      }
      if (invalid) return;
      for (size_t i = 0; i < size_t(names.size()); ++i) {
        const int m = i < marks.size() ? marks[i] : MarkBlank;
        expected[i][size_t(m == MarkYes ? 0 : m == MarkNo ? 1 : 2)] += n;
      }
    };
    enter({MarkYes, MarkNo, MarkBlank, MarkYes}, 1, false);
    enter({MarkNo, MarkYes, MarkYes, MarkNo, MarkNo, MarkYes}, 250, false);
    enter({MarkYes, MarkYes, MarkYes, MarkYes}, 4, true);
    enter({MarkBlank, MarkYes, MarkBlank, MarkBlank, MarkNo, MarkNo}, 1, false);
    EXPECT_TRUE(s.hooked.errors().isEmpty())
        << s.hooked.errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w.session().election().counters(), (BallotCounters{252, 4, 0, 256}));
    const auto list = w.session().election().candidates();
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(list[i].yes, expected[i][0]) << names[int(i)].left(20).toStdString();
      EXPECT_EQ(list[i].no, expected[i][1]) << names[int(i)].left(20).toStdString();
      EXPECT_EQ(list[i].blank, expected[i][2]) << names[int(i)].left(20).toStdString();
    }
    // A full recount from the stored ballots agrees.
    w.session().election().recountCandidates();
    EXPECT_EQ(w.session().election().candidates(), list);
  }
}

// Names the ballot table cannot take are named at the start, with their
// numbers, and nothing is created.
TEST(RunPhases, StartNamesTheCandidatesThatCannotBeColumns) {
  Station s;
  s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("x"), QStringLiteral("X"), QString(),
                      QStringLiteral("ID"), QStringLiteral("票类型"), QStringLiteral("甲")});
  OperatorConsole& w = s.start();
  s.key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(s.hooked.messages().size(), 1);
  const QString m = s.hooked.messages()[0];
  EXPECT_TRUE(m.startsWith(kCreateDetailFailed));
  for (const char* part :
       {"3号“X”：与2号重名", "4号：姓名为空", "5号“ID”", "6号“票类型”", "7号“甲”：与1号重名"})
    EXPECT_TRUE(m.contains(QString::fromUtf8(part))) << part << "\n" << m.toStdString();
  EXPECT_FALSE(m.contains(QStringLiteral("2号“x”")));
  EXPECT_FALSE(w.session().election().tableExists(QStringLiteral("detail")));
  EXPECT_FALSE(w.session().runOpen());
  EXPECT_FALSE(s.ini().contains("zcjs=0"));
}

// An ended run stays ended: through the settings dialog, the closing and
// the next start.
TEST(RunPhases, ResumeEndSettingsCloseStartFindsTheRunEnded) {
  Station s;
  s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  s.leaveRunOpen("ShowNo=1\r\n");
  Election(s.pf.open()).storeBallots(BallotType::Valid, {MarkYes, MarkNo}, 2);
  OperatorConsole& w = s.start();
  EXPECT_EQ(s.hooked.messages(), QStringList{kResumed});
  // The resumed run is the run that was open: undo works, the settings open
  // (the seat count locked), the info row shows where the count stands at once.
  EXPECT_TRUE(Action(w, "undoLastBallotAction")->isVisible());
  EXPECT_TRUE(Action(w, "settingsAction")->isEnabled());
  EXPECT_EQ(Label(w, "seatsLabel")->text(), QStringLiteral("有效票标准：≤5"));
  EXPECT_EQ(Label(w, "lastBallotLabel")->text(), QStringLiteral("上次票号：2"));
  s.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(s.rows(), 1);

  s.hooked.answers.push_back(Answer::Yes);
  s.key(Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(s.ini().contains("zcjs=1"));
  Action(w, "settingsAction")->trigger();  // the dialog is cancelled; the file is applied again
  EXPECT_FALSE(w.session().runOpen());
  s.close();
  EXPECT_TRUE(s.ini().contains("zcjs=1"));

  s.hooked.clear();
  OperatorConsole& w2 = s.start();
  EXPECT_TRUE(s.hooked.messages().isEmpty());
  EXPECT_FALSE(w2.session().runOpen());
  EXPECT_TRUE(Action(w2, "startRunAction")->isVisible());
  s.key(Qt::Key_F9);
  EXPECT_EQ(s.rows(), 1);
  s.close();
}

// Ballots that cannot be counted at start-up (a damaged ballot table) are
// kept as they are: the operator is told what is wrong, and only what leaves
// them alone is offered (exports, settings, closing); the stored phase stays.
TEST(RunPhases, ADamagedBallotTableAtStartUpOffersNothingThatTouchesTheBallots) {
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "run left open" : "no run open");
    Station s;
    s.pf.addCandidates({QStringLiteral("甲")});
    s.writeIni(open ? "[SYSTEM]\r\nzcjs=0\r\n" : "[SYSTEM]\r\nzcjs=1\r\n");
    {
      Database db = s.pf.open();
      db.exec(QStringLiteral("create table detail (id integer)"));  // damaged
      db.exec(QStringLiteral("insert into detail values (1)"));
    }
    OperatorConsole& w = s.start();
    ASSERT_EQ(s.hooked.errors().size(), 1);
    EXPECT_TRUE(s.hooked.errors()[0].startsWith(BallotsDamagedText(QString()).left(20)));
    for (QAction* a : {Action(w, "startRunAction"), Action(w, "clearCountsAction"),
                       Action(w, "editCandidatesAction"), Action(w, "addCandidateAction"),
                       Action(w, "addWriteInAction"), Action(w, "undoLastBallotAction"),
                       Action(w, "endRunAction"), Action(w, "mergeStationAction"),
                       Action(w, "mergeRecordsAction")}) {
      EXPECT_FALSE(a->isVisible() && a->isEnabled()) << a->text().toStdString();
    }
    for (QAction* a : {Menu(w, "exportMenu")->menuAction(), Action(w, "exportBallotDetailsAction"),
                       Action(w, "closeAction")})
      EXPECT_TRUE(a->isVisible() && a->isEnabled()) << a->text().toStdString();
    // Neither the keys nor the timer bring a ballot in.
    s.key(Qt::Key_S, Qt::ControlModifier);
    s.key(Qt::Key_E, Qt::ControlModifier);
    s.buildButtons();
    s.key(Qt::Key_F9);
    EXPECT_TRUE(MarkButtons(w).empty());
    EXPECT_FALSE(ConfirmButton(w)->isVisibleTo(&w));
    EXPECT_EQ(s.rows(), 1);
    EXPECT_EQ(s.hooked.errors().size(), 1);
    s.close();
    EXPECT_TRUE(s.ini().contains(open ? "zcjs=0" : "zcjs=1"));
  }
}

// 结束唱票 right after 开始唱票 or after adding a candidate: the pending
// button rebuild must not bring the buttons back.
TEST(RunPhases, EndingStopsThePendingButtonRebuild) {
  for (bool addCandidate : {false, true}) {
    Station s;
    s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
    OperatorConsole& w = s.start();
    s.key(Qt::Key_S, Qt::ControlModifier);
    if (addCandidate) {
      s.buildButtons();
      s.hooked.inputs.push_back(QStringLiteral("丙"));
      s.key(Qt::Key_A, Qt::ControlModifier);
    }
    ASSERT_TRUE(Timer(w, "buttonRebuildTimer")->isActive());
    s.hooked.answers.push_back(Answer::Yes);
    s.key(Qt::Key_E, Qt::ControlModifier);
    QTest::qWait(1300);
    for (MarkButton* b : MarkButtons(w)) EXPECT_FALSE(b->isVisibleTo(&w));
    EXPECT_FALSE(Timer(w, "buttonRebuildTimer")->isActive());
  }
}

// A rebuild due while the question about the ballot is open waits: the
// ballot stored is the one the operator saw.
// A run resumed at start-up: the window shows only once the message of the
// resume is answered, which may take longer than the buttons' delay. The
// buttons then still stand under their bars.
TEST(RunPhases, ResumedRunBuildsItsButtonsUnderTheBarsOnceShown) {
  Station s;
  s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                      QStringLiteral("丁"), QStringLiteral("戊")});
  s.leaveRunOpen();
  OperatorConsole& w = s.startHidden(&s.hooked);
  ASSERT_TRUE(w.session().runOpen());
  QTest::qWait(1300);  // the resume message stays open a while
  w.setGeometry(0, 0, 1024, 768);
  w.show();
  QTest::qWait(1300);
  ASSERT_EQ(MarkButtons(w).size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const MarkButton* b = MarkButtons(w)[size_t(i)];
    const int centre = b->mapTo(Chart(w), b->rect().center()).x();
    const int bar = Chart(w)->barLeft(i) + Chart(w)->barWidth() / 2;
    EXPECT_NEAR(centre, bar, 3) << i;
  }
}

TEST(RunPhases, NoRebuildWhileTheBallotQuestionIsOpen) {
  Station s;
  s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
  s.writeIni("[SYSTEM]\r\nBDY=1\r\n");
  OperatorConsole& w = s.start();
  s.key(Qt::Key_S, Qt::ControlModifier);
  s.buildButtons();
  s.mark({MarkYes, MarkYes, MarkNo});
  s.hooked.whileAsking = [&] {
    Timer(w, "buttonRebuildTimer")->start(0);
    QTest::qWait(50);
  };
  s.hooked.answers.push_back(Answer::Yes);
  s.key(Qt::Key_F9);
  s.hooked.whileAsking = nullptr;
  EXPECT_EQ(w.session().election().counters().invalid, 1);
  EXPECT_EQ(w.session().election().db().scalarText(
                QStringLiteral("select \"甲\"||\"乙\"||\"丙\" from detail")),
            QStringLiteral("OOX"));
  EXPECT_TRUE(Timer(w, "buttonRebuildTimer")->isActive());  // it comes after the question
}

// 开始唱票 over the ballots of an earlier election asks first; a settings
// file that cannot be written stops the start with nothing dropped.
TEST(RunPhases, StartingAgainKeepsTheBallotsUnlessConfirmed) {
  Station s;
  s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  {
    Election e(s.pf.open());
    ASSERT_TRUE(e.createDetailTable());
    e.storeBallots(BallotType::Valid, {MarkYes, MarkNo}, 52);
  }
  OperatorConsole& w = s.start();
  const QString question = QStringLiteral("现有 52 张选票将被清除，确定开始新的唱票吗？");

  s.hooked.answers.push_back(Answer::No);
  s.key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(s.hooked.questions(), QStringList{question});
  EXPECT_EQ(s.rows(), 52);
  EXPECT_FALSE(w.session().runOpen());

  s.hooked.clear();
  w.settings().store().setWriter([](const QString&, const QByteArray&) { return false; });
  s.hooked.answers.push_back(Answer::Yes);
  s.key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(s.hooked.errors().size(), 1);
  EXPECT_TRUE(s.hooked.errors()[0].startsWith(QStringLiteral("无法写入设置文件")));
  EXPECT_EQ(s.rows(), 52);
  EXPECT_FALSE(w.session().runOpen());
  w.settings().store().setWriter(&IniStore::atomicWrite);

  s.hooked.clear();
  s.hooked.answers.push_back(Answer::Yes);
  s.key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(s.hooked.questions(), QStringList{question});
  EXPECT_EQ(s.rows(), 0);
  EXPECT_TRUE(w.session().runOpen());
  EXPECT_EQ(w.session().snapshot().candidates[0].yes, 0);
}

// Large batches: a question above the limit, progress that can cancel, and
// a cancel that stores nothing.
TEST(RunPhases, LargeBatchesAskShowProgressAndCancel) {
  Station s;
  s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  OperatorConsole& w = s.start();
  s.key(Qt::Key_S, Qt::ControlModifier);
  s.buildButtons();
  s.mark({MarkYes, MarkNo});
  std::vector<int> seen;
  w.batchProgress = [&](int done, int total) {
    EXPECT_EQ(total, 50000);
    seen.push_back(done);
    return seen.size() < 2;  // cancel at the second report
  };
  s.hooked.inputs.push_back(QStringLiteral("50000"));
  s.hooked.answers.push_back(Answer::Yes);
  QTest::mouseClick(ConfirmButton(w), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(s.rows(), 0);
  EXPECT_EQ(w.session().election().candidates()[0].yes, 0);
  EXPECT_EQ(w.session().draft()[0], MarkYes);

  seen.clear();
  w.batchProgress = [&](int done, int) {
    seen.push_back(done);
    return true;
  };
  s.hooked.inputs.push_back(QStringLiteral("50000"));
  s.hooked.answers.push_back(Answer::Yes);
  QTest::mouseClick(ConfirmButton(w), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(seen.back(), 50000);
  EXPECT_EQ(s.rows(), 50000);
  EXPECT_EQ(w.session().election().candidates()[0].yes, 50000);
  EXPECT_EQ(w.session().election().candidates()[1].no, 50000);

  // The window's own progress dialog.
  w.batchProgress = nullptr;
  s.mark({MarkYes, MarkNo});
  s.hooked.inputs.push_back(QStringLiteral("50000"));
  s.hooked.answers.push_back(Answer::Yes);
  QTest::mouseClick(ConfirmButton(w), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(s.rows(), 100000);
  EXPECT_TRUE(s.hooked.errors().isEmpty());
}

// Whether a confirmation is a batch comes from the event that confirmed.
TEST(RunPhases, OnlyCtrlInTheConfirmingEventMakesABatch) {
  Station s;
  s.pf.addCandidates({QStringLiteral("甲")});
  OperatorConsole& w = s.start();
  s.key(Qt::Key_S, Qt::ControlModifier);
  s.buildButtons();
  // Ctrl went down for the next ballot before the plain F9 or click was
  // handled.
  s.mark({MarkYes});
  QTest::keyPress(&w, Qt::Key_Control);
  s.key(Qt::Key_F9);
  s.mark({MarkYes});
  QTest::mouseClick(ConfirmButton(w), Qt::LeftButton);
  QTest::keyRelease(&w, Qt::Key_Control);
  EXPECT_TRUE(s.hooked.shown.empty()) << s.hooked.all().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(s.rows(), 2);
}

// Values outside the dialog's ranges are taken as the nearest allowed one;
// a bar colour that is no number leaves the bar as it is.
TEST(RunPhases, StoredSettingsAreKeptInTheirRanges) {
  Station s;
  s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  s.writeIni(
      "[SYSTEM]\r\nHeight_btns=-5\r\ntop_btns=5000\r\nBDY=99999999\r\nICON=7\r\n"
      "BarColor0=abc\r\nBarColor1=255\r\n");
  OperatorConsole& w = s.start();
  EXPECT_EQ(w.session().runState().seats, 999);
  EXPECT_EQ(Label(w, "seatsLabel")->text(), QStringLiteral("应选人数：≤999"));
  Station plain;
  plain.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  OperatorConsole& p = plain.start();
  EXPECT_EQ(Chart(w)->barColor(0), Chart(p)->barColor(0));
  EXPECT_EQ(Chart(w)->barColor(1), ColorFromInt(255));

  Action(w, "startRunAction")->trigger();
  s.buildButtons();
  ASSERT_EQ(MarkButtons(w).size(), 2u);
  EXPECT_EQ(MarkButtons(w)[0]->height(), 16);
  EXPECT_EQ(MarkButtons(w)[0]->y(), 110);
  EXPECT_EQ(MarkButtons(w)[0]->layout(), MarkButton::Layout::GlyphTop);
}

// Ending is stored before it shows: a settings file that cannot be written
// leaves the run open, so the next start cannot disagree with the screen.
TEST(RunPhases, EndingThatCannotBeStoredKeepsTheRunOpen) {
  Station s;
  s.pf.addCandidates({QStringLiteral("甲")});
  OperatorConsole& w = s.start();
  s.key(Qt::Key_S, Qt::ControlModifier);
  s.buildButtons();
  w.settings().store().setWriter([](const QString&, const QByteArray&) { return false; });
  s.hooked.answers.push_back(Answer::Yes);
  s.key(Qt::Key_E, Qt::ControlModifier);
  ASSERT_EQ(s.hooked.errors().size(), 1);
  EXPECT_TRUE(s.hooked.errors()[0].startsWith(QStringLiteral("无法写入设置文件，唱票没有结束")));
  EXPECT_TRUE(w.session().runOpen());
  EXPECT_TRUE(MarkButtons(w)[0]->isVisibleTo(&w));
  EXPECT_TRUE(s.ini().contains("zcjs=0"));
  w.settings().store().setWriter(&IniStore::atomicWrite);
}
