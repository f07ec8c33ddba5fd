// The election file around faults: a crash in the middle of a write, a disk
// that fails under a transaction, and a second copy of the program.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/file.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include "candidates/candidate_list.h"
#include "db/database.h"
#include "db/fault_vfs.h"
#include "db/instance_lock.h"
#include "db/schema.h"
#include "support/test_util.h"

using namespace qm;
using qm::test::ProgramFolder;
using qm::test::ReadAll;
using qm::test::WriteAll;

namespace {

qint64 Count(const QString& dbPath, const QString& table) {
  Database db = Database::open(dbPath, Database::Mode::ReadOnly);
  return db.scalarInt(QStringLiteral("select count(*) from ") + table);
}

}  // namespace

// What a power cut in the middle of a long batch leaves: the file with some
// of the uncommitted pages in it and the journal beside it. The start-up
// check rolls it back itself, and exactly the committed ballots are there.
TEST(HotJournal, IsRolledBackAtStartAndKeepsTheCommittedBallots) {
  ProgramFolder pf;
  pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  Database db = pf.open();
  db.exec(
      QStringLiteral("create table detail (id integer primary key, \"票类型\" char(6), pad text)"));
  for (int i = 0; i < 5; ++i)
    db.exec(QStringLiteral("insert into detail(\"票类型\") values('有效票')"));
  db.exec(QStringLiteral("PRAGMA cache_size=10"));
  db.begin();
  for (int i = 0; i < 3000; ++i) {
    db.exec(QStringLiteral("insert into detail(\"票类型\",pad) values('有效票',?)"),
            {QString(300, QLatin1Char('x'))});
  }
  QTemporaryDir crashed;
  const QString copy = crashed.filePath(QStringLiteral("qm.mdb"));
  ASSERT_TRUE(QFile::copy(pf.dbPath(), copy));
  ASSERT_TRUE(
      QFile::copy(pf.dbPath() + QStringLiteral("-journal"), copy + QStringLiteral("-journal")));
  db.rollback();
  ASSERT_GT(QFileInfo(copy + QStringLiteral("-journal")).size(), 0);

  EXPECT_EQ(CheckElectionFile(copy), QString());
  EXPECT_EQ(Count(copy, QStringLiteral("detail")), 5);
  EXPECT_EQ(Count(copy, QStringLiteral("abc")), 2);
  Database again = Database::open(copy);
  EXPECT_EQ(again.scalarText(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// A journal beside a file that is not ours changes nothing: it is refused
// before anything opens it for writing.
TEST(HotJournal, FileNotOursIsStillRefusedAndLeftAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("qm.mdb"));
  const QByteArray text(200, 'a');
  WriteAll(path, text);
  WriteAll(path + QStringLiteral("-journal"), QByteArray(600, 'j'));
  EXPECT_TRUE(CheckElectionFile(path).contains(QStringLiteral("不是本程序的数据库文件")));
  EXPECT_EQ(ReadAll(path), text);
  EXPECT_EQ(ReadAll(path + QStringLiteral("-journal")), QByteArray(600, 'j'));
}

// Engine errors reach the operator with a Chinese explanation in front and
// the engine's own words after it; other messages stay as they are.
TEST(DbErrorText, FaultsAreExplainedInChineseFirst) {
  const struct {
    int code;
    const char* engine;
    const char* chinese;
  } cases[] = {
      {SQLITE_FULL, "database or disk is full", "磁盘已满"},
      {SQLITE_READONLY, "attempt to write a readonly database", "数据库文件只读"},
      {SQLITE_CORRUPT, "database disk image is malformed", "数据库文件已损坏"},
      {SQLITE_NOTADB, "file is not a database", "数据库文件已损坏"},
      {SQLITE_IOERR_WRITE, "disk I/O error", "磁盘读写错误"},
      {SQLITE_BUSY, "database is locked", "数据库文件正被其他程序使用"},
  };
  for (const auto& c : cases) {
    const QString engine = QString::fromLatin1(c.engine);
    for (int code : {c.code, -1}) {  // by result code, and by the engine's words alone
      const QString text = ExplainDbError(code, engine);
      EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.chinese))) << text.toStdString();
      EXPECT_TRUE(text.endsWith(engine)) << text.toStdString();
    }
    // Explained once, however often it is wrapped again.
    const DbError once{engine};
    EXPECT_EQ(DbError(once.message()).message(), once.message());
  }
  EXPECT_EQ(DbError(QStringLiteral("no such table: detail")).message(),
            QStringLiteral("no such table: detail"));
}

TEST(DbErrorText, AFullDiskUnderAStatementSaysSo) {
  ProgramFolder pf;
  Database db = Database::open(pf.dbPath(), Database::Mode::ReadWrite,
                               QString::fromLatin1(RegisterFaultVfs()));
  SetWriteFault(WriteFault::DiskFull);
  try {
    db.exec(QStringLiteral("insert into abc(id,xm) values(1,'甲')"));
    ADD_FAILURE() << "stored on a full disk";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("磁盘已满"))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(QStringLiteral("database or disk is full")));
  }
  SetWriteFault(WriteFault::None);
}

// The disk fails once in the middle of a long import and the engine rolls
// the whole transaction back by itself: the lines before the failing one
// are stored all the same, in order, and the import reports the line.
TEST(ImportAfterEngineRollback, KeepsTheLinesBeforeTheFailingOne) {
  ProgramFolder pf;
  Database db = Database::open(pf.dbPath(), Database::Mode::ReadWrite,
                               QString::fromLatin1(RegisterFaultVfs()));
  db.exec(QStringLiteral("PRAGMA cache_size=10"));
  QByteArray text;
  for (int i = 1; i <= 3000; ++i)
    text += "name" + QByteArray::number(i) + QByteArray(200, 'x') + "\r\n";
  SetWriteFault(WriteFault::IoError, 1, 40);
  const ImportResult r = ImportCandidateLines(db, text);
  SetWriteFault(WriteFault::None);
  ASSERT_GT(r.failedLine, 1);
  EXPECT_EQ(r.inserted, r.failedLine - 1);
  EXPECT_FALSE(db.inTransaction());
  EXPECT_EQ(db.scalarInt(QStringLiteral("select count(*) from abc")), r.inserted);
  EXPECT_EQ(db.scalarText(QStringLiteral("select xm from abc where id=?"), {r.inserted}),
            QStringLiteral("name%1").arg(r.inserted) + QString(200, QLatin1Char('x')));
  EXPECT_EQ(db.scalarText(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// One copy per program folder: a second lock attempt is refused with the
// Chinese reason while the first is held, and succeeds once it is given up.
TEST(InstanceLock, SecondCopyIsRefusedWhileTheFirstHoldsTheFolder) {
  ProgramFolder pf;
  auto first = std::make_unique<InstanceLock>();
  QString why;
  ASSERT_TRUE(first->acquire(pf.path(), &why)) << why.toStdString();
  InstanceLock second;
  EXPECT_FALSE(second.acquire(pf.path(), &why));
  EXPECT_TRUE(why.contains(QStringLiteral("已经在这个文件夹中运行"))) << why.toStdString();
  ProgramFolder other;
  EXPECT_TRUE(InstanceLock().acquire(other.path(), &why));  // another folder is free
  first.reset();
  EXPECT_TRUE(second.acquire(pf.path(), &why));
}

// What a copy killed, or a power cut, between creating its lock file and
// writing its process id into it leaves: an empty lock that names nobody.
// It blocks the next start only while someone holds its flock, as a copy
// does from the moment after it creates the file.
TEST(InstanceLock, AnEmptyLockLeftBehindIsTakenOverUnlessSomeoneHoldsIt) {
  struct Case {
    const char* what;
    qint64 ageSeconds;
    bool heldByAnother;
    bool taken;
  };
  const Case cases[] = {
      {"left long ago", 3600, false, true},
      {"left a moment ago", 0, false, true},
      {"held by a copy starting now", 0, true, false},
      {"held by a copy for an hour", 3600, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder pf;
    const QString lockPath = pf.path() + QString::fromLatin1(kLockFileName);
    QFile empty(lockPath);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(empty.open(QIODevice::ReadWrite));
    ASSERT_TRUE(empty.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds),
                                  QFileDevice::FileModificationTime));
    if (c.heldByAnother) {
      ASSERT_EQ(::flock(empty.handle(), LOCK_EX | LOCK_NB), 0);
    }
    InstanceLock lock;
    QString why;
    EXPECT_EQ(lock.acquire(pf.path(), &why), c.taken) << why.toStdString();
    if (!c.taken) {
      EXPECT_TRUE(why.contains(QStringLiteral("已经在这个文件夹中运行"))) << why.toStdString();
      EXPECT_TRUE(QFileInfo::exists(lockPath));  // the holder's file is not removed
    }
  }
}

// Two processes: the running program (named to its folder by QM_PROGRAM_DIR)
// holds the folder; killed with -9 it leaves a stale lock that the next
// start takes over.
TEST(InstanceLock, RunningProgramHoldsTheFolderAndAKillDoesNotBlockTheNextStart) {
  const QString program = qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/qiming-vote");
  if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << "program not built";
  ProgramFolder pf;
  pf.addCandidates({QStringLiteral("甲")});
  QProcess running;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QM_PROGRAM_DIR"), pf.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  running.setProcessEnvironment(env);
  running.start(program, {});
  ASSERT_TRUE(running.waitForStarted());
  const QString lockPath = pf.path() + QString::fromLatin1(kLockFileName);
  QElapsedTimer t;
  t.start();
  while (!QFileInfo::exists(lockPath) && t.elapsed() < 20000) QThread::msleep(50);
  ASSERT_TRUE(QFileInfo::exists(lockPath));
  InstanceLock second;
  QString why;
  EXPECT_FALSE(second.acquire(pf.path(), &why));
  EXPECT_EQ(running.state(), QProcess::Running);

  running.kill();  // SIGKILL: no clean-up runs
  running.waitForFinished();
  ASSERT_TRUE(QFileInfo::exists(lockPath));
  EXPECT_TRUE(second.acquire(pf.path(), &why)) << why.toStdString();
}
