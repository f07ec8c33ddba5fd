#include "ui/key_repeats.h"

#include <QKeyEvent>

namespace qm {

KeyRepeats& KeyRepeats::instance() {
  static KeyRepeats repeats;
  return repeats;
}

bool KeyRepeats::isRepeat(const QKeyEvent& e) {
  const quint32 scanCode = e.nativeScanCode();
  const qint64 code = scanCode != 0 ? qint64(scanCode) : (qint64(1) << 32) + e.key();
  Key& k = keys_[code];
  // Events made by the program itself (and by tests) carry no time: only
  // Qt's own mark tells.
  const quint64 t = e.timestamp();
  if (e.type() == QEvent::KeyRelease) {
    k.down = false;
    k.releaseTime = t;
    return false;
  }
  if (e.type() != QEvent::KeyPress && e.type() != QEvent::ShortcutOverride) return false;
  // The shortcut check and the key press of one press share a time.
  if (t != 0 && k.down && t == k.pressTime) return k.lastPressRepeat || e.isAutoRepeat();
  const bool repeat =
      e.isAutoRepeat() ||
      (t != 0 && ((k.releaseTime == t) || (k.down && t - k.pressTime < kHeldForgottenMs)));
  k.down = true;
  k.pressTime = t;
  k.lastPressRepeat = repeat;
  return repeat;
}

}  // namespace qm
