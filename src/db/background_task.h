#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>
#include <functional>

#include "db/database.h"

struct sqlite3;

namespace qm {

// The worker's side of long work (exports, documents, checks, imports,
// merges) run off the window's thread: how far it got, and whether the
// operator asked it to stop. The long loops call TaskCheckpoint; on a thread
// that runs no task it does nothing, so the same code runs unchanged on the
// window's thread and in tests.

// Thrown at a checkpoint once the task was asked to stop. Whatever the work
// had begun is undone on the way out (a transaction rolls back, a file
// written beside its target is removed).
class TaskCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

class TaskControl {
 public:
  virtual ~TaskControl() = default;
  virtual bool cancelRequested() const = 0;
  // done of total units (rows, ballots, lines); total 0 when unknown.
  virtual void setProgress(qint64 done, qint64 total) = 0;
};

// Makes control the task of the calling thread while it lives.
class CurrentTask {
 public:
  explicit CurrentTask(TaskControl* control);
  ~CurrentTask();
  CurrentTask(const CurrentTask&) = delete;
  CurrentTask& operator=(const CurrentTask&) = delete;

 private:
  TaskControl* previous_;
};

// Reports progress and throws TaskCancelled when the calling thread's task
// was asked to stop.
void TaskCheckpoint(qint64 done, qint64 total);
// The calling thread runs a task (its progress is shown somewhere).
bool TaskRunning();
// Throws TaskCancelled when asked to stop; reports nothing.
void ThrowIfTaskCancelled();
// A checkpoint inside work whose share of the whole is not known (a count
// inside a merge): done units of it so far; reports no progress.
void TaskPulse(qint64 done);

// For tests: called at every checkpoint (and pulse, with total 0) of a task, on the task's thread,
// before the cancel check; a test blocks the worker at a known row with it.
// An empty function removes the hook.
using TaskCheckpointHook = std::function<void(qint64 done, qint64 total)>;
void SetTaskCheckpointHook(TaskCheckpointHook hook);

// A complete copy of an election database in memory, taken on the thread
// that owns the connection in one read of the whole file: one consistent
// state, however long the work that reads it takes afterwards. The copy
// costs a few milliseconds; the work on it then never holds a lock on the
// file, so ballots are confirmed while an export of them is written.
class DatabaseImage {
 public:
  DatabaseImage() = default;
  ~DatabaseImage();
  DatabaseImage(const DatabaseImage&) = delete;
  DatabaseImage& operator=(const DatabaseImage&) = delete;
  DatabaseImage(DatabaseImage&& other) noexcept;
  DatabaseImage& operator=(DatabaseImage&& other) noexcept;

  // Throws DbError.
  static DatabaseImage of(Database& db);
  // Opens the copy on the calling thread, on a connection of its own
  // (unique name, closed and removed with the Database). Consumes the image.
  Database open();
  qint64 size() const { return size_; }

 private:
  unsigned char* data_ = nullptr;
  qint64 size_ = 0;
};

}  // namespace qm
