#pragma once

#include <Qt>
#include <functional>

class QWidget;

namespace qm::test {

// Where the keyboard sends a key now: into the open modal box if there is
// one, else to the focused widget of the active window.
QWidget* KeyboardTarget();

// A key held down: the press, then `repeats` auto-repeated release/press
// pairs as X11 sends them, each where the keyboard sends it at that moment,
// then the release; modifiers go down before and up after. `then` runs
// after the release. A press may open a box: the rest of the keys arrive
// while it waits, as they would from the keyboard. Returns when all were
// sent and the first press has been handled.
void HoldKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, int repeats,
             const std::function<void()>& then = {});

// Only the auto-repeated release/press pairs of a key that went down
// before (in another window, say), sent where the keyboard sends them.
void RepeatKey(int key, Qt::KeyboardModifiers modifiers, int repeats);

// One press and release.
inline void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const std::function<void()>& then = {}) {
  HoldKey(target, key, modifiers, 0, then);
}

}  // namespace qm::test
