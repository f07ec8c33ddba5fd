// Keys in the hall, through the real window: a held key acts once, the
// question boxes answer only fresh presses, a batch goes in from the
// keyboard with the info row hidden, and a ballot confirmed while a new
// candidate's button is coming is not stored.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "app/operator_console.h"
#include "display/mark_button.h"
#include "support/counting_window.h"
#include "support/held_keys.h"
#include "support/scripted_prompter.h"
#include "support/test_util.h"

using namespace qm;
using namespace qm::test;
using qm::test::HoldKey;
using qm::test::KeyboardTarget;
using qm::test::PressKey;
using qm::test::ProgramFolder;
using qm::test::ScriptedPrompter;

namespace {

// An uncontested list (as many candidates as seats), every mark preset to
// yes: F9 alone stores a valid ballot without a question.
struct Hall : qm::test::CountingWindow {
  explicit Hall(Prompter& asks, const QByteArray& ini = {}, bool selectAll = true) {
    pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    qm::test::WriteAll(pf.iniPath(), "[SYSTEM]\r\nBDY=3\r\nCheckall=" +
                                         QByteArray(selectAll ? "1" : "0") + "\r\n" + ini);
    open({}, &asks);
    startRunAndWaitForButtons();
  }
  std::vector<int> marks() const { return w->session().draft(); }
  void focusConfirm() {
    w->movePointer = [](const QPoint&) {};
    PressKey(w.get(), Qt::Key_F9, Qt::ControlModifier);
    ASSERT_TRUE(ConfirmButton(*w)->hasFocus());
  }
};

int Count(const ScriptedPrompter& p, const QString& kind) {
  int n = 0;
  for (const auto& s : p.shown) n += s.kind == kind ? 1 : 0;
  return n;
}

TEST(HeldKeys, EachConfirmingKeyHeldDownStoresOneBallotOrOneBatch) {
  struct Case {
    const char* what;
    QByteArray ini;
    bool focusConfirm;
    int key;
    Qt::KeyboardModifiers modifiers;
    int ballots;  // stored by the one press
    int inputBoxes;
  };
  const Case cases[] = {
      {"F9", {}, false, Qt::Key_F9, Qt::NoModifier, 1, 0},
      {"Return on the confirm button", {}, true, Qt::Key_Return, Qt::NoModifier, 1, 0},
      {"Enter on the confirm button", {}, true, Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
      {"Space on the confirm button", {}, true, Qt::Key_Space, Qt::NoModifier, 1, 0},
      {"Ctrl+Return on the confirm button", {}, true, Qt::Key_Return, Qt::ControlModifier, 3, 1},
      {"Ctrl+F9 with the info row hidden", "ShowInfoLbls=0\r\n", false, Qt::Key_F9,
       Qt::ControlModifier, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompter p;
    p.inputs.assign(5, QStringLiteral("3"));  // a batch of three, however often asked
    Hall h(p, c.ini);
    if (c.focusConfirm) h.focusConfirm();
    HoldKey(KeyboardTarget(), c.key, c.modifiers, 25);
    EXPECT_EQ(h.ballots(), c.ballots);
    EXPECT_EQ(Count(p, QStringLiteral("input")), c.inputBoxes);
    EXPECT_EQ(p.errors(), QStringList());
    // The next press stores the next ballot.
    HoldKey(KeyboardTarget(), c.key, c.modifiers, 0);
    EXPECT_EQ(h.ballots(), 2 * c.ballots);
  }
}

TEST(HeldKeys, ABatchFromTheKeyboardWithTheInfoRowHidden) {
  ScriptedPrompter p;
  p.inputs = {QStringLiteral("12")};
  Hall h(p, "ShowInfoLbls=0\r\n");
  ASSERT_FALSE(ConfirmButton(*h.w)->isVisibleTo(h.w.get()));
  PressKey(h.w.get(), Qt::Key_F9, Qt::ControlModifier);
  ASSERT_EQ(p.shown.size(), 1u);
  EXPECT_EQ(p.shown[0].kind, QStringLiteral("input"));
  EXPECT_EQ(p.shown[0].text, QStringLiteral("请输入批量数量"));
  EXPECT_EQ(p.shown[0].title, QStringLiteral("请输入相同选票的张数："));
  EXPECT_EQ(h.w->session().snapshot().counters, (BallotCounters{12, 0, 0, 12}));
  // With the row shown, Ctrl+F9 only goes to the button.
  ScriptedPrompter q;
  Hall shown(q);
  shown.focusConfirm();
  EXPECT_TRUE(q.shown.empty());
  EXPECT_EQ(shown.ballots(), 0);
}

TEST(HeldKeys, MarkKeysStepOncePerPress) {
  ScriptedPrompter p;
  Hall h(p);
  ASSERT_EQ(h.marks(), (std::vector<int>{MarkYes, MarkYes, MarkYes}));
  HoldKey(h.w.get(), Qt::Key_1, Qt::ControlModifier, 25);  // candidate 1
  EXPECT_EQ(h.marks(), (std::vector<int>{MarkNo, MarkYes, MarkYes}));
  // The typed number: 2, then Space held.
  h.w->nowMs = [] { return qint64(1000); };
  PressKey(KeyboardTarget(), Qt::Key_2);
  HoldKey(KeyboardTarget(), Qt::Key_Space, Qt::NoModifier, 25);
  EXPECT_EQ(h.marks(), (std::vector<int>{MarkNo, MarkNo, MarkYes}));
  HoldKey(KeyboardTarget(), Qt::Key_Minus, Qt::NoModifier, 25);
  EXPECT_EQ(h.marks(), (std::vector<int>{MarkNo, MarkNo, MarkYes}));
  EXPECT_EQ(h.ballots(), 0);
  EXPECT_TRUE(p.shown.empty());
}

// Ctrl+Z held takes one ballot back, not one per repeat.
TEST(HeldKeys, UndoHeldTakesOneBallot) {
  ScriptedPrompter p;
  Hall h(p);
  for (int i = 0; i < 3; ++i) PressKey(h.w.get(), Qt::Key_F9);
  ASSERT_EQ(h.ballots(), 3);
  HoldKey(h.w.get(), Qt::Key_Z, Qt::ControlModifier, 25);
  EXPECT_EQ(h.ballots(), 2);
}

// The real question box: F9 held on an abstained ballot opens it once; the
// repeats answer nothing; N keeps the ballot back, Y stores it.
TEST(HeldKeys, HeldF9LeavesTheRealQuestionToAFreshPress) {
  QtPrompter prompter;
  Hall h(prompter, {}, false);
  prompter.setParentWidget(h.w.get());
  struct Step {
    int answer;
    int ballots;
  } steps[] = {{Qt::Key_N, 0}, {Qt::Key_Escape, 0}, {Qt::Key_Y, 1}};
  for (const Step& s : steps) {
    // The window manager gives the focus back when a box closes.
    QApplication::setActiveWindow(h.w.get());
    QString asked;
    HoldKey(h.w.get(), Qt::Key_F9, Qt::NoModifier, 15, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      for (const QLabel* l : box->findChildren<QLabel*>())
        if (l->text().contains(QStringLiteral("弃权票"))) asked = l->text();
      PressKey(KeyboardTarget(), s.answer);
    });
    EXPECT_EQ(asked, kAskAbstained) << s.answer;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(h.ballots(), s.ballots) << s.answer;
  }
}

// Confirming within a second of adding a candidate: the new candidate's
// button is not there yet, so nothing is stored; the operator is told to wait
// and enter the ballot again, and then it goes in with the new mark.
TEST(HeldKeys, ConfirmWhileANewCandidatesButtonIsComing) {
  ScriptedPrompter p;
  Hall h(p);
  p.inputs = {QStringLiteral("丁")};
  PressKey(h.w.get(), Qt::Key_A, Qt::ControlModifier);  // 添加候选人
  ASSERT_EQ(h.w->session().snapshot().candidates.size(), 4u);
  ASSERT_TRUE(Timer(*h.w, "buttonRebuildTimer")->isActive());
  PressKey(h.w.get(), Qt::Key_F9);
  EXPECT_EQ(p.messages(), QStringList{kWaitForNewButton});
  EXPECT_EQ(p.errors(), QStringList());
  EXPECT_EQ(h.ballots(), 0);
  QTRY_COMPARE_WITH_TIMEOUT(MarkButtons(*h.w).size(), size_t(4), 3000);
  p.answers = {Prompter::Answer::Yes};  // four yes marks, three seats: void
  PressKey(h.w.get(), Qt::Key_F9);
  EXPECT_EQ(h.ballots(), 1);
  EXPECT_EQ(h.w->session().snapshot().lastChange.marks,
            (std::vector<int>{MarkYes, MarkYes, MarkYes, MarkYes}));
}

}  // namespace
