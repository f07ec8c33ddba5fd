// Held keys told from fresh presses as the window systems send them.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "ui/key_repeats.h"

namespace qm {
namespace {

struct Ev {
  QEvent::Type type;
  quint64 time;
  bool flagged;   // Qt's own repeat mark
  bool expected;  // a repeat
};

TEST(KeyRepeatsTest, TellsHeldKeysFromFreshPresses) {
  constexpr auto P = QEvent::KeyPress, R = QEvent::KeyRelease, S = QEvent::ShortcutOverride;
  struct Case {
    const char* what;
    std::vector<Ev> events;
  };
  const Case cases[] = {
      // X11: each repeat is a release and a press with one time; Qt marks
      // only some of them.
      {"x11 pairs",
       {{S, 100, false, false},
        {P, 100, false, false},
        {R, 760, false, false},
        {S, 760, false, true},
        {P, 760, false, true},
        {R, 800, true, false},
        {P, 800, true, true},
        {R, 840, false, false},
        {P, 840, false, true},
        {R, 900, false, false},
        {S, 1500, false, false}}},  // pressed again after letting go
      // Servers that send the repeated presses alone.
      {"presses alone",
       {{P, 100, false, false},
        {P, 760, false, true},
        {P, 800, false, true},
        {R, 850, false, false},
        {P, 990, false, false}}},
      // Quick typing of one key twice is two presses.
      {"typed twice", {{P, 100, false, false}, {R, 160, false, false}, {P, 220, false, false}}},
      // A release lost to another window does not hold the key for ever.
      {"release lost", {{P, 100, false, false}, {P, 100 + 1000, false, false}}},
      // Events without a time (made by the program or a test): Qt's mark alone.
      {"no time",
       {{P, 0, false, false},
        {R, 0, true, false},
        {P, 0, true, true},
        {R, 0, false, false},
        {P, 0, false, false}}},
  };
  for (const Case& c : cases) {
    KeyRepeats repeats;
    int i = 0;
    for (const Ev& ev : c.events) {
      QKeyEvent e(ev.type, Qt::Key_F9, Qt::NoModifier, QString(), ev.flagged);
      e.setTimestamp(ev.time);
      EXPECT_EQ(repeats.isRepeat(e), ev.expected) << c.what << " event " << i;
      // Asking again about the same event gives the same answer.
      EXPECT_EQ(repeats.isRepeat(e), ev.expected) << c.what << " event " << i << " again";
      ++i;
    }
  }
}

// One physical key is one key, whatever Qt calls it at the press and at the
// release: Shift+= comes as Key_Plus and may leave as Key_Equal when Shift
// went up first.
TEST(KeyRepeatsTest, GoesByThePhysicalKey) {
  constexpr auto P = QEvent::KeyPress, R = QEvent::KeyRelease;
  constexpr quint32 kEqualKey = 21, kKeypadPlus = 86;
  struct Ev {
    QEvent::Type type;
    int key;
    quint32 scanCode;
    quint64 time;
    bool expected;
  };
  struct Case {
    const char* what;
    std::vector<Ev> events;
  };
  const Case cases[] = {
      {"shift released first",
       {{P, Qt::Key_Plus, kEqualKey, 100, false},
        {R, Qt::Key_Equal, kEqualKey, 180, false},
        {P, Qt::Key_Plus, kEqualKey, 700, false}}},
      {"held while shift goes up",
       {{P, Qt::Key_Plus, kEqualKey, 100, false}, {P, Qt::Key_Equal, kEqualKey, 700, true}}},
      {"keypad plus is another key",
       {{P, Qt::Key_Plus, kEqualKey, 100, false}, {P, Qt::Key_Plus, kKeypadPlus, 300, false}}},
  };
  for (const Case& c : cases) {
    KeyRepeats repeats;
    int i = 0;
    for (const Ev& ev : c.events) {
      QKeyEvent e(ev.type, ev.key, Qt::NoModifier, ev.scanCode, 0, 0);
      e.setTimestamp(ev.time);
      EXPECT_EQ(repeats.isRepeat(e), ev.expected) << c.what << " event " << i;
      ++i;
    }
  }
}

}  // namespace
}  // namespace qm
