#pragma once

#include <QHash>

class QKeyEvent;

namespace qm {

// Tells the repeats of a held key from fresh presses. Qt marks repeats
// itself only sometimes: under X11 a held key sends a release and a press
// with one timestamp, and Qt sees the pair only when both have arrived
// together. Here a press is a repeat when Qt says so, when it comes with the
// very timestamp of the key's last release, or when the key is still down
// (servers that send the presses alone). Keys are told apart by the
// physical key (the native scan code, the same for the press and the release
// whatever the modifiers): Shift+= is Key_Plus at the press but may be
// Key_Equal at the release once Shift went up first, and the next + must not
// look held. Events without a scan code (made by the program or a test) go by
// Qt's key. One tracker serves the program:
// every key event of the application should pass through it, and asking
// twice about one event gives the same answer.
class KeyRepeats {
 public:
  // The program's tracker.
  static KeyRepeats& instance();

  // For KeyPress, ShortcutOverride and KeyRelease events; true for the
  // press of a key that is being held. Releases are only noted (false).
  bool isRepeat(const QKeyEvent& e);

  // A key held this long without news counts as let go (a release lost to
  // another program's window).
  static constexpr quint64 kHeldForgottenMs = 1000;

 private:
  struct Key {
    bool down = false;
    quint64 pressTime = 0;
    quint64 releaseTime = 0;
    bool lastPressRepeat = false;
  };
  // By scan code, or by Qt's key (offset past any scan code) without one.
  QHash<qint64, Key> keys_;
};

}  // namespace qm
