// Another station's database file of arbitrary bytes, optionally with a
// rollback journal beside it: reading its ballot columns, comparing them
// and taking the read snapshot must fail cleanly or succeed, and must leave
// both files exactly as they were.
#include <QDir>

#include "db/database.h"
#include "fuzz_support.h"
#include "merge/merge.h"

namespace {

const QStringList& Expected() {
  static const QStringList columns{QStringLiteral("id"), QStringLiteral("票类型"),
                                   QStringLiteral("张三"), QStringLiteral("李四")};
  return columns;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qm::fuzz::InitApplication(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Byte 0 bit 0: a journal follows; bytes 1-2 then give the database's length.
  if (size < 3) return 0;
  QByteArray file(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
  QByteArray journal;
  if (data[0] & 1) {
    const qsizetype split = qMin<qsizetype>(file.size(), data[1] << 8 | data[2]);
    journal = file.mid(split);
    file.truncate(split);
  }

  QDir dir(qm::fuzz::ScratchDir());
  for (const QString& f : dir.entryList(QDir::Files)) dir.remove(f);
  const QString path = dir.filePath(QStringLiteral("other.mdb"));
  const QString journalPath = path + QStringLiteral("-journal");
  qm::fuzz::WriteFile(path, file);
  if (!journal.isEmpty()) qm::fuzz::WriteFile(journalPath, journal);

  QString problem;
  const qm::DetailColumnsCheck check = qm::CompareDetailColumns(path, Expected(), &problem);
  QStringList columns;
  bool readable = true;
  try {
    columns = qm::ReadDetailColumns(path);
  } catch (const qm::DbError& e) {
    QM_FUZZ_CHECK(!e.message().isEmpty());
    readable = false;
  }
  QM_FUZZ_CHECK(readable == (check != qm::DetailColumnsCheck::Unreadable));
  QM_FUZZ_CHECK(readable || !problem.isEmpty());
  if (readable) {
    QM_FUZZ_CHECK(check == (columns == Expected() ? qm::DetailColumnsCheck::Same
                                                  : qm::DetailColumnsCheck::Different));
  }
  try {
    QStringList ballotColumns = columns;
    ballotColumns.removeAll(QStringLiteral("id"));
    qm::OtherStation other(path);
    const int ballots = other.ballotCount();
    QM_FUZZ_CHECK(ballots >= 0 && other.ballotCount() == ballots);
    if (!ballotColumns.isEmpty()) {
      // Reading every ballot of a damaged file fails with a database error or
      // not at all; a second read gives the same rows.
      const size_t read = other.ballots(ballotColumns).size();
      QM_FUZZ_CHECK(other.ballots(ballotColumns).size() == read);
    }
  } catch (const qm::DbError& e) {
    QM_FUZZ_CHECK(!e.message().isEmpty());
  }

  // Read-only means read-only: same bytes, no journal made or consumed.
  QM_FUZZ_CHECK(qm::fuzz::ReadFile(path) == file);
  if (journal.isEmpty()) {
    QM_FUZZ_CHECK(dir.entryList(QDir::Files) == QStringList{QStringLiteral("other.mdb")});
  } else {
    QM_FUZZ_CHECK(qm::fuzz::ReadFile(journalPath) == journal);
  }
  return 0;
}
