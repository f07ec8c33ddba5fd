/*
 * Checks the election database from its small text helpers up to the detail table that has one
 * column per candidate. The database tests work in a fresh ProgramFolder, and Election takes over
 * the connection that pf.open() gives. Candidates are rows of abc, and createDetailTable turns the
 * rows present at that moment into columns, so they have to be added or renumbered before it is
 * called. Ballots stored in those columns reach the candidates' totals only through
 * recountCandidates.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "candidates/candidate_list.h"
#include "db/database.h"
#include "db/paths.h"
#include "db/schema.h"
#include "support/test_util.h"
#include "tally/election.h"

using namespace qm;
using qm::test::ProgramFolder;

TEST(SharedHelpers, SmallOperations) {
  // Empty text passes because no character in it breaks the rule, so a caller that needs a number
  // has to test for emptiness itself.
  EXPECT_TRUE(IsAllDigits(QString()));
  EXPECT_TRUE(IsAllDigits(QStringLiteral("0123")));
  EXPECT_FALSE(IsAllDigits(QStringLiteral("12a4")));
  EXPECT_FALSE(IsAllDigits(QStringLiteral("１")));  // full-width digit is not 0-9
  // Only a bare file name gets the folder in front, with a single slash whether or not the folder
  // ends in one. The names that already hold a separator, even the relative sub/bg.jpg, come back
  // unchanged.
  struct {
    const char* name;
    const char* dir;
    const char* expected;
  } joins[] = {
      {"bg.jpg", "/opt/qm/", "/opt/qm/bg.jpg"},
      {"bg.jpg", "/opt/qm", "/opt/qm/bg.jpg"},
      {"/pic/bg.jpg", "/opt/qm/", "/pic/bg.jpg"},
      {"D:\\pic\\bg.jpg", "/opt/qm/", "D:\\pic\\bg.jpg"},
      {"sub/bg.jpg", "/opt/qm/", "sub/bg.jpg"},
  };
  for (const auto& j : joins) {
    EXPECT_EQ(JoinPath(QString::fromUtf8(j.name), QString::fromUtf8(j.dir)),
              QString::fromUtf8(j.expected))
        << j.name;
  }
}

TEST(Database, EmptyDatabaseHasTheCandidateTableWithItsDefaults) {
  ProgramFolder pf;
  EXPECT_FALSE(CreateEmptyElectionDatabase(pf.dbPath()));  // never replaces a file
  Database db = pf.open();
  EXPECT_EQ(db.tables(), QStringList{QStringLiteral("abc")});
  EXPECT_EQ(db.columns(QStringLiteral("abc")), (QStringList{"id", "xm", "zc", "bzc", "qq", "nxr"}));
  EXPECT_TRUE(db.tableExists(QStringLiteral("abc")));
  EXPECT_FALSE(db.tableExists(QStringLiteral("ABC")));  // exact, case-sensitive
  // Only id and xm are given, so the four columns read next hold what the table definition
  // supplies.
  db.exec(QStringLiteral("insert into abc(id,xm) values(1,'甲')"));
  QSqlQuery q = db.query(QStringLiteral("select zc,bzc,qq,nxr from abc"));
  ASSERT_TRUE(q.next());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(q.value(i).toInt(), 0);
  // SQLite removes its rollback journal at each commit in this mode. The synchronous level belongs
  // to the connection and is not kept in the file, so it has to be set on every open.
  EXPECT_EQ(db.scalarText(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
  EXPECT_EQ(db.scalarInt(QStringLiteral("PRAGMA synchronous")), 2);  // FULL
  // An aggregate over no rows reads as empty text or 0.
  EXPECT_EQ(db.scalarText(QStringLiteral("select max(id) from abc where id>5")), QString());
  EXPECT_EQ(db.scalarInt(QStringLiteral("select max(id) from abc where id>5")), 0);
}

TEST(Database, RefusesFilesThatAreNotElectionDatabases) {
  ProgramFolder pf;
  const QString dir = pf.path();
  // The explicit length 20 counts 4 leading bytes, 15 letters and spaces and the final NUL.
  // Without it QByteArray would stop at the first NUL and the case would be an empty file.
  struct {
    const char* file;
    QByteArray bytes;
    const char* mustContain;
  } cases[] = {
      {"jet.mdb", QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(200, '\0'),
       "旧格式"},
      {"text.mdb", QByteArray("hello, this is not a database\n").repeated(10),
       "不是本程序的数据库文件"},
      {"empty.mdb", QByteArray(), "不是本程序的数据库文件"},
  };
  for (const auto& c : cases) {
    const QString path = dir + QString::fromUtf8(c.file);
    qm::test::WriteAll(path, c.bytes);
    const QString msg = CheckElectionFile(path);
    EXPECT_TRUE(msg.contains(QString::fromUtf8(c.mustContain)))
        << c.file << " " << msg.toStdString();
    EXPECT_TRUE(msg.contains(path)) << c.file;
    // SQLite takes a zero-length file for a valid empty database, so merely opening one proves
    // nothing, and a first write would fill it. Comparing the bytes shows that the check only
    // reads.
    EXPECT_EQ(qm::test::ReadAll(path), c.bytes) << "file was written to: " << c.file;
  }
  EXPECT_TRUE(
      CheckElectionFile(dir + QStringLiteral("missing.mdb")).contains(QStringLiteral("找不到")));
  // An SQLite file without the candidate table.
  const QString noAbc = dir + QStringLiteral("noabc.mdb");
  { Database::create(noAbc).exec(QStringLiteral("create table x(a)")); }
  // A well-formed SQLite file is still refused when the candidate table is lacking, and the
  // message names that table. Empty text means the file is accepted.
  EXPECT_TRUE(CheckElectionFile(noAbc).contains(QStringLiteral("abc")));
  EXPECT_TRUE(CheckElectionFile(pf.dbPath()).isEmpty());
}

TEST(DetailTable, ColumnsFollowTheCandidatesInNumberOrder) {
  ProgramFolder pf;
  Election e(pf.open());
  ASSERT_TRUE(e.createDetailTable());
  EXPECT_EQ(e.detailColumnsText(), QStringLiteral("票类型"));  // no candidates
  pf.addCandidates({QStringLiteral("张三"), QStringLiteral("李四")});
  // Moves 张三 behind 李四, so that number order and insertion order differ and a list in insertion
  // order would fail below.
  e.db().exec(QStringLiteral("update abc set id=3 where xm='张三'"));  // 李四 2, 张三 3
  ASSERT_TRUE(e.createDetailTable());
  EXPECT_EQ(e.detailColumnsText(), QStringLiteral("票类型,李四,张三"));
  // Adds a column to the existing table without a row in abc. The list Election keeps and the real
  // table must both end with it, or marks and columns would no longer line up.
  e.addDetailColumn(QStringLiteral("王五"));
  EXPECT_EQ(e.detailColumns().last(), QStringLiteral("王五"));
  EXPECT_EQ(e.db().columns(QStringLiteral("detail")).last(), QStringLiteral("王五"));
}

// Names that try to break out of an identifier either work as columns or
// make the table creation fail with its message; no statement does
// anything else.
TEST(DetailTable, HostileNamesNeverChangeWhatAStatementDoes) {
  const QString hostile[] = {
      QStringLiteral("a\"b"),          QStringLiteral("x\"); drop table abc; --"),
      QStringLiteral("[bracket]"),     QStringLiteral("semi;colon"),
      QStringLiteral("-- comment"),    QStringLiteral("select"),
      QStringLiteral("'quoted'"),      QStringLiteral("名字(括号)"),
      QString(3000, QLatin1Char('n')),
  };
  for (const QString& name : hostile) {
    ProgramFolder pf;
    pf.addCandidates({name, QStringLiteral("正常")});
    Election e(pf.open());
    QString error;
    const bool ok = e.createDetailTable(&error);
    if (ok) {
      // Index 0 is 票类型, so the first candidate stands at 1. The name must come back unaltered,
      // without any quoting added for SQL.
      EXPECT_EQ(e.detailColumns().value(1), name);
      // Marks follow candidate order: yes for the hostile name, no for 正常. The recount has to find
      // both columns by name again, giving yes 1 for the first and no 1 for the second.
      e.storeBallots(BallotType::Valid, {MarkYes, MarkNo}, 1);
      e.recountCandidates();
      const auto list = e.candidates();
      ASSERT_EQ(list.size(), 2u);
      EXPECT_EQ(list[0].yes, 1) << name.left(40).toStdString();
      EXPECT_EQ(list[1].no, 1);
    } else {
      EXPECT_EQ(error, kCreateDetailFailed);
    }
    // Checked on both paths, since a failed creation must leave the candidates alone just as a
    // successful one does.
    EXPECT_EQ(e.db().tables().contains(QStringLiteral("abc")), true) << name.left(40).toStdString();
    EXPECT_EQ(e.candidates().size(), 2u);
  }
}

TEST(DetailTable, DuplicateNamesFailWithTheMessageAndLeaveNoTable) {
  ProgramFolder pf;
  // SQLite ignores ASCII case in column names, so these two can be separate rows of abc but not
  // separate columns of detail.
  pf.addCandidates({QStringLiteral("Wang"), QStringLiteral("wang")});  // same column to the engine
  Election e(pf.open());
  QString error;
  EXPECT_FALSE(e.createDetailTable(&error));
  EXPECT_EQ(error, kCreateDetailFailed);
  EXPECT_FALSE(e.tableExists(QStringLiteral("detail")));
}
