#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/operator_console.h"
#include "app/typed_number.h"
#include "display/mark_button.h"
#include "support/counting_window.h"

using namespace qm;
using namespace qm::test;

namespace {

using Act = TypedNumber::Act;

// Feeds keys one second apart unless told otherwise.
struct Typist {
  TypedNumber t;
  qint64 now = 1000;
  std::vector<int> numbers = Numbered(1, 40);
  TypedNumber::Answer press(int key, qint64 after = 1000, Qt::KeyboardModifiers m = {}) {
    now += after;
    return t.key(key, m, now, numbers);
  }
  static std::vector<int> Numbered(int first, int last) {
    std::vector<int> n;
    for (int i = first; i <= last; ++i) n.push_back(i);
    return n;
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
      EXPECT_EQ(a.index, 36) << c.key;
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
  EXPECT_EQ(k.press(Qt::Key_Space).index, 11);
  EXPECT_EQ(k.press(Qt::Key_Space).index, 11);  // steps the same candidate again
  k.type("5");
  EXPECT_EQ(k.press(Qt::Key_Plus).index, 4);
  // Without a number, and with Ctrl or Alt (the digit shortcuts), nothing is ours.
  Typist fresh;
  for (int key : {int(Qt::Key_Space), int(Qt::Key_Plus), int(Qt::Key_Minus), int(Qt::Key_Asterisk)})
    EXPECT_FALSE(fresh.press(key).consumed) << key;
  EXPECT_FALSE(fresh.press(Qt::Key_1, 10, Qt::ControlModifier).consumed);
  EXPECT_FALSE(fresh.press(Qt::Key_1, 10, Qt::AltModifier).consumed);
  EXPECT_EQ(fresh.t.pending(fresh.now), 0);
}

// The number typed is the candidate's own number (abc.id), whatever gaps,
// starting point or repeats the numbering has: never a place in the list.
TEST(TypedNumber, TheTypedNumberIsTheCandidatesOwn) {
  const struct {
    const char* what;
    std::vector<int> numbers;  // in list order
    const char* typed;
    int index;  // acted on; -1: nobody
  } cases[] = {
      {"gap", {1, 3, 4}, "3", 1},
      {"gap, no such number", {1, 3, 4}, "2", -1},
      {"starts at 2", {2, 3, 4}, "2", 0},
      {"starts at 2, 1 is nobody", {2, 3, 4}, "1", -1},
      {"only begins a number", {2, 150}, "15", -1},
      {"digits through a gap", {2, 150}, "150", 1},
      {"shared number", {1, 2, 2, 3}, "2", -1},
      {"no number (a null id)", {0, 1, 2}, "0", -1},
  };
  for (const auto& c : cases) {
    Typist k;
    k.numbers = c.numbers;
    k.type(c.typed);
    const TypedNumber::Answer a = k.press(Qt::Key_Plus, 100);
    EXPECT_EQ(a.act == Act::Yes ? a.index : -1, c.index) << c.what;
    if (c.index < 0 && a.consumed) {
      EXPECT_EQ(a.act, Act::None) << c.what;
    }
  }
}

std::vector<int> Marks(OperatorConsole& w) {
  return w.session().draft();
}

TEST(TypedNumberInWindow, MarksAnyCandidateOnlyWhileTheRunIsOpen) {
  qm::test::CountingWindow c;
  c.pf.addCandidates(qm::test::CountingWindow::Numbered(40, QStringLiteral("候选")));
  OperatorConsole& w = c.open(qm::test::CountingWindow::kFullHd);
  qint64 now = 1000;
  w.nowMs = [&] { return now; };

  // No run: digits and Space do nothing.
  QTest::keyClicks(&w, QStringLiteral("3"));
  EXPECT_FALSE(Label(w, "typedNumberLabel")->isVisible());

  c.startRun();
  ASSERT_EQ(MarkButtons(w).size(), 40u);

  // The confirm button has the focus (Ctrl+F9): Space with a number pending
  // steps the candidate and does not confirm.
  QTest::keyClick(&w, Qt::Key_F9, Qt::ControlModifier);
  ASSERT_TRUE(ConfirmButton(w)->hasFocus());
  QTest::keyClick(ConfirmButton(w), Qt::Key_3);
  QTest::keyClick(ConfirmButton(w), Qt::Key_7);
  EXPECT_TRUE(Label(w, "typedNumberLabel")->isVisible());
  EXPECT_EQ(Label(w, "typedNumberLabel")->text(), QStringLiteral("37号"));
  QTest::keyClick(ConfirmButton(w), Qt::Key_Space);
  EXPECT_EQ(w.session().draft()[36], MarkYes);
  EXPECT_EQ(w.session().election().counters().total, 0);
  QTest::keyClick(ConfirmButton(w), Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(w.session().draft()[36], MarkNo);
  QTest::keyClick(ConfirmButton(w), Qt::Key_4);
  QTest::keyClick(ConfirmButton(w), Qt::Key_0);
  QTest::keyClick(ConfirmButton(w), Qt::Key_Asterisk, Qt::ShiftModifier);
  EXPECT_EQ(w.session().draft()[39], MarkBlank);
  QTest::keyClick(ConfirmButton(w), Qt::Key_1);
  QTest::keyClick(ConfirmButton(w), Qt::Key_Plus, Qt::ShiftModifier);
  EXPECT_EQ(w.session().draft()[0], MarkYes);
  std::vector<int> expected(40, MarkBlank);
  expected[0] = MarkYes;
  expected[36] = MarkNo;
  EXPECT_EQ(Marks(w), expected);

  // The Ctrl and Alt digit shortcuts are left to their actions: they step
  // candidates 2 and 12 and leave the typed number as it was.
  const QString typed = Label(w, "typedNumberLabel")->text();
  QTest::keyClick(ConfirmButton(w), Qt::Key_2, Qt::ControlModifier);
  QTest::keyClick(ConfirmButton(w), Qt::Key_2, Qt::AltModifier);
  EXPECT_EQ(Label(w, "typedNumberLabel")->text(), typed);
  expected[1] = MarkYes;
  expected[11] = MarkYes;
  EXPECT_EQ(Marks(w), expected);

  // The time-out hides the number; Space then belongs to the focused button.
  Timer(w, "typedNumberTimer")->setInterval(1);
  QTest::keyClick(ConfirmButton(w), Qt::Key_5);
  EXPECT_TRUE(Label(w, "typedNumberLabel")->isVisible());
  now += TypedNumber::kTimeoutMs;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Label(w, "typedNumberLabel")->isVisible(); }, 3000));
  EXPECT_EQ(w.session().draft()[4], MarkBlank);
}

// A number left pending when a ballot is stored does not run on into the
// next ballot's number.
TEST(TypedNumberInWindow, AStoredBallotEndsThePendingNumber) {
  qm::test::CountingWindow c;
  c.pf.addCandidates(qm::test::CountingWindow::Numbered(40, QStringLiteral("候选")));
  OperatorConsole& w = c.open();
  c.startRun();
  QTest::keyClicks(&w, QStringLiteral("1+2"));
  QTest::keyClick(&w, Qt::Key_F9);
  ASSERT_EQ(w.session().election().counters().total, 1);
  EXPECT_FALSE(Label(w, "typedNumberLabel")->isVisible());
  QTest::keyClicks(&w, QStringLiteral("5+"));
  std::vector<int> expected(40, MarkBlank);
  expected[4] = MarkYes;
  EXPECT_EQ(Marks(w), expected);
}

}  // namespace
