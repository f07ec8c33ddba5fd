#pragma once

#include <QString>
#include <QtGlobal>

namespace qm {

// Marks for any candidate from the keyboard: digits type a candidate
// number, then Space steps that candidate's mark as a click would, "+" sets
// yes, "-" no and "*" blank. Esc, a number no candidate has, or three
// seconds without a key forget the number. Knows nothing of widgets: the
// window feeds it keys with the time and the number of candidates, and does
// what it answers.
class TypedNumber {
 public:
  static constexpr qint64 kTimeoutMs = 3000;

  enum class Act { None, Step, Yes, No, Blank };
  struct Answer {
    bool consumed = false;  // the key was ours; nobody else sees it
    Act act = Act::None;
    int candidate = 0;  // 1-based, with an act
  };

  // key: a Qt::Key; modifiers: Ctrl or Alt make it a shortcut, not ours.
  Answer key(int key, Qt::KeyboardModifiers modifiers, qint64 nowMs, int candidateCount);

  // The pending number, 0 when none (also once it has timed out at nowMs).
  int pending(qint64 nowMs) const;
  // What the info row shows while a number is pending ("37号"), else empty.
  QString text(qint64 nowMs) const;
  void clear();

 private:
  int number_ = 0;
  bool acted_ = false;  // the next digit starts a new number
  qint64 lastKeyMs_ = 0;
};

}  // namespace qm
