/*
 * Sets up a temporary program folder with its election database and reads and writes whole files
 * for the tests.
 */
#include "support/test_util.h"

#include <gtest/gtest.h>

#include <QFile>

#include "db/schema.h"

namespace qm::test {

ProgramFolder::ProgramFolder() {
  EXPECT_TRUE(dir.isValid());
  EXPECT_TRUE(CreateEmptyElectionDatabase(dbPath()));
}

void ProgramFolder::addCandidates(const QStringList& names, bool writeIn) {
  Database db = open();
  // Numbering goes on from the highest id, so with 1 to 3 present the next name gets 4.
  int next = int(db.scalarInt(QStringLiteral("select max(id) from abc"))) + 1;
  db.begin();  // one durable commit, not one per name
  for (const QString& n : names) {
    db.exec(QStringLiteral("insert into abc(id,xm,nxr) values(?,?,?)"), {next++, n, writeIn});
  }
  db.commit();
}

Database ProgramFolder::open() const {
  return Database::open(dbPath());
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, just like an empty one.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // A failure here leaves only this function; the caller runs on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

}  // namespace qm::test
