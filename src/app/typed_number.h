#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace qm {

// Marks for any candidate from the keyboard: digits type a candidate
// number (the 序号 the lists and the table view show, whatever gaps the
// numbering has), then Space steps that candidate's mark as a click would,
// "+" sets yes, "-" no and "*" blank. Esc, a number that neither is nor
// begins any candidate's, or three seconds without a key forget the number;
// a number two candidates share marks neither. Knows nothing of widgets: the
// window feeds it keys with the time and the candidates' numbers in list
// order, and does what it answers.
class TypedNumber {
 public:
  static constexpr qint64 kTimeoutMs = 3000;

  enum class Act { None, Step, Yes, No, Blank };
  struct Answer {
    bool consumed = false;  // the key was ours; nobody else sees it
    Act act = Act::None;
    int index = -1;  // the candidate's place in the list, with an act
  };

  // key: a Qt::Key; modifiers: Ctrl or Alt make it a shortcut, not ours;
  // numbers: the candidates' numbers (abc.id) in list order.
  Answer key(int key, Qt::KeyboardModifiers modifiers, qint64 nowMs,
             const std::vector<int>& numbers);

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
