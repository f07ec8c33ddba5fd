#include <gtest/gtest.h>

#include <QTest>

#include "app/main_window.h"
#include "app/typed_number.h"
#include "display/mark_button.h"
#include "support/scripted_prompter.h"
#include "support/test_util.h"

using namespace qm;

namespace {

using Act = TypedNumber::Act;

// Feeds keys one second apart unless told otherwise.
struct Typist {
  TypedNumber t;
  qint64 now = 1000;
  int candidates = 40;
  TypedNumber::Answer press(int key, qint64 after = 1000, Qt::KeyboardModifiers m = {}) {
    now += after;
    return t.key(key, m, now, candidates);
  }
  void type(const char* digits) {
    for (const char* d = digits; *d; ++d) press(Qt::Key_0 + (*d - '0'));
  }
};

TEST(TypedNumber, EachKeyActsOnThePendingCandidate) {
  const struct {
    int key;
    Act act;
  } cases[] = {{Qt::Key_Space, Act::Step},
               {Qt::Key_Plus, Act::Yes},
               {Qt::Key_Equal, Act::Yes},
               {Qt::Key_Minus, Act::No},
               {Qt::Key_Asterisk, Act::Blank}};
  for (const auto& c : cases) {
    Typist k;
    k.type("37");
    EXPECT_EQ(k.t.text(k.now), QStringLiteral("37号"));
    // The keypad sends the same keys with its own modifier; "+" and "*"
    // need Shift on the main keyboard.
    for (Qt::KeyboardModifiers m :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier),
          Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
      const TypedNumber::Answer a = k.press(c.key, 100, m);
      EXPECT_TRUE(a.consumed) << c.key;
      EXPECT_EQ(a.act, c.act) << c.key;
      EXPECT_EQ(a.candidate, 37) << c.key;
    }
  }
}

TEST(TypedNumber, ForgetsOnEscNoSuchCandidateAndTimeOut) {
  Typist k;
  k.type("3");
  EXPECT_TRUE(k.press(Qt::Key_Escape).consumed);
  EXPECT_EQ(k.t.pending(k.now), 0);
  EXPECT_FALSE(k.press(Qt::Key_Escape).consumed);  // nothing pending: Esc is not ours

  k.type("45");  // 4, then 45: no such candidate among 40
  EXPECT_EQ(k.t.pending(k.now), 0);
  k.type("0");  // no candidate 0 either
  EXPECT_EQ(k.t.pending(k.now), 0);
  k.type("7");  // starts afresh
  EXPECT_EQ(k.t.pending(k.now), 7);

  // Three seconds without a key: forgotten; the next digit starts anew and
  // Space is left to the focused control.
  EXPECT_EQ(k.t.pending(k.now + TypedNumber::kTimeoutMs - 1), 7);
  EXPECT_EQ(k.t.pending(k.now + TypedNumber::kTimeoutMs), 0);
  EXPECT_FALSE(k.press(Qt::Key_Space, TypedNumber::kTimeoutMs).consumed);
  k.type("2");
  k.press(Qt::Key_3, TypedNumber::kTimeoutMs);
  EXPECT_EQ(k.t.pending(k.now), 3);
}

TEST(TypedNumber, AfterAnActTheNextDigitStartsANewNumber) {
  Typist k;
  k.type("12");
  EXPECT_EQ(k.press(Qt::Key_Space).candidate, 12);
  EXPECT_EQ(k.press(Qt::Key_Space).candidate, 12);  // steps the same candidate again
  k.type("5");
  EXPECT_EQ(k.press(Qt::Key_Plus).candidate, 5);
  // Without a number, and with Ctrl or Alt (the digit shortcuts), nothing is ours.
  Typist fresh;
  for (int key : {int(Qt::Key_Space), int(Qt::Key_Plus), int(Qt::Key_Minus), int(Qt::Key_Asterisk)})
    EXPECT_FALSE(fresh.press(key).consumed) << key;
  EXPECT_FALSE(fresh.press(Qt::Key_1, 10, Qt::ControlModifier).consumed);
  EXPECT_FALSE(fresh.press(Qt::Key_1, 10, Qt::AltModifier).consumed);
  EXPECT_EQ(fresh.t.pending(fresh.now), 0);
}

std::vector<int> Marks(const MainWindow& w) {
  std::vector<int> m;
  for (const MarkButton* b : w.markButtons) m.push_back(b->mark);
  return m;
}

TEST(TypedNumberInWindow, MarksAnyCandidateOnlyWhileTheRunIsOpen) {
  qm::test::ProgramFolder pf;
  QStringList names;
  for (int i = 1; i <= 40; ++i) names << QStringLiteral("候选%1").arg(i);
  pf.addCandidates(names);
  qm::test::ScriptedPrompter p;
  MainWindow w(pf.path(), p);
  w.startUp();
  w.setGeometry(0, 0, 1920, 1080);
  w.show();
  qint64 now = 1000;
  w.nowMs = [&] { return now; };

  // No run: digits and Space do nothing.
  QTest::keyClicks(&w, QStringLiteral("3"));
  EXPECT_FALSE(w.typedNumberLabel->isVisible());

  w.startRunAction->trigger();
  w.buttonRebuildTimer.stop();
  w.createMarkButtons();
  ASSERT_EQ(w.markButtons.size(), 40u);

  // The confirm button has the focus (Ctrl+F9): Space with a number pending
  // steps the candidate and does not confirm.
  w.focusConfirmButton();
  QTest::keyClick(w.confirmButton, Qt::Key_3);
  QTest::keyClick(w.confirmButton, Qt::Key_7);
  EXPECT_TRUE(w.typedNumberLabel->isVisible());
  EXPECT_EQ(w.typedNumberLabel->text(), QStringLiteral("37号"));
  QTest::keyClick(w.confirmButton, Qt::Key_Space);
  EXPECT_EQ(w.markButtons[36]->mark, MarkYes);
  EXPECT_EQ(w.election().counters().total, 0);
  QTest::keyClick(w.confirmButton, Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(w.markButtons[36]->mark, MarkNo);
  QTest::keyClick(w.confirmButton, Qt::Key_4);
  QTest::keyClick(w.confirmButton, Qt::Key_0);
  QTest::keyClick(w.confirmButton, Qt::Key_Asterisk, Qt::ShiftModifier);
  EXPECT_EQ(w.markButtons[39]->mark, MarkBlank);
  QTest::keyClick(w.confirmButton, Qt::Key_1);
  QTest::keyClick(w.confirmButton, Qt::Key_Plus, Qt::ShiftModifier);
  EXPECT_EQ(w.markButtons[0]->mark, MarkYes);
  std::vector<int> expected(40, MarkBlank);
  expected[0] = MarkYes;
  expected[36] = MarkNo;
  EXPECT_EQ(Marks(w), expected);

  // The Ctrl and Alt digit shortcuts are left to their actions.
  EXPECT_FALSE(w.typedNumberKey(Qt::Key_2, Qt::ControlModifier));
  EXPECT_FALSE(w.typedNumberKey(Qt::Key_2, Qt::AltModifier));

  // The time-out hides the number; Space then belongs to the focused button.
  w.typedNumberTimer.setInterval(1);
  QTest::keyClick(w.confirmButton, Qt::Key_5);
  EXPECT_TRUE(w.typedNumberLabel->isVisible());
  now += TypedNumber::kTimeoutMs;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w.typedNumberLabel->isVisible(); }, 3000));
  EXPECT_EQ(w.markButtons[4]->mark, MarkBlank);
}

}  // namespace
