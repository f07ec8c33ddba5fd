#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace qm {

// What one piece of background work is, as the operator sees it.
struct BackgroundTask {
  QString title;  // the progress box's title: "导出"
  QString label;  // what it does: "正在导出……"
  // How far it got, with %1 done and %2 in all ("已写 %1 / %2 行"); empty:
  // in per cent.
  QString units;
  // It changes the ballots or the candidate list: while it runs, the
  // commands that change them are refused.
  bool changesElection = false;
};

// Runs long work on a worker thread (QtConcurrent with QPromise) and returns
// only when it has ended, while the event loop goes on: the chart, the info
// row and every key keep working. When the work takes longer than about half
// a second a progress box appears, with how far it got and a 取消 button
// that stops the work at its next checkpoint (TaskCheckpoint); it never
// takes the keyboard from the window.
//
// The work reads nothing of the window's: it gets what it needs (a copy of
// the database, a file name) before it starts and opens its own connection
// on the worker. One piece of work runs at a time.
class BackgroundWork {
 public:
  // True when the work ran to its end, false when it was cancelled (then
  // it undid what it had begun). What the work throws is thrown here, on
  // the window's thread.
  static bool run(QWidget* parent, const BackgroundTask& task, const std::function<void()>& work);

  // Some work is running.
  static bool busy();
  // Work that changes the ballots or the list is running.
  static bool changingElection();
  // What to tell an operator whose command has to wait.
  static QString busyText();

  static constexpr int kShowDelayMs = 500;
  // Object name of the progress box.
  static constexpr const char* kProgressBoxName = "backgroundProgress";
};

// A dialog that started background work stays open and still until the
// work has ended: its close button and Esc do nothing, and the given
// controls are disabled (so nothing in it changes what the work changes).
// The dialog keeps painting.
class HoldWhileWorking : public QObject {
 public:
  HoldWhileWorking(QWidget* dialog, const std::vector<QWidget*>& controls);
  ~HoldWhileWorking() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<QWidget> dialog_;
  std::vector<QPointer<QWidget>> disabled_;
};

}  // namespace qm
