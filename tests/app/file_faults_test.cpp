// The program around files it cannot write: a full disk under 设置 → 确定
// and at closing, and read-only files at the start.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <cerrno>

#include "app/operator_console.h"
#include "db/file_write.h"
#include "dialogs/settings_dialog.h"
#include "support/counting_window.h"
#include "tally/election.h"

using namespace qm;
using namespace qm::test;

namespace {

struct FullDisk {
  FullDisk() {
    SetFileWriteHook(
        [](WriteStep s, const QString&) { return s == WriteStep::Flush ? ENOSPC : 0; });
  }
  ~FullDisk() { SetFileWriteHook({}); }
};

}  // namespace

// The disk fills up: 设置 → 确定 before a run and closing during a resumed
// run each say so in Chinese, qm.ini keeps every byte, and the next start resumes the run with
// the seat count it had.
TEST(FileFaults, FullDiskKeepsTheSettingsFileAndTheRunResumes) {
  CountingWindow cw;
  const ProgramFolder& pf = cw.pf;
  ScriptedPrompter& p = cw.prompter;
  cw.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
  cw.writeIni("[SYSTEM]\r\nBDY=2\r\nTitle=第十届代表大会\r\n");
  {
    OperatorConsole& w = cw.open();
    const QByteArray settingsBefore = ReadAll(pf.iniPath());
    {
      FullDisk disk;
      // A changed title: 确定 has something to write.
      p.dialogs.push_back([](QDialog& d) {
        dynamic_cast<SettingsDialog&>(d).titleEdit->setText(QStringLiteral("第十一届代表大会"));
        return int(QDialog::Accepted);
      });
      Action(w, "settingsAction")->trigger();
    }
    ASSERT_EQ(p.errors().size(), 1) << p.all().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(p.errors().front().contains(QStringLiteral("磁盘已满")));
    EXPECT_EQ(ReadAll(pf.iniPath()), settingsBefore);
    p.clear();
    Action(w, "startRunAction")->trigger();
    Timer(w, "buttonRebuildTimer")->stop();
  }
  cw.w.reset();  // not closed: the run stays open, as after a crash
  QByteArray before = ReadAll(pf.iniPath());
  ASSERT_TRUE(before.contains("zcjs=0"));
  {
    OperatorConsole& w = cw.restart();  // resumes the run
    p.clear();
    FullDisk disk;
    p.answers.push_back(Prompter::Answer::Yes);
    EXPECT_TRUE(w.close());
    ASSERT_EQ(p.errors().size(), 1) << p.all().join(QLatin1Char('|')).toStdString();
    for (const QString& e : p.errors()) {
      EXPECT_TRUE(e.contains(QStringLiteral("磁盘已满"))) << e.toStdString();
    }
    EXPECT_EQ(ReadAll(pf.iniPath()), before);
  }
  cw.w.reset();
  p.clear();
  OperatorConsole& w = cw.startHidden();
  EXPECT_TRUE(w.session().runOpen());
  EXPECT_EQ(w.session().runState().seats, 2);
  EXPECT_EQ(p.messages(),
            QStringList{QStringLiteral("系统检测到您上次唱票未正常结束，已自动恢复，请继续唱票!")});
}

// A read-only qm.ini or qm.mdb stops the start with a Chinese message naming
// the file, before a run could be started and its ballots dropped.
TEST(FileFaults, ReadOnlyFilesStopTheStartBeforeAnythingIsDropped) {
  for (const char* name : {"qm.ini", "qm.mdb"}) {
    CountingWindow cw;
    cw.pf.addCandidates({QStringLiteral("甲")});
    cw.writeIni("[SYSTEM]\r\nzcjs=0\r\n");
    const QString file = cw.pf.path() + QString::fromLatin1(name);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray bytes = ReadAll(file);
    try {
      cw.create();
      ADD_FAILURE() << name << " read-only, yet the program started";
    } catch (const StartupError& e) {
      EXPECT_TRUE(e.message.contains(QStringLiteral("只读"))) << e.message.toStdString();
      EXPECT_TRUE(e.message.contains(file)) << e.message.toStdString();
    }
    EXPECT_EQ(ReadAll(file), bytes);
  }
}

// A power cut in the middle of a long batch leaves a journal beside qm.mdb:
// the program starts (the engine rolls the batch back) and shows exactly the
// ballots that were committed.
TEST(FileFaults, CrashMidBatchStartsWithTheCommittedBallots) {
  ProgramFolder pf;
  pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  {
    Election e(pf.open());
    ASSERT_TRUE(e.createDetailTable());
    e.storeBallots(BallotType::Abstained, {}, 3);
  }
  CountingWindow crashed;
  Database db = pf.open();
  db.exec(QStringLiteral("PRAGMA cache_size=10"));
  db.begin();
  for (int i = 0; i < 3000; ++i) {
    db.exec(QStringLiteral("insert into detail(\"票类型\") values(?)"),
            {QString(200, QLatin1Char('x'))});
  }
  for (const char* suffix : {"", "-journal"}) {
    QFile::remove(crashed.pf.dbPath() + QString::fromLatin1(suffix));
    ASSERT_TRUE(QFile::copy(pf.dbPath() + QString::fromLatin1(suffix),
                            crashed.pf.dbPath() + QString::fromLatin1(suffix)));
  }
  db.rollback();
  OperatorConsole& w = crashed.startHidden();
  EXPECT_TRUE(crashed.prompter.errors().isEmpty())
      << crashed.prompter.errors().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w.session().election().db().scalarInt(QStringLiteral("select count(*) from detail")),
            3);
  EXPECT_EQ(Label(w, "totalCountLabel")->text(), QStringLiteral("总票数：3"));
}
