/*
 * Drives the operator console through its menu actions, shortcut keys, mark buttons and confirm
 * button, then compares what the labels, chart, session and ballot database report. A test first
 * prepares candidates and ini text, then opens the window, and queues answers and inputs in the
 * scripted prompter before the action that asks for them. Starting or resuming a run creates the
 * mark buttons only after a timer, so tests wait for it or fire it before touching them. The
 * longest test keeps its own list of entered ballots and checks the program's totals against it
 * across an undo, an interruption and a resume.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <random>

#include "app/operator_console.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "support/counting_window.h"
#include "support/scripted_prompter.h"
#include "support/test_util.h"

using namespace qm;
using namespace qm::test;
using Answer = Prompter::Answer;

namespace {

// Adds key presses and the wait for the mark buttons to the shared window fixture. Keys go to
// whatever window w holds at that moment, so the same Station still works after a close and a
// second start.
struct Station : qm::test::CountingWindow {
  OperatorConsole& start() { return open(); }
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w.get(), k, m); }
  void buildButtons() {
    // The timer must already be running, which proves that the start or resume scheduled a
    // rebuild. Without this check the wait below would pass at once when nothing had been
    // scheduled.
    EXPECT_TRUE(Timer(*w, "buttonRebuildTimer")->isActive());
    // Runs the event loop for up to 3 seconds until the timer stops; the mark buttons can be
    // looked up after that.
    QTRY_VERIFY_WITH_TIMEOUT(!Timer(*w, "buttonRebuildTimer")->isActive(), 3000);
  }
};

}  // namespace

TEST(OperatorConsole, FirstStartWithoutBallotTable) {
  Station s;
  s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  OperatorConsole& w = s.start();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("启明选举计票工具"));
  EXPECT_EQ(Label(w, "validCountLabel")->text(), QStringLiteral("有效票:"));
  EXPECT_EQ(Label(w, "invalidCountLabel")->text(), QStringLiteral("废票:"));
  EXPECT_EQ(Label(w, "abstainedCountLabel")->text(), QStringLiteral("弃权票:"));
  EXPECT_EQ(Label(w, "totalCountLabel")->text(), QStringLiteral("总票数:"));
  EXPECT_EQ(Label(w, "seatsLabel")->text(), QStringLiteral("应选人数：≤5"));
  EXPECT_FALSE(Label(w, "lastBallotLabel")->isVisibleTo(&w));
  // Candidates are already loaded and charted, but mark buttons belong to a run, so there are none
  // yet.
  EXPECT_TRUE(MarkButtons(w).empty());
  EXPECT_FALSE(ConfirmButton(w)->isVisibleTo(&w));
  EXPECT_TRUE(Action(w, "startRunAction")->isVisible());
  EXPECT_FALSE(Action(w, "barColorAction")->isVisible());
  EXPECT_FALSE(w.session().runOpen());
  EXPECT_EQ(w.session().snapshot().candidates.size(), 2u);
  EXPECT_EQ(Chart(w)->barCount(), 2);
  EXPECT_TRUE(s.prompter.shown.empty());
  // Ctrl+Z and F9 before any run do nothing; Ctrl+S starts one.
  s.key(Qt::Key_Z, Qt::ControlModifier);
  s.key(Qt::Key_F9);
  EXPECT_TRUE(s.prompter.shown.empty());
  // The detail table comes into being when a run starts, so its absence shows that neither key
  // started one.
  EXPECT_FALSE(w.session().election().tableExists(QStringLiteral("detail")));
}

TEST(OperatorConsole, MissingOrForeignDatabaseStopsTheStart) {
  qm::test::CountingWindow s;
  // The explicit length of 20 is needed because the literal holds zero bytes: 4 leading bytes, 15
  // of text and 1 closing zero. Built from the bare pointer, the array would end at the first zero
  // and be empty.
  qm::test::WriteAll(s.pf.dbPath(),
                     QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(300, 'x'));
  try {
    s.create();
    // Reached only if create() returns normally; a foreign file must be refused with StartupError.
    FAIL();
  } catch (const StartupError& e) {
    EXPECT_TRUE(e.message.contains(s.pf.dbPath()));
  }
}

TEST(OperatorConsole, ClosingStoresTheRunFlagBeforeAsking) {
  Station s;
  OperatorConsole& w = s.start();
  // The answer is queued before close() because the question is asked inside that call.
  s.prompter.answers.push_back(Answer::No);
  EXPECT_FALSE(w.close());
  EXPECT_EQ(s.prompter.questions(), QStringList{QStringLiteral("您确定要退出吗？")});
  // The flag is on disk although the user answered No and the window stays open. No run was
  // started here, hence 1; the tests that simulate an interrupted run write zcjs=0 instead.
  EXPECT_TRUE(qm::test::ReadAll(s.pf.iniPath()).contains("zcjs=1"));
  EXPECT_TRUE(w.isVisible());
  s.close();
}

TEST(OperatorConsole, StartChecks) {
  struct {
    const char* ini;
    QStringList candidates;
    // When set, every candidate id is overwritten with 0 before the window opens, which must be
    // refused with the same message as an empty list.
    bool zeroId;
    const char* message;
  } cases[] = {
      {"[SYSTEM]\r\nBDY=0\r\n", {QStringLiteral("甲")}, false, "请先设置有效票标准！"},
      {"", {}, false, "候选人编号有误，请在编辑界面进行排序！"},
      {"", {QStringLiteral("甲")}, true, "候选人编号有误，请在编辑界面进行排序！"},
  };
  for (const auto& c : cases) {
    // A new Station per case keeps the ini, database and recorded messages of one case out of the
    // next. All three must be prepared before start().
    Station s;
    s.writeIni(c.ini);
    s.pf.addCandidates(c.candidates);
    if (c.zeroId) s.pf.open().exec(QStringLiteral("update abc set id=0"));
    OperatorConsole& w = s.start();
    Action(w, "startRunAction")->trigger();
    EXPECT_EQ(s.prompter.messages(), QStringList{QString::fromUtf8(c.message)});
    // The checks have to come before the table is created, so a refused start leaves no ballot
    // table behind.
    EXPECT_FALSE(w.session().election().tableExists(QStringLiteral("detail")));
    EXPECT_TRUE(Action(w, "startRunAction")->isVisible());
    EXPECT_FALSE(w.session().runOpen());
  }
}

// Which commands each phase offers: shown / enabled.
TEST(OperatorConsole, PhaseTable) {
  // The enumerators index the four columns of shown and enabled below, so their order and the
  // column order must change together.
  enum Phase { Idle, Started, Resumed, EndedAfterStart };
  struct Row {
    const char* item;
    const char* action;
    int shown[4];
    // Compared only where shown is 1. For startRunAction, {1, 1, 1, 1} is really tested in the
    // Idle column alone, and the other three values have no effect.
    int enabled[4];
  };
  const Row rows[] = {
      {"开始唱票", "startRunAction", {1, 0, 0, 0}, {1, 1, 1, 1}},
      {"添加候选人", "addCandidateAction", {1, 1, 1, 0}, {0, 1, 1, 1}},
      {"添加另选人", "addWriteInAction", {1, 1, 1, 0}, {0, 1, 1, 1}},
      {"编辑", "editCandidatesAction", {1, 0, 0, 0}, {1, 0, 0, 0}},
      {"设置", "settingsAction", {1, 1, 1, 1}, {1, 1, 1, 1}},
      {"清零", "clearCountsAction", {1, 0, 0, 0}, {1, 1, 1, 1}},
      {"撤销最后一票", "undoLastBallotAction", {0, 1, 1, 0}, {1, 1, 1, 1}},
      {"结束唱票", "endRunAction", {0, 1, 1, 0}, {1, 1, 1, 1}},
      {"关闭", "closeAction", {1, 1, 1, 1}, {1, 1, 1, 1}},
  };
  for (Phase ph : {Idle, Started, Resumed, EndedAfterStart}) {
    Station s;
    s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    if (ph == Resumed) {
      // An interrupted run is recognised from two things set up here: zcjs=0 in the ini and an
      // existing detail table. The table has one column per candidate, named after the candidate,
      // so these names must match the ones added above.
      s.writeIni("[SYSTEM]\r\nzcjs=0\r\n");
      s.pf.open().exec(QStringLiteral(
          "create table detail (id integer primary key autoincrement,\"票类型\" char(6),"
          "\"甲\" char(1),\"乙\" char(1),\"丙\" char(1))"));
    }
    OperatorConsole& w = s.start();
    if (ph == Started || ph == EndedAfterStart) Action(w, "startRunAction")->trigger();
    if (ph == EndedAfterStart) {
      // Ending a run asks for confirmation, so the Yes must be waiting before the action is
      // triggered.
      s.prompter.answers.push_back(Answer::Yes);
      Action(w, "endRunAction")->trigger();
    }
    for (const Row& r : rows) {
      QAction* a = Action(w, r.action);
      EXPECT_EQ(a->isVisible(), bool(r.shown[ph])) << r.item << " phase " << ph;
      // Qt reports a hidden action as disabled; only a shown one has a state that matters.
      if (r.shown[ph]) {
        EXPECT_EQ(a->isEnabled(), bool(r.enabled[ph])) << r.item << " phase " << ph;
      }
    }
    // The candidates menu itself disappears after the end, in line with the table, where its add
    // and edit commands are hidden in that phase.
    EXPECT_EQ(Menu(w, "candidatesMenu")->menuAction()->isVisible(), ph != EndedAfterStart);
    EXPECT_EQ(ConfirmButton(w)->isVisibleTo(&w), ph == Started || ph == Resumed) << ph;
    // A resumed run is the same run as a started one.
    const QString bdy =
        ph != Idle ? QStringLiteral("有效票标准：≤5") : QStringLiteral("应选人数：≤5");
    // The label changes its wording, not its number, once a run starts, and it keeps the new
    // wording after the run has ended.
    EXPECT_EQ(Label(w, "seatsLabel")->text(), bdy) << ph;
    if (ph == Resumed) {
      EXPECT_EQ(
          s.prompter.messages(),
          QStringList{QStringLiteral("系统检测到您上次唱票未正常结束，已自动恢复，请继续唱票!")});
    }
    if (ph == EndedAfterStart) {
      // With the mark buttons gone, the bottom panel shrinks to just the info row, which then sits
      // at its top.
      EXPECT_EQ(Widget(w, "bottomPanel")->height(), Widget(w, "infoRow")->height());
      EXPECT_EQ(Widget(w, "infoRow")->y(), 0);
      // After the end the run keys do nothing.
      s.prompter.clear();
      for (auto k : {Qt::Key_S, Qt::Key_Z, Qt::Key_A, Qt::Key_B}) s.key(k, Qt::ControlModifier);
      s.key(Qt::Key_F9);
      EXPECT_TRUE(s.prompter.shown.empty());
      EXPECT_FALSE(w.session().runOpen());
    }
  }
}

TEST(OperatorConsole, SortByNameFailedRenumbersOnlyWhenNoRunIsOpen) {
  for (bool runOpen : {true, false}) {
    Station s;
    s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
    // Multiplying the ids by five leaves gaps, for example 1 and 2 become 5 and 10, so the
    // numbering is no longer consecutive.
    s.pf.open().exec(QStringLiteral("update abc set id=id*5"));
    s.writeIni(runOpen ? "[SYSTEM]\r\nsortbynamefailed=1\r\nzcjs=0\r\n"
                       : "[SYSTEM]\r\nsortbynamefailed=1\r\n");
    if (runOpen) {
      // The interrupted case needs the ballot table as well as zcjs=0. The temporary Election
      // creates it before the window opens.
      ASSERT_TRUE(Election(s.pf.open()).createDetailTable());
    }
    s.start();
    const QStringList msgs = s.prompter.messages();
    // Exactly one message is expected either way; its beginning tells the two cases apart. With a
    // run open it must not be the one about sorting by name.
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_EQ(msgs[0].startsWith(QStringLiteral("系统检测到您上次按姓名排序")), !runOpen);
  }
}

// Through the real window: a whole counting run with the keyboard, undo,
// an interruption, the resume, and the end. The counts the program shows
// must equal those computed here from the ballots entered.
TEST(OperatorConsole, CountingRunEndToEnd) {
  // More than 20 on purpose: the digit keys reach the first 20 candidates, and the last five can
  // be marked only by clicking.
  const int kCandidates = 25;
  Station s;
  QStringList names;
  for (int i = 0; i < kCandidates; ++i) names << QStringLiteral("候选人%1").arg(i + 1);
  s.pf.addCandidates(names);
  // BDY=5 must agree with the 5 passed to ClassifyBallot below, or the expected ballot types would
  // differ from the program's.
  s.writeIni("[SYSTEM]\r\nBDY=5\r\nShowNo=1\r\n");

  struct Ballot {
    BallotType type;
    // One mark per candidate in list order; left empty for an abstained ballot, whose marks are
    // not counted.
    std::vector<int> marks;
  };
  std::vector<Ballot> stored;
  // The fixed seed makes a failure repeatable, since the same ballots are drawn on each run with
  // the same standard library.
  std::mt19937 rng(2026);

  // Expects a blank draft, because a mark is entered as that many steps from blank: none for
  // blank, one for yes, two for no. It goes through s.w, so it also serves the window opened after
  // the interruption.
  auto enterMarks = [&](const std::vector<int>& marks) {
    for (int i = 0; i < 20; ++i) {
      // Maps an index to its digit: 0 gives 1, 8 gives 9, 9 gives 0, and 10 gives 1 again, this
      // time with Alt instead of Ctrl.
      const Qt::Key k = Qt::Key(Qt::Key_0 + (i % 10 + 1) % 10);
      const Qt::KeyboardModifiers mod = i < 10 ? Qt::ControlModifier : Qt::AltModifier;
      for (int c = 0; c < marks[size_t(i)]; ++c) s.key(k, mod);
    }
    for (int i = 20; i < kCandidates; ++i) {
      for (int c = 0; c < marks[size_t(i)]; ++c) MarkButtons(*s.w)[size_t(i)]->click();
    }
  };
  // Shuffles the candidate indexes, gives the first yes of them a yes mark, and draws no or blank
  // for the rest. The number of yes marks is therefore exact while their places are random.
  auto randomMarks = [&](int yes) {
    std::vector<int> m(kCandidates, MarkBlank);
    std::vector<int> idx(kCandidates);
    for (int i = 0; i < kCandidates; ++i) idx[size_t(i)] = i;
    std::shuffle(idx.begin(), idx.end(), rng);
    for (int i = 0; i < yes; ++i) m[size_t(idx[size_t(i)])] = MarkYes;
    for (int i = yes; i < kCandidates; ++i)
      m[size_t(idx[size_t(i)])] = int(rng() % 2) ? MarkNo : MarkBlank;
    return m;
  };
  auto confirm = [&](const std::vector<int>& marks, int n = 1) {
    const BallotType t = ClassifyBallot(CountYes(marks), 5);
    // A ballot that is not valid brings up a question, so its Yes is queued first. An unexpected
    // or missing question would upset the answers of later ballots.
    if (t != BallotType::Valid) s.prompter.answers.push_back(Answer::Yes);
    if (n != 1) {
      // A batch: Ctrl held in the click that confirms.
      s.prompter.inputs.push_back(QString::number(n));
      QTest::mouseClick(ConfirmButton(*s.w), Qt::LeftButton, Qt::ControlModifier);
    } else {
      s.key(Qt::Key_F9);
    }
    // A batch is n separate ballots, so the expected list grows by n and a later undo takes back
    // one of them.
    for (int k = 0; k < n; ++k)
      stored.push_back({t, t == BallotType::Abstained ? std::vector<int>{} : marks});
  };

  OperatorConsole& w = s.start();
  s.key(Qt::Key_S, Qt::ControlModifier);
  s.buildButtons();
  ASSERT_EQ(int(MarkButtons(w).size()), kCandidates);

  for (int b = 0; b < 300; ++b) {
    const int kind = b % 10;
    // Out of every ten ballots one has no yes mark, one has 6 to 10 and so exceeds the limit of 5,
    // and eight have 1 to 5.
    const int yes = kind == 0 ? 0 : kind == 1 ? 6 + int(rng() % 5) : 1 + int(rng() % 5);
    std::vector<int> marks = randomMarks(yes);
    if (b == 50) {
      // An invalid ballot whose question is cancelled, corrected, confirmed.
      std::vector<int> wrong = randomMarks(7);
      enterMarks(wrong);
      // Answering No must leave the draft as entered, so that the operator can correct it instead
      // of starting again.
      s.prompter.answers.push_back(Answer::No);
      s.key(Qt::Key_F9);
      for (int i = 0; i < kCandidates; ++i)
        EXPECT_EQ(w.session().draft()[size_t(i)], wrong[size_t(i)]);
      // Step every button back round to blank, then enter the right marks.
      for (int i = 0; i < kCandidates; ++i)
        for (int c = 0; c < (3 - wrong[size_t(i)]) % 3; ++c) MarkButtons(w)[size_t(i)]->click();
    }
    // The draft is blank here because a completed confirmation clears it; for ballot 50 the clicks
    // above did so, for example two more steps from yes or one more from no.
    enterMarks(marks);
    // Ballot 100 is of the kind without a yes mark, so this also covers a batch that needs both a
    // confirmation and a number. The loop stores 299 + 5 = 304 ballots.
    confirm(marks, b == 100 ? 5 : 1);
  }
  EXPECT_EQ(Label(w, "lastBallotLabel")->text(), QStringLiteral("上次票号：%1").arg(stored.size()));
  // Each undo removes the latest ballot, mirrored by one pop_back each, which leaves 302.
  s.key(Qt::Key_Z, Qt::ControlModifier);
  s.key(Qt::Key_Z, Qt::ControlModifier);
  stored.pop_back();
  stored.pop_back();
  EXPECT_TRUE(s.prompter.errors().isEmpty())
      << s.prompter.errors().join(QLatin1Char('\n')).toStdString();

  // Interrupted: closed without ending. The next start resumes.
  s.close();
  // Drops the messages of the first session, so the check below sees only what the second start
  // shows.
  s.prompter.clear();
  OperatorConsole& w2 = s.start();
  EXPECT_EQ(s.prompter.messages(),
            QStringList{QStringLiteral("系统检测到您上次唱票未正常结束，已自动恢复，请继续唱票!")});
  // A resume also builds its buttons by timer, so right after the start there are none.
  EXPECT_TRUE(MarkButtons(w2).empty());
  s.buildButtons();
  ASSERT_EQ(int(MarkButtons(w2).size()), kCandidates);
  // The 302 ballots left after the undo must be read back from the database; nothing is carried
  // over in memory by the test.
  EXPECT_EQ(Label(w2, "totalCountLabel")->text(), QStringLiteral("总票数：%1").arg(stored.size()));
  for (int b = 0; b < 10; ++b) {
    std::vector<int> marks = randomMarks(1 + b % 5);
    enterMarks(marks);
    confirm(marks);
  }
  s.prompter.answers.push_back(Answer::Yes);
  s.key(Qt::Key_E, Qt::ControlModifier);
  EXPECT_FALSE(w2.session().runOpen());

  // The program's counts equal an independent count of the ballots entered.
  BallotCounters expected;
  std::vector<std::array<int, 3>> counts(kCandidates, {0, 0, 0});
  for (const Ballot& b : stored) {
    ++expected.total;
    if (b.type == BallotType::Invalid) ++expected.invalid;
    if (b.type == BallotType::Abstained) ++expected.abstained;
    // Invalid and abstained ballots count towards the totals only; their marks must not reach any
    // candidate.
    if (b.type != BallotType::Valid) continue;
    ++expected.valid;
    for (int i = 0; i < kCandidates; ++i) {
      const int m = b.marks[size_t(i)];
      // Slot 0 collects yes, 1 no and 2 blank, the order in which the three fields are compared
      // below.
      ++counts[size_t(i)][size_t(m == MarkYes ? 0 : m == MarkNo ? 1 : 2)];
    }
  }
  EXPECT_EQ(w2.session().election().counters(), expected);
  EXPECT_EQ(Label(w2, "validCountLabel")->text(), QStringLiteral("有效票：%1").arg(expected.valid));
  EXPECT_EQ(Label(w2, "invalidCountLabel")->text(),
            QStringLiteral("废票：%1").arg(expected.invalid));
  EXPECT_EQ(Label(w2, "abstainedCountLabel")->text(),
            QStringLiteral("弃权票：%1").arg(expected.abstained));
  const auto list = w2.session().election().candidates();
  for (int i = 0; i < kCandidates; ++i) {
    EXPECT_EQ(list[size_t(i)].yes, counts[size_t(i)][0]) << i;
    EXPECT_EQ(list[size_t(i)].no, counts[size_t(i)][1]) << i;
    EXPECT_EQ(list[size_t(i)].blank, counts[size_t(i)][2]) << i;
    // A bar shows the yes count alone.
    EXPECT_EQ(Chart(w2)->bars()[size_t(i)].value, counts[size_t(i)][0]) << i;
  }
  EXPECT_TRUE(s.prompter.errors().isEmpty());
}

TEST(OperatorConsole, BatchAnswers) {
  struct {
    // An empty string is an answer given without text, while nullopt stands for a cancelled
    // dialog. Both must store nothing and show one message. The eleven-digit case exceeds a 32-bit
    // int and must be refused, not wrapped.
    std::optional<QString> answer;
    // Unset means that no question may appear: 1000 is accepted directly and 1001 is the first
    // number that asks.
    std::optional<Answer> limitQuestion;  // asked for a batch over 1,000
    int stored;                           // rows added
    bool error;                           // message shown, marks kept
  } cases[] = {
      {QString(), {}, 0, true},
      {QStringLiteral("abc"), {}, 0, true},
      {QStringLiteral("3"), {}, 3, false},
      {QStringLiteral("0"), {}, 0, true},
      {QStringLiteral("-2"), {}, 0, true},
      {QStringLiteral(" 7 "), {}, 7, false},
      {QStringLiteral("99999999999"), {}, 0, true},
      {std::nullopt, {}, 0, true},
      {QStringLiteral("1000"), {}, 1000, false},
      {QStringLiteral("1001"), Answer::No, 0, false},
      {QStringLiteral("1001"), Answer::Yes, 1001, false},
  };
  Station s;
  s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  OperatorConsole& w = s.start();
  Action(w, "startRunAction")->trigger();
  // Fires the rebuild directly instead of waiting for the timer to run out.
  Fire(Timer(w, "buttonRebuildTimer"));
  // Runs on across the cases because they share one window and table: 3, then 10, 1010 and finally
  // 2011 rows.
  int total = 0;
  for (const auto& c : cases) {
    const std::string label = c.answer.value_or(QStringLiteral("<cancel>")).toStdString();
    s.prompter.clear();
    MarkButtons(w)[0]->click();  // yes for 甲: a valid ballot
    s.prompter.inputs.push_back(c.answer);
    if (c.limitQuestion) s.prompter.answers.push_back(*c.limitQuestion);
    QTest::mouseClick(ConfirmButton(w), Qt::LeftButton, Qt::ControlModifier);
    total += c.stored;
    EXPECT_EQ(w.session().election().db().scalarInt(QStringLiteral("select count(*) from detail")),
              total)
        << label;
    EXPECT_EQ(s.prompter.errors().size(), c.error ? 1 : 0) << label;
    EXPECT_EQ(s.prompter.questions().size(), c.limitQuestion ? 1 : 0) << label;
    // Marks stay whenever nothing was stored. That includes answering No for 1001, which shows no
    // error message but still leaves the ballot to be confirmed again.
    const bool kept = c.stored == 0;
    EXPECT_EQ(w.session().draft()[0], kept ? MarkYes : MarkBlank) << label;
    EXPECT_EQ(ConfirmButton(w)->isChecked(), kept);  // released only by a completed confirmation
    // Two steps lead from yes through no to blank, so that the single click opening the next case
    // gives yes again.
    if (kept) MarkButtons(w)[0]->click(), MarkButtons(w)[0]->click();  // back to blank
  }
  // Undo after a batch removes exactly one of it.
  Action(w, "undoLastBallotAction")->trigger();
  // Of the 2011 stored ballots 2010 must remain, so a batch is not undone as a whole.
  EXPECT_EQ(w.session().election().counters().valid, total - 1);
}

// The info row along the screen's bottom edge is 52 px high with its labels
// and the confirm button centred in it; dialogs say what to type.
TEST(OperatorConsole, InfoRowHeightAndDialogTexts) {
  Station s;
  s.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  OperatorConsole& w = s.start();
  Action(w, "startRunAction")->trigger();
  // Lets pending layout work finish before positions and heights are read.
  QApplication::processEvents();
  EXPECT_EQ(Widget(w, "infoRow")->height(), 52);
  // QRect::bottom() is y + height - 1, hence the - 1 on the panel's side; the row ends flush with
  // the panel.
  EXPECT_EQ(Widget(w, "infoRow")->geometry().bottom(), Widget(w, "bottomPanel")->height() - 1);
  auto centre = [&](const QWidget* c) { return c->y() + c->height() / 2.0; };
  for (const QWidget* c : {static_cast<QWidget*>(Label(w, "seatsLabel")),
                           static_cast<QWidget*>(Label(w, "validCountLabel")),
                           static_cast<QWidget*>(Label(w, "totalCountLabel")),
                           static_cast<QWidget*>(ConfirmButton(w))}) {
    EXPECT_GE(c->y(), 0) << c->objectName().toStdString();
    EXPECT_LE(c->geometry().bottom(), 51) << c->objectName().toStdString();
    // 26 is half of the row's 52 px. The tolerance covers rounding: a 21 px widget at y 15 has its
    // centre at 25.5.
    EXPECT_NEAR(centre(c), 26, 1.5) << c->objectName().toStdString();
  }
  // 单柱颜色's hint is shown by its menu.
  EXPECT_TRUE(Menu(w, "chartMenu")->toolTipsVisible());
  EXPECT_EQ(Action(w, "barColorAction")->toolTip(),
            QStringLiteral("选中后单击各柱选择颜色，取消选中保存"));

  // One cancelled input for each of the three dialogs opened below, so no candidate is added and
  // no ballot stored.
  s.prompter.inputs = {std::nullopt, std::nullopt, std::nullopt};
  Action(w, "addCandidateAction")->trigger();
  Action(w, "addWriteInAction")->trigger();
  Fire(Timer(w, "buttonRebuildTimer"));
  // One yes mark makes the ballot valid, so the batch dialog comes without a question about the
  // ballot type before it.
  MarkButtons(w)[0]->click();
  QTest::mouseClick(ConfirmButton(w), Qt::LeftButton, Qt::ControlModifier);
  std::vector<std::pair<QString, QString>> asked;
  // Keeps only the input dialogs, since the cancelled batch also records a message. The pair holds
  // text first, then title: the short heading is expected in text and the longer prompt in title.
  for (const auto& shown : s.prompter.shown)
    if (shown.kind == QStringLiteral("input")) asked.emplace_back(shown.text, shown.title);
  const std::vector<std::pair<QString, QString>> expected = {
      {QStringLiteral("添加候选人"), QStringLiteral("请输入候选人姓名：")},
      {QStringLiteral("添加另选人"), QStringLiteral("请输入另选人姓名：")},
      {QStringLiteral("请输入批量数量"), QStringLiteral("请输入相同选票的张数：")}};
  EXPECT_EQ(asked, expected);
}

TEST(OperatorConsole, MarkButtonsAndDigitKeys) {
  Station s;
  QStringList names;
  for (int i = 0; i < 12; ++i) names << QStringLiteral("人%1").arg(i);
  s.pf.addCandidates(names);
  // With Checkall=1 a new draft begins with yes for each candidate, so a single key step below
  // leads to no.
  s.writeIni("[SYSTEM]\r\nCheckall=1\r\n");
  OperatorConsole& w = s.start();
  Action(w, "startRunAction")->trigger();
  s.buildButtons();
  ASSERT_EQ(MarkButtons(w).size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(MarkButtons(w)[i]->objectName(), QStringLiteral("btn%1").arg(i));
    EXPECT_EQ(MarkButtons(w)[i]->text(), names[int(i)]);
    EXPECT_EQ(w.session().draft()[i], MarkYes);  // Checkall
    // The button reaches 2 px beyond its bar on both sides: a bar at 30 with width 40 gets a
    // button at 28 with width 44.
    EXPECT_EQ(MarkButtons(w)[i]->x(), Chart(w)->barLeft(int(i)) - 2);
    EXPECT_EQ(MarkButtons(w)[i]->width(), Chart(w)->barWidth() + 4);
    // No settings: 50 high at top 10, glyph left of the caption.
    EXPECT_EQ(MarkButtons(w)[i]->height(), 50);
    EXPECT_EQ(MarkButtons(w)[i]->y(), 10);
    EXPECT_EQ(MarkButtons(w)[i]->layout(), MarkButton::Layout::GlyphLeft);
  }
  s.key(Qt::Key_0, Qt::ControlModifier);  // candidate 10
  EXPECT_EQ(w.session().draft()[9], MarkNo);
  s.key(Qt::Key_1, Qt::AltModifier);  // candidate 11
  EXPECT_EQ(w.session().draft()[10], MarkNo);
  s.key(Qt::Key_1, Qt::AltModifier);
  s.key(Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(w.session().draft()[10], MarkYes);  // three steps come back round
  s.key(Qt::Key_3, Qt::AltModifier);            // no 13th candidate: nothing
  EXPECT_TRUE(s.prompter.shown.empty());
  QPoint moved;
  // Takes the place of the pointer movement and records the target, so the test can compare it in
  // global coordinates.
  w.movePointer = [&](const QPoint& p) { moved = p; };
  // With Ctrl, F9 brings focus and pointer to the middle of the confirm button, ready for a mouse
  // click.
  s.key(Qt::Key_F9, Qt::ControlModifier);
  EXPECT_TRUE(ConfirmButton(w)->hasFocus());
  EXPECT_EQ(moved, ConfirmButton(w)->mapToGlobal(ConfirmButton(w)->rect().center()));
}

TEST(markButtons, AutomaticShapeThresholds) {
  struct {
    // The widths sit on both sides of each limit: 70 and 69, 55 and 54, 45 and 44. Narrower
    // buttons get taller and start higher, up to a negative top of -6 at 44.
    int width, height, top;
  } cases[] = {{70, 25, 5}, {200, 25, 5}, {69, 40, 5}, {55, 40, 5},
               {54, 65, 0}, {45, 65, 0},  {44, 70, -6}};
  for (const auto& c : cases) {
    const MarkButtonShape s = AutoMarkButtonShape(c.width);
    EXPECT_EQ(s.height, c.height) << c.width;
    EXPECT_EQ(s.top, c.top) << c.width;
    // The automatic shape puts the glyph above the caption at all of these widths, unlike the
    // default layout without settings, which has it on the left.
    EXPECT_TRUE(s.glyphTop);
  }
}
