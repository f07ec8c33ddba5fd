/*
 * Ties long work to a task through a pointer kept per thread, and copies a database into memory so
 * that such work can read it apart from the original connection. CurrentTask installs the task,
 * the loops call the checkpoints, and a requested stop leaves them as a TaskCancelled exception.
 * An image is taken with of() and handed over by open(), after which it is empty.
 */
#include "db/background_task.h"

#include <sqlite3.h>

#include <QMutex>
#include <utility>

namespace qm {

namespace {

// Not owned: the control has to outlive the CurrentTask that installed it.
thread_local TaskControl* t_current = nullptr;

QMutex g_hookMutex;
TaskCheckpointHook g_hook;

}  // namespace

CurrentTask::CurrentTask(TaskControl* control) : previous_(t_current) {
  t_current = control;
}

CurrentTask::~CurrentTask() {
  // Restoring the earlier value lets tasks nest, provided they end in reverse order on the same
  // thread.
  t_current = previous_;
}

bool TaskRunning() {
  return t_current != nullptr;
}

void ThrowIfTaskCancelled() {
  if (t_current && t_current->cancelRequested()) throw TaskCancelled();
}

void TaskCheckpoint(qint64 done, qint64 total) {
  TaskControl* c = t_current;
  if (!c) return;
  c->setProgress(done, total);
  // Copied under the lock but called outside it, so a hook that blocks does not hold up
  // SetTaskCheckpointHook.
  TaskCheckpointHook hook;
  {
    QMutexLocker lock(&g_hookMutex);
    hook = g_hook;
  }
  if (hook) hook(done, total);
  if (c->cancelRequested()) throw TaskCancelled();
}

void TaskPulse(qint64 done) {
  TaskControl* c = t_current;
  if (!c) return;
  TaskCheckpointHook hook;
  {
    QMutexLocker lock(&g_hookMutex);
    hook = g_hook;
  }
  if (hook) hook(done, 0);
  if (c->cancelRequested()) throw TaskCancelled();
}

void SetTaskCheckpointHook(TaskCheckpointHook hook) {
  QMutexLocker lock(&g_hookMutex);
  g_hook = std::move(hook);
}

DatabaseImage::~DatabaseImage() {
  sqlite3_free(data_);
}

DatabaseImage::DatabaseImage(DatabaseImage&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

DatabaseImage& DatabaseImage::operator=(DatabaseImage&& other) noexcept {
  if (this != &other) {
    sqlite3_free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

DatabaseImage DatabaseImage::of(Database& db) {
  sqlite3* h = db.rawHandle();
  if (!h) throw DbError(QStringLiteral("数据库连接不可用"));
  DatabaseImage image;
  sqlite3_int64 size = 0;
  // One read transaction over the whole file.
  image.data_ = sqlite3_serialize(h, "main", &size, 0);
  if (!image.data_) {
    // A null result without an error code means that the buffer could not be allocated.
    throw DbError(sqlite3_errcode(h) == SQLITE_OK ? QStringLiteral("内存不足。")
                                                  : QString::fromUtf8(sqlite3_errmsg(h)));
  }
  image.size_ = size;
  return image;
}

Database DatabaseImage::open() {
  Database db = Database::create(QStringLiteral(":memory:"));
  sqlite3* h = db.rawHandle();
  if (!h) throw DbError(QStringLiteral("数据库连接不可用"));
  // Gives up ownership before the call; otherwise the destructor would free the same buffer again.
  unsigned char* data = std::exchange(data_, nullptr);
  const qint64 size = std::exchange(size_, 0);
  // The engine takes the buffer over, also when it fails.
  const int rc = sqlite3_deserialize(
      h, "main", data, size, size, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc != SQLITE_OK) throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
  return db;
}

}  // namespace qm
