#include "ui/background_work.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <exception>
#include <limits>

#include "db/background_task.h"

namespace qm {

namespace {

// The work running now; its title names it in the busy message.
const BackgroundTask* g_running = nullptr;

class PromiseControl : public TaskControl {
 public:
  explicit PromiseControl(QPromise<void>& promise) : promise_(promise) {}
  bool cancelRequested() const override { return promise_.isCanceled(); }
  void setProgress(qint64 done, qint64 total) override {
    // The box counts in int; a larger count is shown scaled.
    const int scale = total > INT_MAX / 2 ? int(total / (INT_MAX / 2) + 1) : 1;
    const int max = int(total / scale);
    if (max != max_) {
      max_ = max;
      promise_.setProgressRange(0, max);
    }
    promise_.setProgressValue(int(std::min(done, total > 0 ? total : done) / scale));
  }

 private:
  QPromise<void>& promise_;
  int max_ = -1;
};

QString ProgressText(const BackgroundTask& task, int done, int total) {
  if (total <= 0) return task.label;
  if (task.units.isEmpty())
    return task.label + QStringLiteral("\n已完成 %1%").arg(qint64(done) * 100 / total);
  // Every row is in; the file itself is being made.
  const QString saving = done >= total ? QStringLiteral("，正在保存文件……") : QString();
  return task.label + QLatin1Char('\n') + task.units.arg(done).arg(total) + saving;
}

}  // namespace

bool BackgroundWork::busy() {
  return g_running != nullptr;
}

bool BackgroundWork::changingElection() {
  return g_running && g_running->changesElection;
}

QString BackgroundWork::busyText() {
  const QString what = g_running ? g_running->title : QString();
  return QStringLiteral("“%1”正在进行，请等它完成（或在进度框中取消）后再操作。").arg(what);
}

bool BackgroundWork::run(QWidget* parent, const BackgroundTask& task,
                         const std::function<void()>& work) {
  if (g_running) throw std::logic_error("background work already running");
  g_running = &task;
  struct Release {
    ~Release() { g_running = nullptr; }
  } release;

  QEventLoop loop;
  std::exception_ptr failure;
  bool cancelled = false;
  QFuture<void> future = QtConcurrent::run([&](QPromise<void>& promise) {
    {
      PromiseControl control(promise);
      CurrentTask current(&control);
      try {
        work();
        // Stopped too late to be undone: the work is done and said so.
      } catch (const TaskCancelled&) {
        cancelled = true;
      } catch (...) {
        failure = std::current_exception();
      }
    }
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
  });

  // The box comes only for work that lasts; it never takes the keyboard
  // from the window, whose keys go on working.
  QProgressDialog box(parent);
  box.setObjectName(QString::fromLatin1(kProgressBoxName));
  box.setWindowTitle(task.title);
  box.setLabelText(task.label);
  box.setCancelButtonText(QStringLiteral("取消"));
  box.setWindowModality(Qt::NonModal);
  // A tool window over its parent: shown without taking the focus, and
  // should the operator click into it, the window's shortcut keys still
  // work.
  box.setWindowFlags((box.windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
  box.setAttribute(Qt::WA_ShowWithoutActivating);
  box.setAutoReset(false);
  box.setAutoClose(false);
  box.setRange(0, 0);
  box.setMinimumWidth(360);
  // Shown by its own timer, whatever the progress estimate says.
  box.setMinimumDuration(std::numeric_limits<int>::max());
  QTimer showTimer;
  showTimer.setSingleShot(true);
  QObject::connect(&showTimer, &QTimer::timeout, &box, [&box] {
    if (!box.wasCanceled()) box.show();
  });
  showTimer.start(kShowDelayMs);
  QFutureWatcher<void> watcher;
  QObject::connect(&watcher, &QFutureWatcherBase::progressRangeChanged, &box,
                   [&box](int min, int max) { box.setRange(min, max); });
  QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, &box, [&](int value) {
    if (box.wasCanceled()) return;
    box.setValue(value);
    box.setLabelText(ProgressText(task, value, box.maximum()));
  });
  QObject::connect(&box, &QProgressDialog::canceled, &box, [&] {
    future.cancel();
    box.setLabelText(QStringLiteral("正在取消……"));
  });
  watcher.setFuture(future);

  loop.exec();
  future.waitForFinished();
  box.hide();
  if (failure) std::rethrow_exception(failure);
  return !cancelled;
}

HoldWhileWorking::HoldWhileWorking(QWidget* dialog, const std::vector<QWidget*>& controls)
    : dialog_(dialog) {
  dialog->installEventFilter(this);
  for (QWidget* c : controls) {
    if (c && c->isEnabled()) {
      c->setEnabled(false);
      disabled_.emplace_back(c);
    }
  }
}

HoldWhileWorking::~HoldWhileWorking() {
  if (dialog_) dialog_->removeEventFilter(this);
  for (const QPointer<QWidget>& c : disabled_) {
    if (c) c->setEnabled(true);
  }
}

bool HoldWhileWorking::eventFilter(QObject* watched, QEvent* e) {
  if (watched == dialog_) {
    if (e->type() == QEvent::Close) {
      e->ignore();
      return true;
    }
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
      return true;
  }
  return false;
}

}  // namespace qm
