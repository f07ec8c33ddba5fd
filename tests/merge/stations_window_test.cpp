// Counting at several stations through the real windows: the stations count
// with the keys, the main station merges, undoes, withdraws and checks
// through the 系统 menu and the file dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "dialogs/merge_records_dialog.h"
#include "display/last_ballot_strip.h"
#include "display/mark_button.h"
#include "merge/count_check_dialog.h"
#include "merge/merge.h"
#include "session/counting_session.h"
#include "support/counting_window.h"
#include "support/test_util.h"
#include "support/window_parts.h"
#include "support/xls_reader.h"

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace qm {
namespace {

using namespace qm::test;

using Answer = Prompter::Answer;

using Marks = std::vector<int>;
const Marks kA = {MarkYes, MarkBlank, MarkBlank};
const Marks kB = {MarkBlank, MarkYes, MarkNo};
const Marks kC = {MarkYes, MarkYes, MarkBlank};
const Marks kD = {MarkNo, MarkNo, MarkYes};
const Marks kE = {MarkYes, MarkNo, MarkYes};

struct Station : CountingWindow {
  OperatorConsole& start() {
    open();
    rebuildButtons();
    prompter.clear();
    return *w;
  }
  // Shortcuts reach the active window only: several stations' windows are
  // open at once here.
  void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    if (QApplication::activeWindow() != w.get()) {
      QApplication::setActiveWindow(w.get());
      EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    QTest::keyClick(w.get(), k, m);
  }
  // The run started with its key, Ctrl+S.
  void startRun() {
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(w->session().runOpen());
    rebuildButtons();
  }
  // One valid ballot, marked with the digit keys and confirmed with F9.
  void count(const Marks& marks) {
    ASSERT_EQ(MarkButtons(*w).size(), marks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
      for (int press = 0; press < 3 && w->session().draft()[i] != marks[i]; ++press)
        key(Qt::Key(Qt::Key_1 + int(i)), Qt::ControlModifier);
      ASSERT_EQ(w->session().draft()[i], marks[i]);
    }
    key(Qt::Key_F9);
  }
  // The station's program folder, carried to another machine before it
  // starts: qm.mdb and qm.ini.
  std::unique_ptr<Station> copy() {
    auto s = std::make_unique<Station>();
    for (const QString& name : {QStringLiteral("qm.mdb"), QStringLiteral("qm.ini")}) {
      QFile::remove(s->pf.path() + name);
      EXPECT_TRUE(QFile::copy(pf.path() + name, s->pf.path() + name));
    }
    return s;
  }
  // The menu command with the file dialog answered.
  void command(QAction* action, QStringList files, std::deque<Answer> answers = {}) {
    prompter.clear();
    prompter.files.assign(files.begin(), files.end());
    prompter.answers = std::move(answers);
    action->trigger();
  }
  QString path() const { return pf.dbPath(); }
};

TEST(StationsThroughTheWindow, CopiesMergeUndoWithdrawAndCheck) {
  // The organiser starts the run and hands copies to stations C and D.
  Station main;
  main.pf.addCandidates(
      {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")});
  main.start();
  main.startRun();
  main.close();
  auto c = main.copy();
  auto d = main.copy();
  for (Station* s : {c.get(), d.get()}) s->start();
  for (const Marks& m : {kA, kB, kC}) c->count(m);
  for (const Marks& m : {kA, kB, kC, kD, kE}) d->count(m);  // the first three as C's
  ASSERT_EQ(c->ballots(), 3);
  ASSERT_EQ(d->ballots(), 5);

  main.start();
  main.command(Action(*main.w, "mergeStationAction"), {c->path()});
  EXPECT_EQ(main.prompter.messages(), QStringList{QStringLiteral("已成功导入选票3张!")});
  main.command(Action(*main.w, "mergeStationAction"), {d->path()});
  EXPECT_EQ(main.prompter.messages(), QStringList{QStringLiteral("已成功导入选票5张!")});
  EXPECT_TRUE(main.prompter.questions().isEmpty());
  EXPECT_EQ(main.ballots(), 8);

  // Undo takes only the main station's own ballots, and says which.
  main.prompter.clear();
  main.key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(main.prompter.messages(), QStringList{kNothingOwnToUndo});
  EXPECT_EQ(main.ballots(), 8);
  main.count(kD);
  main.count(kE);
  main.prompter.clear();
  main.key(Qt::Key_Z, Qt::ControlModifier);
  // The last-ballot strip says which ballot went; no box.
  EXPECT_TRUE(main.prompter.messages().isEmpty());
  EXPECT_EQ(Strip(*main.w)->shownText(), QStringLiteral("已撤销第 10 张：有效票"));
  EXPECT_EQ(main.ballots(), 9);

  // C undoes a ballot it had delivered and counts two more: merging it again
  // asks before the undone ballot leaves the main station (Enter keeps it).
  c->prompter.clear();
  c->key(Qt::Key_Z, Qt::ControlModifier);
  // The last-ballot strip says which ballot went; no box.
  EXPECT_TRUE(c->prompter.messages().isEmpty());
  EXPECT_EQ(Strip(*c->w)->shownText(), QStringLiteral("已撤销第 3 张：有效票"));
  c->count(kD);
  c->count(kE);
  main.command(Action(*main.w, "mergeStationAction"), {c->path()}, {Answer::Yes});
  ASSERT_EQ(main.prompter.questions().size(), 1);
  EXPECT_TRUE(main.prompter.questions().front().contains(
      QStringLiteral("撤销了 1 张本站已计入的选票（本站编号为 3）")))
      << main.prompter.questions().front().toStdString();
  EXPECT_EQ(main.prompter.shown[1].defaultAnswer, Answer::No);
  ASSERT_EQ(main.prompter.messages().size(), 1);
  EXPECT_EQ(main.prompter.messages().front(),
            QStringLiteral("已成功导入选票2张!\r\n其余 2 张本站已计入，不再导入。\r\n"
                           "已撤下 1 张在该文件中已撤销的选票。"));
  EXPECT_EQ(main.ballots(), 10);
  // The same file once more: nothing new, nothing asked.
  main.command(Action(*main.w, "mergeStationAction"), {c->path()});
  EXPECT_TRUE(main.prompter.questions().isEmpty());
  EXPECT_TRUE(main.prompter.messages().front().contains(QStringLiteral("没有新的选票")));
  EXPECT_EQ(main.ballots(), 10);

  // The own file, or a copy of it under another name: nothing new either.
  QTemporaryDir usb;
  const QString renamed = usb.filePath(QStringLiteral("计票点2.mdb"));
  ASSERT_TRUE(QFile::copy(main.path(), renamed));
  for (const QString& file : {main.path(), renamed}) {
    main.command(Action(*main.w, "mergeStationAction"), {file});
    ASSERT_EQ(main.prompter.messages().size(), 1);
    EXPECT_TRUE(main.prompter.messages().front().contains(QStringLiteral("没有新的选票")));
    EXPECT_EQ(main.ballots(), 10);
  }

  // 合并记录: D's ballots withdrawn after the question.
  main.prompter.clear();
  main.prompter.answers = {Answer::Yes};
  int listed = 0;
  main.prompter.dialogs.push_back([&](QDialog& dialog) {
    auto& records = dynamic_cast<MergeRecordsDialog&>(dialog);
    listed = records.table->rowCount();
    EXPECT_EQ(records.table->item(1, 0)->text(), QDir::toNativeSeparators(d->path()));
    EXPECT_EQ(records.table->item(1, 2)->text(), QStringLiteral("5"));
    records.table->selectRow(1);
    QTest::mouseClick(records.withdrawButton, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  Action(*main.w, "mergeRecordsAction")->trigger();
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(main.prompter.messages(), QStringList{QStringLiteral("已撤回 5 张选票。")});
  EXPECT_EQ(main.ballots(), 5);
  EXPECT_EQ(main.w->session().snapshot().candidates, main.w->session().election().candidates());

  // 核对 at D against C's file: the same stack up to C's undone ballot.
  QTemporaryDir out;
  const QString saved = out.filePath(QStringLiteral("核对结果.xls"));
  d->prompter.clear();
  d->prompter.files = {c->path(), saved};
  QString summary;
  d->prompter.dialogs.push_back([&](QDialog& dialog) {
    auto& check = dynamic_cast<CountCheckDialog&>(dialog);
    summary = check.summaryLabel->text();
    EXPECT_EQ(check.ballotTable->rowCount(), 3);  // positions 3, 4, 5
    QTest::mouseClick(check.saveButton, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  Action(*d->w, "checkCountsAction")->trigger();
  EXPECT_TRUE(summary.contains(QStringLiteral("有 3 张不一致"))) << summary.toStdString();
  EXPECT_EQ(d->prompter.messages(), QStringList{QStringLiteral("数据已成功导出!")});
  EXPECT_EQ(test::ReadXls(saved).sheetName, kCountCheckSheet);
  EXPECT_EQ(d->ballots(), 5);  // nothing merged
}

// A folder carried to another machine and resumed there: undo takes its
// last ballot without a question (it is the same line of counting), and the
// withdrawal travels to the station that merged the ballot before the move.
TEST(StationsThroughTheWindow, UndoAfterAMoveTravelsToTheMainStation) {
  Station first;
  first.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  first.start();
  first.startRun();
  first.count({MarkYes, MarkBlank});
  first.count({MarkNo, MarkYes});
  first.close();
  Station main;
  main.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  main.start();
  main.startRun();
  main.command(Action(*main.w, "mergeStationAction"), {first.path()});
  ASSERT_EQ(main.ballots(), 2);

  auto moved = first.copy();
  moved->start();
  moved->prompter.clear();
  moved->key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(moved->prompter.questions().isEmpty());
  // The last-ballot strip says which ballot went; no box.
  EXPECT_TRUE(moved->prompter.messages().isEmpty());
  EXPECT_EQ(Strip(*moved->w)->shownText(), QStringLiteral("已撤销第 2 张：有效票"));
  EXPECT_EQ(moved->ballots(), 1);
  // Enter on the question keeps the ballot; 是 takes the undo over.
  main.command(Action(*main.w, "mergeStationAction"), {moved->path()}, {Answer::No});
  EXPECT_EQ(main.ballots(), 2);
  main.command(Action(*main.w, "mergeStationAction"), {moved->path()}, {Answer::Yes});
  EXPECT_EQ(main.ballots(), 1);
}

}  // namespace
}  // namespace qm
