// Long commands on a worker thread: the window answers while they run,
// they read one consistent state, and a cancelled one leaves nothing behind.
// The worker is held at a known checkpoint by a hook, so no test depends on
// how fast anything runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlRecord>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <functional>

#include "app/background_commands.h"
#include "db/background_task.h"
#include "db/fault_vfs.h"
#include "dialogs/candidate_editor.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "merge/merge.h"
#include "session/worker_jobs.h"
#include "support/counting_window.h"
#include "support/test_util.h"
#include "support/window_parts.h"
#include "support/xls_reader.h"
#include "tally/election.h"
#include "ui/background_work.h"

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace qm::test {
namespace {

// Holds the worker at the first checkpoint at or past `at` until released.
class WorkerGate {
 public:
  explicit WorkerGate(qint64 at) : at_(at) {
    SetTaskCheckpointHook([this](qint64 done, qint64) {
      if (done < at_ || held_.exchange(true)) return;
      reached_.release();
      open_.acquire();
    });
  }
  ~WorkerGate() {
    SetTaskCheckpointHook({});
    open_.release(1000);
  }
  // Waits (with the event loop running) until the worker is held.
  bool waitReached() {
    return QTest::qWaitFor([this] { return reached_.available() > 0; }, 20000);
  }
  void release() { open_.release(); }
  // Once the worker is held (checked as the event loop goes on, also across
  // the nested loops of several pieces of work), runs f and releases it.
  void whenHeld(QObject* context, const std::function<void()>& f) {
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [this, poll, f] {
      if (reached_.available() == 0) return;
      poll->stop();
      poll->deleteLater();
      f();
      release();
    });
    poll->start(10);
  }

 private:
  qint64 at_;
  std::atomic<bool> held_{false};
  QSemaphore reached_, open_;
};

QProgressDialog* ProgressBox(QWidget& w) {
  return w.findChild<QProgressDialog*>(QString::fromLatin1(BackgroundWork::kProgressBoxName));
}

// The box appears after about half a second; its 取消 is then clicked.
bool ClickCancel(QWidget& w) {
  if (!QTest::qWaitFor(
          [&] {
            QProgressDialog* box = ProgressBox(w);
            return box && box->isVisible();
          },
          20000))
    return false;
  for (QPushButton* b : ProgressBox(w)->findChildren<QPushButton*>()) {
    if (b->text() == QStringLiteral("取消")) {
      QTest::mouseClick(b, Qt::LeftButton);
      return true;
    }
  }
  return false;
}

QStringList FilesIn(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Everything the election file holds, table by table and row by row: what
// must be the same after a merge that was cancelled or failed.
QStringList Contents(Database& db) {
  QStringList out;
  for (const QString& table : db.tables()) {
    QSqlQuery q = db.query(QStringLiteral("select * from ") + QuoteIdent(table) +
                           QStringLiteral(" order by rowid"));
    while (q.next()) {
      QStringList row{table};
      for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
      out << row.join(QLatin1Char('|'));
    }
  }
  return out;
}

const QStringList kNames = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
constexpr int kBallots = 3000;

// The window on a folder of kNames, and another station's file of 600
// ballots to merge or check against.
struct BackgroundCommands : ::testing::Test, CountingWindow {
  ProgramFolder otherStation;
  QTemporaryDir out;

  void SetUp() override {
    pf.addCandidates(kNames);
    otherStation.addCandidates(kNames);
    Election other(otherStation.open());
    ASSERT_TRUE(other.createDetailTable());
    other.storeBallots(BallotType::Valid, {MarkNo, MarkYes, MarkBlank}, 600);
  }
  // The window over kBallots stored ballots; with runOpen, in an open run
  // with its mark buttons up.
  void open(bool runOpen) {
    if (!runOpen) {
      Election e(pf.open());
      ASSERT_TRUE(e.createDetailTable());
      e.storeBallots(BallotType::Valid, {MarkYes, MarkNo, MarkBlank}, kBallots);
    }
    CountingWindow::open();
    if (runOpen) {
      startRun();
      w->session().election().storeBallots(BallotType::Valid, {MarkYes, MarkNo, MarkBlank},
                                           kBallots);
      w->session().reload();
    }
    prompter.clear();
  }
  void TearDown() override {
    if (w) close();
  }
  // The rows of the ballot table, read from the file.
  qint64 ballots() {
    return w->session().election().db().scalarInt(QStringLiteral("select count(*) from detail"));
  }
  QString documentsFolder() const { return pf.path() + QStringLiteral("文档"); }
};

// Every kind of long command, stopped part-way with the box's 取消: it says
// so, and no file (not even a temporary one) and no change is left behind.
TEST_F(BackgroundCommands, cancelledPartWay_leavesNothingBehind) {
  struct Case {
    const char* name;
    const char* action;
    QString file;  // answered to the file dialog; empty: none asked
    qint64 holdAt;
    QString said;
  } cases[] = {
      {"ballot details .xls", "exportBallotDetailsAction", out.filePath("明细.xls"), 1000,
       kExportCancelled},
      {"ballot details .xlsx", "exportBallotDetailsAction", out.filePath("明细.xlsx"), 1000,
       kExportCancelled},
      {"summary", "exportSummaryByVotesAction", out.filePath("汇总.xlsx"), 1, kExportCancelled},
      {"statistics", "exportDetailStatisticsAction", out.filePath("统计.xls"), 0, kExportCancelled},
      {"report", "reportByNumberAction", QString(), 1, kDocumentCancelled},
      {"ballot paper", "makeBallotPaperAction", QString(), 1, kDocumentCancelled},
      {"count check", "checkCountsAction", otherStation.dbPath(), 256, kCountCheckCancelled},
  };
  open(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter.clear();
    if (!c.file.isEmpty()) prompter.files.push_back(c.file);
    WorkerGate gate(c.holdAt);
    bool clicked = false;
    QTimer::singleShot(0, w.get(), [&] {
      if (gate.waitReached()) clicked = ClickCancel(*w);
      gate.release();
    });
    Action(*w, c.action)->trigger();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(prompter.messages(), QStringList{c.said});
    EXPECT_TRUE(prompter.errors().isEmpty());
    EXPECT_EQ(FilesIn(out.path()), QStringList());
    EXPECT_EQ(FilesIn(documentsFolder()), QStringList());
    for (const auto& s : prompter.shown) EXPECT_NE(s.kind, QStringLiteral("dialog"));
    EXPECT_EQ(ballots(), kBallots);
    EXPECT_FALSE(BackgroundWork::busy());
  }
}

// While the ballot details are written, the window answers: Ctrl+T switches
// the table view, F9 confirms ballots, and a second export is refused. The
// file holds the ballots as they stood when the export began, no more.
TEST_F(BackgroundCommands, confirmingDuringAnExport_fileHoldsOneState) {
  open(true);
  const QString path = out.filePath(QStringLiteral("明细.xls"));
  prompter.files.push_back(path);
  WorkerGate gate(1500);
  bool viewSwitched = false;
  QTimer::singleShot(0, w.get(), [&] {
    if (gate.waitReached()) {
      // Once the box is up it has not taken the keyboard from the window.
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return ProgressBox(*w) && ProgressBox(*w)->isVisible(); }, 20000));
      const bool table = Action(*w, "tableViewAction")->isChecked();
      QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
      viewSwitched = Action(*w, "tableViewAction")->isChecked() != table;
      QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
      for (int i = 0; i < 3; ++i) {
        MarkButtons(*w)[1]->click();  // 乙 yes
        QTest::keyClick(w.get(), Qt::Key_F9);
      }
      Action(*w, "exportSummaryByNumberAction")->trigger();
    }
    gate.release();
  });
  Action(*w, "exportBallotDetailsAction")->trigger();

  EXPECT_TRUE(viewSwitched);
  EXPECT_EQ(ballots(), kBallots + 3);
  EXPECT_EQ(w->session().election().counters().total, kBallots + 3);
  // The second export was refused; the first one names the file it wrote.
  ASSERT_EQ(prompter.messages().size(), 2);
  EXPECT_EQ(prompter.messages().at(0),
            QStringLiteral("“导出”正在进行，请等它完成（或在进度框中取消）后再操作。"));
  EXPECT_TRUE(prompter.messages().at(1).startsWith(QStringLiteral("数据已成功导出!")));
  EXPECT_TRUE(prompter.messages().at(1).contains(QDir::toNativeSeparators(path)));

  const ReadWorkbook book = ReadXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.rows.size(), size_t(kBallots + 1));
  for (size_t r = 1; r < book.rows.size(); ++r) {
    ASSERT_EQ(book.rows[r][0], ReadCell{double(r)});
    ASSERT_EQ(book.rows[r][2], ReadCell{QStringLiteral("O")}) << r;
  }
  EXPECT_EQ(FilesIn(out.path()), QStringList{QStringLiteral("明细.xls")});
}

// A candidate import runs on the worker inside the editor, which stays open
// and still meanwhile; cancelled, the list is as it was.
TEST_F(BackgroundCommands, cancelledImport_leavesTheListAsItWas) {
  // An import needs an empty list.
  open(false);
  w->session().election().db().exec(QStringLiteral("delete from abc"));
  w->session().reload();
  QByteArray text;
  // As long a list as the ballot table can hold: the worker passes a
  // progress point on the way.
  constexpr int kListSize = 1990;
  for (int i = 1; i <= kListSize; ++i) text += "候选人" + QByteArray::number(i) + "\r\n";
  const QString file = out.filePath(QStringLiteral("名单.txt"));
  WriteAll(file, text);
  prompter.files.push_back(file);
  WorkerGate gate(1);
  bool held = false, cancelled = false;
  prompter.dialogs.push_back([&](QDialog& d) {
    auto& editor = static_cast<CandidateEditor&>(d);
    editor.show();
    QTimer::singleShot(0, &editor, [&] {
      if (gate.waitReached()) {
        EXPECT_FALSE(editor.clearButton->isEnabled());
        EXPECT_FALSE(editor.grid->isEnabled());
        editor.close();
        held = editor.isVisible();
        cancelled = ClickCancel(editor);
      }
      gate.release();
    });
    editor.importButton->click();
    EXPECT_TRUE(editor.clearButton->isEnabled());
    return int(QDialog::Accepted);
  });
  Action(*w, "editCandidatesAction")->trigger();
  EXPECT_TRUE(held);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(prompter.messages(), QStringList{kImportCancelled});
  EXPECT_EQ(w->session().election().db().scalarInt(QStringLiteral("select count(*) from abc")), 0);
  EXPECT_TRUE(w->session().snapshot().candidates.empty());

  // Not cancelled, the whole list goes in.
  prompter.clear();
  prompter.files.push_back(file);
  prompter.dialogs.push_back([&](QDialog& d) {
    static_cast<CandidateEditor&>(d).importButton->click();
    return int(QDialog::Accepted);
  });
  Action(*w, "editCandidatesAction")->trigger();
  EXPECT_TRUE(prompter.messages().isEmpty());
  EXPECT_EQ(w->session().snapshot().candidates.size(), size_t(kListSize));
}

// A merge runs on the worker, with the window painting and answering:
// Ctrl+T switches the view, a ballot confirmed with F9 is refused with the
// message that names the merge. 取消 part-way leaves the file exactly as it
// was; merged in full afterwards, the chart shows the merged totals.
TEST_F(BackgroundCommands, mergeCancelledPartWay_leavesTheFileAsItWas) {
  open(true);
  const QStringList before = Contents(w->session().election().db());
  const BallotCounters countersBefore = w->session().snapshot().counters;
  prompter.files.push_back(otherStation.dbPath());
  WorkerGate gate(300);
  bool viewSwitched = false, cancelled = false;
  qint64 readDuring = -1;
  gate.whenHeld(w.get(), [&] {
    const bool table = Action(*w, "tableViewAction")->isChecked();
    QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
    viewSwitched = Action(*w, "tableViewAction")->isChecked() != table;
    QTest::keyClick(w.get(), Qt::Key_T, Qt::ControlModifier);
    MarkButtons(*w)[1]->click();
    QTest::keyClick(w.get(), Qt::Key_F9);
    // The window's connection reads on beside the merge's open transaction,
    // and sees none of it.
    readDuring = ballots();
    cancelled = ClickCancel(*w);
  });
  Action(*w, "mergeStationAction")->trigger();
  EXPECT_TRUE(viewSwitched);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(readDuring, kBallots);
  EXPECT_EQ(prompter.messages(),
            (QStringList{
                QStringLiteral("“合并mdb文件”正在进行，请等它完成（或在进度框中取消）后再操作。"),
                kMergeCancelled}));
  EXPECT_TRUE(prompter.errors().isEmpty());
  EXPECT_EQ(Contents(w->session().election().db()), before);
  EXPECT_EQ(w->session().snapshot().counters, countersBefore);
  EXPECT_FALSE(BackgroundWork::busy());

  prompter.clear();
  prompter.files.push_back(otherStation.dbPath());
  Action(*w, "mergeStationAction")->trigger();
  EXPECT_EQ(prompter.messages(), QStringList{MergeSucceededText(600)});
  EXPECT_EQ(ballots(), kBallots + 600);
  EXPECT_EQ(w->session().snapshot().counters.total, kBallots + 600);
  // 乙 had yes on every ballot of the other station.
  EXPECT_EQ(w->session().snapshot().candidates.at(1).yes, 600);
  EXPECT_EQ(w->session().election().candidates().at(1).yes, 600);
}

// The merge on the worker stores what the same merge stored on the window's
// thread: the same ballots, identities, records and counts.
TEST_F(BackgroundCommands, mergeOnTheWorker_storesWhatTheMergeAlwaysStored) {
  ProgramFolder inline_;
  inline_.addCandidates(kNames);
  {
    Election e(pf.open());
    ASSERT_TRUE(e.createDetailTable());
    e.storeBallots(BallotType::Valid, {MarkYes, MarkNo, MarkBlank}, 40);
    e.storeBallots(BallotType::Invalid, {MarkYes, MarkNo, MarkBlank}, 3);
  }
  ASSERT_TRUE(QFile::remove(inline_.dbPath()));
  ASSERT_TRUE(QFile::copy(pf.dbPath(), inline_.dbPath()));
  const auto comparable = [](Database& db) {
    QStringList rows;
    QSqlQuery q = db.query(
        QStringLiteral("select d.*,i.uid,i.origin,i.stored_at,i.own,i.source from detail d join "
                       "ballot_identity i on i.id=d.id order by d.id"));
    while (q.next()) {
      QStringList row;
      for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
      rows << row.join(QLatin1Char('|'));
    }
    q = db.query(QStringLiteral("select id,xm,zc,bzc,qq from abc order by id"));
    while (q.next())
      rows << q.value(1).toString() + q.value(2).toString() + q.value(3).toString() +
                  q.value(4).toString();
    q = db.query(QStringLiteral("select origin from merge_file order by origin"));
    while (q.next()) rows << q.value(0).toString();
    return rows;
  };
  QStringList expected;
  {
    Settings settings(inline_.iniPath());
    CountingSession session(inline_.open(), settings);
    const SessionMessage m = session.mergeStation(inline_.dbPath(), otherStation.dbPath(),
                                                  [](const Question&) { return false; });
    EXPECT_EQ(m.text, MergeSucceededText(600));
    expected = comparable(session.election().db());
  }
  CountingWindow::open();
  prompter.clear();
  prompter.files.push_back(otherStation.dbPath());
  Action(*w, "mergeStationAction")->trigger();
  EXPECT_EQ(prompter.messages(), QStringList{MergeSucceededText(600)});
  EXPECT_EQ(comparable(w->session().election().db()), expected);
  EXPECT_EQ(w->session().snapshot().counters.total, 643);
  EXPECT_EQ(w->session().snapshot().candidates, w->session().election().candidates());
}

// The disk fills while the merge writes on the worker: the operator reads
// the merge's failure, the file holds what it held, and once the disk works
// the same merge goes through.
TEST_F(BackgroundCommands, mergeOnAFailingDisk_changesNothing) {
  Database::setDefaultVfs(QString::fromLatin1(RegisterFaultVfs()));
  struct Restore {
    ~Restore() {
      SetTaskCheckpointHook({});
      SetWriteFault(WriteFault::None);
      Database::setDefaultVfs(QString());
    }
  } restore;
  open(false);
  const QStringList before = Contents(w->session().election().db());
  // The disk fails once the writing has begun (its first checkpoint).
  SetTaskCheckpointHook([](qint64, qint64 total) {
    if (total > 0) SetWriteFault(WriteFault::DiskFull);
  });
  prompter.files.push_back(otherStation.dbPath());
  Action(*w, "mergeStationAction")->trigger();
  SetTaskCheckpointHook({});
  SetWriteFault(WriteFault::None);
  EXPECT_EQ(prompter.messages(), QStringList{kMergeFailed});
  EXPECT_EQ(Contents(w->session().election().db()), before);
  EXPECT_EQ(w->session().snapshot().counters.total, kBallots);

  prompter.clear();
  prompter.files.push_back(otherStation.dbPath());
  Action(*w, "mergeStationAction")->trigger();
  EXPECT_EQ(prompter.messages(), QStringList{MergeSucceededText(600)});
  EXPECT_EQ(w->session().snapshot().counters.total, kBallots + 600);
}

// Files of any size take the start-up's background count here.
struct BackgroundCount {
  BackgroundCount() { CountingSession::setBackgroundCountThreshold(0); }
  ~BackgroundCount() {
    SetTaskCheckpointHook({});
    CountingSession::setBackgroundCountThreshold(1'000'000);
  }
};

// The first window of a large file shows the counts stored with its
// ballots; the full count runs on the worker, and until it has ended
// nothing changes the ballots. Stored counts it finds wrong are set right
// and said so over the chart, not in a box before the hall.
TEST_F(BackgroundCommands, startUpCount_runsBehindTheFirstWindowAndCorrects) {
  BackgroundCount background;
  {
    Election e(pf.open());
    ASSERT_TRUE(e.createDetailTable());
    e.storeBallots(BallotType::Valid, {MarkYes, MarkNo, MarkBlank}, kBallots);
    e.storeBallots(BallotType::Invalid, {MarkYes, MarkNo, MarkBlank}, 7);
    e.db().exec(QStringLiteral("update abc set zc=5 where id=2"));  // 乙 has no yes
  }
  writeIni("[SYSTEM]\r\nzcjs=0\r\n");
  WorkerGate gate(1024);
  CountingWindow::open();
  ASSERT_TRUE(gate.waitReached());
  ASSERT_TRUE(w->session().countingStoredBallots());
  const TallySnapshot& shown = w->session().snapshot();
  EXPECT_EQ(shown.counters, (BallotCounters{kBallots, 7, 0, kBallots + 7}));
  EXPECT_EQ(shown.candidates.at(1).yes, 5);
  rebuildButtons();
  prompter.clear();
  MarkButtons(*w)[0]->click();
  QTest::keyClick(w.get(), Qt::Key_F9);
  for (QAction* a : {Action(*w, "undoLastBallotAction"), Action(*w, "endRunAction"),
                     Action(*w, "mergeStationAction")})
    a->trigger();
  EXPECT_EQ(prompter.messages(), QStringList(4, kCountingStoredBallots));
  EXPECT_EQ(ballots(), kBallots + 7);
  gate.release();

  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->session().countingStoredBallots(); }, 20000));
  EXPECT_EQ(w->session().election().candidates().at(1).yes, 0);
  EXPECT_EQ(w->session().snapshot().candidates.at(1).yes, 0);
  EXPECT_EQ(w->session().snapshot().candidates.at(0).yes, kBallots);
  const auto* notice = Chart(*w)->findChild<QLabel*>(QString::fromLatin1(kNoticeName));
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text(), CountsCorrectedText(1));
  EXPECT_TRUE(prompter.errors().isEmpty());

  // Counting goes on from the checked counts (the ballot refused above).
  prompter.clear();
  QTest::keyClick(w.get(), Qt::Key_F9);
  EXPECT_EQ(ballots(), kBallots + 8);
  EXPECT_EQ(w->session().snapshot().counters.total, kBallots + 8);
  EXPECT_EQ(w->session().election().candidates().at(1).yes, 0);
}

// Damage only the full count can find (the marks of one ballot on a broken
// page) leads where a damaged start always led: the operator is told, and
// nothing that could change the ballots is offered.
TEST_F(BackgroundCommands, startUpCount_findingDamage_keepsTheBallotsAsTheyAre) {
  BackgroundCount background;
  {
    Election e(pf.open());
    ASSERT_TRUE(e.createDetailTable());
    e.storeBallots(BallotType::Valid, {MarkYes, MarkNo, MarkBlank}, 200);
    // Its marks spill over pages of their own, the last pages of the file.
    e.db().exec(QStringLiteral("update detail set \"丙\"=? where id=100"),
                {QString(30000, QLatin1Char('x'))});
  }
  {
    QFile f(pf.dbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray head = f.read(100);
    const qint64 page = (quint8(head[16]) << 8 | quint8(head[17])) == 1
                            ? 65536
                            : (quint8(head[16]) << 8 | quint8(head[17]));
    const qint64 pages = f.size() / page;
    // Each of those pages links to one that does not exist.
    for (qint64 p = pages - 4; p < pages; ++p) {
      f.seek(p * page);
      f.write(QByteArray("\x7f\xff\xff\xf0", 4));
    }
  }
  writeIni("[SYSTEM]\r\nzcjs=0\r\n");
  startHidden();
  // The start-up's own reads did not come upon it.
  EXPECT_TRUE(w->session().countingStoredBallots());
  EXPECT_TRUE(prompter.errors().isEmpty());
  w->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->session().countingStoredBallots(); }, 20000));
  ASSERT_EQ(prompter.errors().size(), 1);
  EXPECT_TRUE(prompter.errors()[0].startsWith(BallotsDamagedText(QString()).left(20)));
  for (QAction* a : {Action(*w, "startRunAction"), Action(*w, "clearCountsAction"),
                     Action(*w, "editCandidatesAction"), Action(*w, "addCandidateAction"),
                     Action(*w, "undoLastBallotAction"), Action(*w, "endRunAction"),
                     Action(*w, "mergeStationAction"), Action(*w, "mergeRecordsAction")}) {
    EXPECT_FALSE(a->isVisible() && a->isEnabled()) << a->text().toStdString();
  }
  EXPECT_TRUE(Menu(*w, "exportMenu")->menuAction()->isEnabled());
  EXPECT_FALSE(w->session().snapshot().countersKnown);
  EXPECT_FALSE(ConfirmButton(*w)->isVisible());
  QApplication::setActiveWindow(w.get());
  QTest::keyClick(w.get(), Qt::Key_F9);
  EXPECT_EQ(ballots(), 200);
}

}  // namespace
}  // namespace qm::test
