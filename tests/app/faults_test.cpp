#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QDialog>
#include <QProcess>
#include <QTest>

#include <string_view>

#include "app/operator_console.h"
#include "db/fault_vfs.h"
#include "display/mark_button.h"
#include "support/counting_window.h"
#include "tally/election.h"

using namespace qm;
using namespace qm::test;

namespace {

struct FaultyDisk {
  FaultyDisk() { Database::setDefaultVfs(QString::fromLatin1(RegisterFaultVfs())); }
  ~FaultyDisk() {
    SetWriteFault(WriteFault::None);
    Database::setDefaultVfs(QString());
  }
};

// The disk fails the reads of the one statement that reads the ballot
// table's columns back right after the table was created.
class ColumnReadFault {
 public:
  explicit ColumnReadFault(sqlite3* db) : db_(db) {
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &ColumnReadFault::statementStarts, this);
  }
  ~ColumnReadFault() {
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    SetReadFault(0);
  }
  bool fired = false;

 private:
  static int statementStarts(unsigned, void* self, void*, void* sqlText) {
    auto& f = *static_cast<ColumnReadFault*>(self);
    const std::string_view sql(static_cast<const char*>(sqlText));
    if (sql.starts_with("create table detail")) {
      f.created = true;
    } else if (f.created && !f.fired && sql.find("pragma_table_info") != sql.npos) {
      f.fired = true;
      SetReadFault(1);
    }
    return 0;
  }
  sqlite3* db_;
  bool created = false;
};

qint64 Rows(OperatorConsole& w) {
  return w.session().election().db().scalarInt(QStringLiteral("select count(*) from detail"));
}

}  // namespace

// The disk refuses the write: the ballot is refused with a clear message,
// the marks stay, and confirming again later stores it exactly once.
TEST(Faults, RefusedWriteLosesAndDoublesNothing) {
  for (WriteFault fault : {WriteFault::ReadOnly, WriteFault::DiskFull}) {
    FaultyDisk disk;
    CountingWindow cw;
    cw.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    ScriptedPrompter& p = cw.prompter;
    OperatorConsole& w = cw.open();
    cw.startRun();
    MarkButtons(w)[0]->click();
    MarkButtons(w)[2]->click();
    MarkButtons(w)[2]->click();
    Action(w, "confirmAction")->trigger();
    ASSERT_EQ(Rows(w), 1);

    MarkButtons(w)[1]->click();
    SetWriteFault(fault);
    Action(w, "confirmAction")->trigger();
    ASSERT_EQ(p.errors().size(), 1);
    // Explained in Chinese first, the engine's own words after.
    EXPECT_TRUE(p.errors()[0].startsWith(fault == WriteFault::ReadOnly
                                             ? QStringLiteral("这张选票没有保存：数据库文件只读")
                                             : QStringLiteral("这张选票没有保存：磁盘已满")))
        << p.errors()[0].toStdString();
    EXPECT_EQ(w.session().draft()[1], MarkYes);  // the marks stay
    SetWriteFault(WriteFault::None);
    EXPECT_EQ(Rows(w), 1);
    EXPECT_EQ(w.session().election().counters().total, 1);
    Action(w, "confirmAction")->trigger();
    EXPECT_EQ(Rows(w), 2);
    EXPECT_EQ(w.session().election().counters().total, 2);
    EXPECT_EQ(Label(w, "totalCountLabel")->text(), QStringLiteral("总票数：2"));
    const auto list = w.session().election().candidates();
    EXPECT_EQ(list[1].yes, 1);
    EXPECT_EQ(w.session().election().db().scalarText(QStringLiteral("PRAGMA integrity_check")),
              QStringLiteral("ok"));
  }
}

// The settings file cannot be written at closing: the error is shown and
// the program can still be closed.
TEST(Faults, UnwritableSettingsAtClosing) {
  CountingWindow cw;
  ScriptedPrompter& p = cw.prompter;
  cw.open();
  cw->settings().store().setWriter([](const QString&, const QByteArray&) { return false; });
  p.answers.push_back(Prompter::Answer::Yes);
  EXPECT_TRUE(cw->close());
  EXPECT_EQ(p.errors(),
            QStringList{QStringLiteral("设置没有保存。无法保存文件“%1”。").arg(cw.pf.iniPath())});
  EXPECT_EQ(p.questions(), QStringList{QStringLiteral("您确定要退出吗？")});
}

// The program is killed while it stores ballots: every ballot whose store
// returned is there, the file is sound, the counts agree with a recount,
// and the next start resumes the run.
TEST(Faults, KilledWhileStoringBallots) {
  CountingWindow cw;
  QStringList names;
  for (int i = 0; i < 30; ++i) names << QStringLiteral("候选人%1").arg(i);
  cw.pf.addCandidates(names);
  cw.startHidden();
  Action(*cw, "startRunAction")->trigger();  // writes zcjs=0: a run is open
  Timer(*cw, "buttonRebuildTimer")->stop();
  cw.w.reset();  // gone without closing, as when killed
  for (int round = 0; round < 3; ++round) {
    QProcess loop;
    loop.start(qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/tests/qm_store_loop"),
               {cw.pf.dbPath()});
    ASSERT_TRUE(loop.waitForStarted());
    QString lastReturned;
    QByteArray out;
    while (out.count('\n') < 20 + round * 13) {
      ASSERT_TRUE(loop.waitForReadyRead(10000));
      out += loop.readAllStandardOutput();
    }
    loop.kill();  // SIGKILL
    loop.waitForFinished();
    out += loop.readAllStandardOutput();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    lastReturned = QString::fromLatin1(lines.last());

    Database db = cw.pf.open();
    EXPECT_EQ(db.scalarText(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_GE(db.scalarInt(QStringLiteral("select max(id) from detail")),
              lastReturned.toLongLong());
  }
  // The counts stored in abc agree with a recount from the ballots.
  std::vector<Candidate> stored;
  {
    Election e(cw.pf.open());
    stored = e.candidates();
    e.recountCandidates();
    EXPECT_EQ(e.candidates(), stored);
  }
  cw.prompter.clear();
  OperatorConsole& w = cw.startHidden();
  EXPECT_EQ(cw.prompter.messages(),
            QStringList{QStringLiteral("系统检测到您上次唱票未正常结束，已自动恢复，请继续唱票!")});
  EXPECT_EQ(Label(w, "totalCountLabel")->text(),
            QStringLiteral("总票数：%1")
                .arg(w.session().election().db().scalarInt(
                    QStringLiteral("select count(*) from detail"))));
}

// A start-up that cannot count the stored ballots keeps the stored phase and
// offers nothing that would touch them; applying the settings later changes
// neither: F9 stores nothing, the start stays withheld, zcjs stays as it was.
TEST(Faults, SettingsAppliedAfterAFailedStartKeepTheBallotsSafe) {
  CountingWindow cw;
  cw.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  cw.writeIni("[SYSTEM]\r\nzcjs=0\r\n");
  // A ballot table the counts cannot be read from stops the start-up.
  cw.pf.open().exec(QStringLiteral("create table detail (id integer primary key)"));
  ScriptedPrompter& p = cw.prompter;
  OperatorConsole& w = cw.open();
  ASSERT_EQ(p.errors().size(), 1);
  const bool openBefore = w.session().runOpen();

  p.clear();
  p.dialogs.push_back([](QDialog&) { return int(QDialog::Accepted); });
  Action(w, "settingsAction")->trigger();
  EXPECT_EQ(w.session().runOpen(), openBefore);
  EXPECT_FALSE(Action(w, "startRunAction")->isVisible());
  EXPECT_FALSE(ConfirmButton(w)->isVisible());
  p.clear();
  QTest::keyClick(&w, Qt::Key_F9);
  EXPECT_TRUE(p.shown.empty()) << p.all().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Rows(w), 0);
  EXPECT_TRUE(ReadAll(cw.pf.iniPath()).contains("zcjs=0"));
}

// Something other than a database error interrupts a store: it is shown,
// and the program goes on taking commands and ballots.
TEST(Faults, InterruptedStoreKeepsTheWindowWorking) {
  CountingWindow cw;
  cw.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  ScriptedPrompter& p = cw.prompter;
  OperatorConsole& w = cw.open();
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
  Fire(Timer(w, "buttonRebuildTimer"));
  ASSERT_EQ(MarkButtons(w).size(), 2u);
  QTest::keyClick(&w, Qt::Key_1, Qt::ControlModifier);

  w.batchProgress = [](int, int) -> bool { throw std::runtime_error("interrupted"); };
  p.inputs.push_back(QStringLiteral("2"));
  QTest::mouseClick(ConfirmButton(w), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(p.errors(), QStringList{QStringLiteral("interrupted")});
  EXPECT_EQ(Rows(w), 0);
  w.batchProgress = nullptr;

  p.clear();
  QTest::keyClick(&w, Qt::Key_F9);
  EXPECT_EQ(Rows(w), 1);
  EXPECT_EQ(Label(w, "totalCountLabel")->text(), QStringLiteral("总票数：1"));
  // The menu's commands answer again.
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Rows(w), 0);
}

// The disk fails just as the new ballot table's columns are read back: the
// start says that the table could not be made and opens no run; once the
// disk answers again the same command starts the run.
TEST(Faults, UnreadableBallotColumnsStopTheStartWithAMessage) {
  FaultyDisk disk;
  CountingWindow cw;
  cw.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  ScriptedPrompter& p = cw.prompter;
  OperatorConsole& w = cw.open();
  p.clear();
  {
    ColumnReadFault fault(w.session().election().db().rawHandle());
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(fault.fired);
  }
  // Whether the engine reports the failed read at once or at the commit of
  // the new table, the start says it did not happen.
  ASSERT_EQ(p.all().size(), 1) << p.all().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(p.all().front() == kCreateDetailFailed ||
              p.all().front().startsWith(QStringLiteral("唱票没有开始：")))
      << p.all().front().toStdString();
  EXPECT_FALSE(w.session().runOpen());
  EXPECT_TRUE(Action(w, "startRunAction")->isVisible());
  EXPECT_FALSE(ConfirmButton(w)->isVisible());
  EXPECT_FALSE(ReadAll(cw.pf.iniPath()).contains("zcjs=0"));

  p.clear();
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(p.shown.empty()) << p.all().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(w.session().runOpen());
  EXPECT_TRUE(ReadAll(cw.pf.iniPath()).contains("zcjs=0"));
}
