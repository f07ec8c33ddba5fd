/*
 * Plays a held key as a chain of small steps: modifiers down, key down, repeats, key up, modifiers
 * up, then the caller's function. HoldKey builds the chain and runs its first step directly;
 * timers run the rest, even inside the event loop of a box that a step has opened. The first press
 * goes to the given target, later key events to whatever KeyboardTarget finds at that moment.
 */
#include "support/held_keys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <memory>

namespace qm::test {

namespace {
QString KeyText(int key, Qt::KeyboardModifiers modifiers) {
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return QString();
  // For these keys Qt's code equals the character's own code, Key_5 being 0x35 or '5', so a cast
  // gives the text.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Space || key == Qt::Key_Plus ||
      key == Qt::Key_Minus || key == Qt::Key_Asterisk)
    return QString(QChar(key));
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(key)).toLower();
  if (key == Qt::Key_Return) return QStringLiteral("\r");
  if (key == Qt::Key_Escape) return QStringLiteral("\x1b");
  return QString();
}

void Send(QWidget* target, bool press, int key, Qt::KeyboardModifiers modifiers, bool repeat) {
  if (!target) return;
  QTest::simulateEvent(target, press, key, modifiers, KeyText(key, modifiers), repeat);
}

// The order in which modifiers go down; HoldKey walks the table backwards to release them.
const std::pair<Qt::KeyboardModifier, int> kModifierKeys[] = {
    {Qt::ShiftModifier, Qt::Key_Shift},
    {Qt::ControlModifier, Qt::Key_Control},
    {Qt::AltModifier, Qt::Key_Alt}};

// Runs the steps one after another from the event loop. The next step is
// queued before a step runs, so a step that opens a modal box and waits in
// it does not hold the others up.
struct Chain {
  std::deque<std::function<void()>> steps;
  bool done = false;

  static void Next(const std::weak_ptr<Chain>& weak) {
    // The timers hold only weak pointers, so steps still queued when HoldKey gives up and drops
    // the chain do nothing. The locked pointer keeps the chain alive while its step runs.
    const std::shared_ptr<Chain> chain = weak.lock();
    if (!chain) return;
    if (chain->steps.empty()) {
      chain->done = true;
      return;
    }
    // Copied and removed before it runs, because a step waiting in a modal box lets Next run again
    // on the same deque.
    const std::function<void()> step = chain->steps.front();
    chain->steps.pop_front();
    QTimer::singleShot(5, qApp, [weak] { Next(weak); });
    step();
  }
};
}  // namespace

QWidget* KeyboardTarget() {
  if (QWidget* modal = QApplication::activeModalWidget())
    return modal->focusWidget() ? modal->focusWidget() : modal;
  if (QWidget* w = QApplication::focusWidget()) return w;
  return QApplication::activeWindow();
}

void RepeatKey(int key, Qt::KeyboardModifiers modifiers, int repeats) {
  for (int i = 0; i < repeats; ++i) {
    QWidget* now = KeyboardTarget();
    Send(now, false, key, modifiers, true);
    Send(now, true, key, modifiers, true);
    // Lets a repeat's effects, such as a new box or a moved focus, settle before the next target
    // is looked up.
    QApplication::processEvents();
  }
}

void HoldKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, int repeats,
             const std::function<void()>& then) {
  auto chain = std::make_shared<Chain>();
  auto& steps = chain->steps;
  Qt::KeyboardModifiers down;
  // Each modifier is sent with those already down: for Ctrl+Shift, Shift goes with none and
  // Control with Shift. The release mirrors this, Control going up with Shift still held.
  for (const auto& [modifier, modifierKey] : kModifierKeys) {
    if (!(modifiers & modifier)) continue;
    steps.push_back([=] { Send(target, true, modifierKey, down, false); });
    down |= modifier;
  }
  steps.push_back([=] { Send(target, true, key, modifiers, false); });
  for (int i = 0; i < repeats; ++i) {
    steps.push_back([=] {
      QWidget* now = KeyboardTarget();
      Send(now, false, key, modifiers, true);
      Send(now, true, key, modifiers, true);
    });
  }
  steps.push_back([=] {
    QWidget* now = KeyboardTarget();
    Send(now, false, key, modifiers, false);
    Qt::KeyboardModifiers still = modifiers;
    for (auto it = std::rbegin(kModifierKeys); it != std::rend(kModifierKeys); ++it) {
      if (!(modifiers & it->first)) continue;
      still &= ~it->first;
      Send(now, false, it->second, still, false);
    }
  });
  if (then) steps.push_back(then);
  // If the first press opens a modal box, this call returns only when the box closes.
  Chain::Next(chain);
  QElapsedTimer waited;
  waited.start();
  while (!chain->done && waited.elapsed() < 20000) QTest::qWait(5);
}

}  // namespace qm::test
