#pragma once

// Shared bits of the fuzz harnesses: one application object, one scratch
// folder, and a check that stops the run with a message libFuzzer records.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qm::fuzz {

// Qt wants its application object before fonts or database connections;
// the offscreen platform needs no display.
inline void InitApplication(bool gui) {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "qm-fuzz";
  static char* argv[] = {name, nullptr};
  if (gui) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
  } else {
    static QCoreApplication app(argc, argv);
  }
}

// A folder that lives as long as the process; libFuzzer ends it with exit().
// In memory where possible: the settings store syncs every write to disk.
inline const QString& ScratchDir() {
  static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                               ? QStringLiteral("/dev/shm/qm-fuzz-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/qm-fuzz-XXXXXX"));
  if (!dir.isValid()) {
    std::fprintf(stderr, "cannot create a scratch folder\n");
    std::abort();
  }
  static const QString path = dir.path();
  return path;
}

inline QString ScratchFile(const QString& name) {
  return ScratchDir() + QLatin1Char('/') + name;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::abort();
  }
}

inline QByteArray ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

}  // namespace qm::fuzz

#define QM_FUZZ_CHECK(cond) ((cond) ? void(0) : ::qm::fuzz::Fail(#cond, __FILE__, __LINE__))
