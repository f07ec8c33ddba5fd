/*
 * Runs tests against a real election file and window, checking that the stored abc table, the
 * session's snapshot and the ballot table stay in step as candidates are added, imported, edited,
 * cleared and renumbered. A scripted prompter stands in for the operator: a test queues inputs,
 * answers, files or a dialog callback first, then triggers a window action, then reads back what
 * was shown. The fixture supplies the window and direct SQL reads, and a derived fixture adds the
 * editor dialog. Where a test changes the election behind the session, it calls reload() before
 * relying on the snapshot.
 */
#include "candidates/candidate_list.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSqlQuery>
#include <QToolButton>

#include "candidates/candidate_name.h"
#include "candidates/candidate_table_model.h"
#include "dialogs/candidate_editor.h"
#include "support/counting_window.h"
#include "support/test_util.h"
#include "support/window_parts.h"

namespace qm {
namespace {

using namespace qm::test;

using Answer = Prompter::Answer;

// The defaulted comparison covers id and name, so comparing two vectors of rows checks numbers,
// names and order at once.
struct Row {
  int id;
  QString name;
  bool operator==(const Row&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Row; without it a failed comparison would not print the id and name in readable form.
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.id << ' ' << r.name.toStdString();
}

// The window on its folder, built and not started unless a test says so.
class CandidateListTest : public ::testing::Test, public CountingWindow {
 protected:
  // Reads the table itself and not the snapshot, so a test can tell what was stored from what the
  // session believes. Sorting by id makes the result independent of the order of insertion.
  std::vector<Row> rows() {
    std::vector<Row> out;
    QSqlQuery q =
        w->session().election().db().query(QStringLiteral("select id,xm from abc order by id"));
    while (q.next()) out.push_back({q.value(0).toInt(), q.value(1).toString()});
    return out;
  }
  // Returns the single number of the given query, so it serves for sums as well as for counts.
  qint64 count(const char* sql) {
    return w->session().election().db().scalarInt(QString::fromUtf8(sql));
  }
  // Starts the run with its command and puts the buttons up, as in the hall.
  void startRun() {
    w->show();
    Action(*w, "startRunAction")->trigger();
    // ASSERT returns only from this helper and the test body runs on, so the prompts shown so far
    // are printed here to explain later failures.
    ASSERT_TRUE(w->session().runOpen()) << prompter.all().join(u'|').toStdString();
    // The rebuild timer must be idle after this, because RefusedNamesStoreNothing takes an active
    // timer as the sign that a name was added.
    rebuildButtons();
    // Drops what the start itself showed, so that a test's shown.front() is its own first prompt.
    prompter.clear();
  }
  // A run with an empty list can only be one resumed at start-up: the
  // program stopped mid-run with its ballot table made.
  void resumeRun() {
    // The ballot table and the RunEnded setting have to be in place before startHidden(), since
    // the start-up is what finds the open run. With the list empty, the table is made without a
    // candidate column.
    create();
    ASSERT_TRUE(w->session().election().createDetailTable());
    w->settings().write(keys::RunEnded, false);
    startHidden();
    ASSERT_TRUE(w->session().runOpen()) << prompter.all().join(u'|').toStdString();
    prompter.clear();
  }
};

// The ids 3, 7 and 12 become 1, 2 and 3 in that order, though the rows were inserted as 12, 3, 7.
TEST_F(CandidateListTest, RenumberingClosesTheGapsInTheSameOrder) {
  {
    // The inner block ends this connection before create() builds the window on the same file.
    Database db = pf.open();
    for (auto [id, name] : {std::pair{12, "丙"}, {3, "甲"}, {7, "乙"}}) {
      db.exec(QStringLiteral("insert into abc(id,xm,zc) values(?,?,5)"),
              {id, QString::fromUtf8(name)});
    }
  }
  create();
  w->session().renumberCandidates();
  EXPECT_EQ(rows(),
            (std::vector<Row>{
                {1, QStringLiteral("甲")}, {2, QStringLiteral("乙")}, {3, QStringLiteral("丙")}}));
  EXPECT_EQ(count("select sum(zc) from abc"), 15);  // counts untouched
  // No reload() comes before this check: renumbering has to refresh the snapshot by itself.
  EXPECT_EQ(w->session().snapshot().candidates.front().id, 1);

  // An empty list stays empty and nothing is asked.
  ClearCandidates(w->session().election());
  // ClearCandidates works on the election directly, so the session must be told to read the empty
  // list.
  w->session().reload();
  w->session().renumberCandidates();
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(prompter.shown.empty());
}

// The new number is the highest id plus one and not the count plus one: with ids 1 and 9 the
// newcomer gets 10, not 3. The ballot table gains a column at its end in the same step.
TEST_F(CandidateListTest, AddingDuringARunTakesTheNextNumberAndAnEmptyColumn) {
  pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  {
    Database db = pf.open();
    // Opens a gap in the numbering while no run is open yet.
    db.exec(QStringLiteral("update abc set id=9 where xm='乙'"));
  }
  create();
  startRun();
  // The last argument is the number of identical ballots, so these two calls store 2 + 1 = 3 rows,
  // the number the null check further down expects.
  w->session().election().storeBallots(BallotType::Valid, {MarkYes, MarkNo}, 2);
  w->session().election().storeBallots(BallotType::Valid, {MarkBlank, MarkYes}, 1);

  // The spaces, the tab and the line break around the name must be trimmed before it is stored.
  prompter.inputs = {QStringLiteral(" \t丁 \r\n")};
  Action(*w, "addCandidateAction")->trigger();
  EXPECT_TRUE(prompter.messages().isEmpty());
  EXPECT_EQ(prompter.shown.front().text, QStringLiteral("添加候选人"));
  EXPECT_EQ(prompter.shown.front().title, QStringLiteral("请输入候选人姓名："));
  EXPECT_EQ(rows().back(), (Row{10, QStringLiteral("丁")}));
  EXPECT_EQ(w->session().snapshot().candidates.back().name, QStringLiteral("丁"));
  EXPECT_FALSE(w->session().snapshot().candidates.back().writeIn);
  EXPECT_EQ(w->session().election().detailColumns().last(), QStringLiteral("丁"));
  // The mark buttons are not rebuilt within the command; it only starts the timer that will do it.
  EXPECT_TRUE(Timer(*w, "buttonRebuildTimer")->isActive());
  EXPECT_TRUE(Action(*w, "addCandidateAction")->isVisible());

  // Earlier ballots hold no mark for the newcomer and count nowhere for it.
  EXPECT_EQ(count("select count(*) from detail where \"丁\" is null"), 3);
  // The recount derives the totals from the stored ballots. The null marks must not count as blank
  // for the newcomer, while the first candidate keeps its 2 yes votes from the double ballot.
  w->session().election().recountCandidates();
  w->session().reload();
  const Candidate& added = w->session().snapshot().candidates.back();
  EXPECT_EQ(added.yes + added.no + added.blank, 0);
  EXPECT_EQ(w->session().snapshot().candidates.front().yes, 2);
}

// Starts from an empty list in an open run, so the write-in takes number 1. Once it is in the list
// only further write-ins can be added, and the action for regular candidates disappears.
TEST_F(CandidateListTest, AddingAWriteInHidesAddCandidateForGood) {
  resumeRun();
  prompter.inputs = {QStringLiteral("王五")};
  Action(*w, "addWriteInAction")->trigger();
  EXPECT_EQ(prompter.shown.front().text, QStringLiteral("添加另选人"));
  EXPECT_EQ(rows(), (std::vector<Row>{{1, QStringLiteral("王五")}}));  // first in an empty list
  EXPECT_TRUE(w->session().snapshot().candidates.back().writeIn);
  EXPECT_FALSE(Action(*w, "addCandidateAction")->isVisible());
  EXPECT_TRUE(Action(*w, "addWriteInAction")->isVisible());
}

// Each refusal must come before anything is written: the row count, the ballot columns and the
// rebuild timer are checked after every case. Cancelling and blank input are dropped without a
// message, and the others are answered with exactly one.
TEST_F(CandidateListTest, RefusedNamesStoreNothing) {
  pf.addCandidates({QStringLiteral("Li Lei"), QStringLiteral("张三")});
  create();
  startRun();
  const QStringList detailBefore = w->session().election().detailColumns();
  const struct {
    // An empty optional plays the operator cancelling the input box, which differs from typing
    // only blanks.
    std::optional<QString> typed;
    const char* message;  // null: silently ignored
  } cases[] = {
      {std::nullopt, nullptr},  // cancelled
      {QStringLiteral("  \t "), nullptr},
      {QStringLiteral("   3号"), "候(另)选人不能以数字开头！"},
      {QStringLiteral("0"), "候(另)选人不能以数字开头！"},
      {QStringLiteral("张三"), "候(另)选人“张三”已在名单中，不能重复添加！"},
      {QStringLiteral("LI LEI"), "候(另)选人“LI LEI”已在名单中，不能重复添加！"},
      {QStringLiteral("ID"), "“ID”与明细表中已有的列同名，不能用作候(另)选人姓名！"},
      {QStringLiteral("票类型"), "“票类型”与明细表中已有的列同名，不能用作候(另)选人姓名！"},
  };
  // The cases share one window and one run, so a name wrongly accepted would also upset the cases
  // after it. “LI LEI” is refused because of “Li Lei”: duplicates are found regardless of letter
  // case, and the message quotes the name as typed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.value_or(QStringLiteral("<cancel>")).toStdString());
    prompter.clear();
    prompter.inputs = {c.typed};
    Action(*w, "addCandidateAction")->trigger();
    EXPECT_EQ(prompter.messages(),
              c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    EXPECT_TRUE(prompter.errors().isEmpty());
    EXPECT_EQ(count("select count(*) from abc"), 2);
    // columns() lists one leading column that detailColumns() leaves out, hence mid(1) on this
    // side only.
    EXPECT_EQ(w->session().election().db().columns(QStringLiteral("detail")).mid(1),
              detailBefore);
    EXPECT_FALSE(Timer(*w, "buttonRebuildTimer")->isActive());
  }
}

// The candidate row and its ballot column belong together: when the column cannot be made, the row
// must not remain either.
TEST_F(CandidateListTest, AFailedColumnAddLeavesNoRow) {
  pf.addCandidates({QStringLiteral("甲")});
  create();
  startRun();
  // The ballot table is gone behind the program's back: the column cannot
  // be added.
  w->session().election().db().exec(QStringLiteral("drop table detail"));
  // The name itself is acceptable, so the one error expected can only come from the missing table.
  prompter.inputs = {QStringLiteral("乙")};
  Action(*w, "addCandidateAction")->trigger();
  EXPECT_EQ(prompter.errors().size(), 1);
  EXPECT_EQ(count("select count(*) from abc"), 1);
}

// Names with quotes come only from older lists (the name rules refuse them
// now); they and the SQL words the rules allow are just names.
TEST_F(CandidateListTest, NamesWithQuotesAndSqlWordsAreJustNames) {
  // These go in through the folder helper and not through the input box, so the name rules do not
  // see them.
  const QStringList older = {QStringLiteral("a\"b"), QStringLiteral("x'); drop table abc;--")};
  pf.addCandidates(older);
  create();
  startRun();
  const QStringList typed = {QStringLiteral("[王]"), QStringLiteral("select"),
                             QStringLiteral("x--y")};
  for (const QString& n : typed) {
    prompter.inputs = {n};
    Action(*w, "addWriteInAction")->trigger();
  }
  EXPECT_TRUE(prompter.errors().isEmpty()) << prompter.errors().join(u'\n').toStdString();
  EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(u'\n').toStdString();
  const QStringList names = older + typed;
  std::vector<Row> expected;
  for (int i = 0; i < names.size(); ++i) expected.push_back({i + 1, names[i]});
  EXPECT_EQ(rows(), expected);
  // The first ballot column is not a candidate's, so the names start at the second.
  EXPECT_EQ(w->session().election().detailColumns().mid(1), names);
  // The five rows are already numbered 1 to 5, so renumbering has to leave them exactly as they
  // are.
  w->session().renumberCandidates();
  EXPECT_EQ(rows(), expected);
}

// --- the editor ----------------------------------------------------------

class EditorTest : public CandidateListTest {
 protected:
  // Opens the editor through the menu command and runs f on it.
  void withEditor(const std::function<void(CandidateEditor&)>& f) {
    // The callback has to be queued before the action is triggered, because the action returns
    // only after the dialog is done. It holds f by reference, so it must run within this call. The
    // editor is itself recorded as shown[0], which is why tests find the first prompt inside it at
    // shown[1].
    prompter.dialogs.push_back([&](QDialog& d) {
      f(static_cast<CandidateEditor&>(d));
      return int(QDialog::Accepted);
    });
    Action(*w, "editCandidatesAction")->trigger();
  }
  // The path is the same each time, so a later call overwrites the earlier file, and messages can
  // be compared with the fixed name 名单.txt.
  QString file(const QByteArray& bytes) {
    const QString p = pf.path() + QStringLiteral("名单.txt");
    test::WriteAll(p, bytes);
    return p;
  }
};

// The scripted No comes first and must leave both candidates in place; only the Yes on the second
// click removes them together with the ballot table and the counters.
TEST_F(EditorTest, ClearAsksThenRemovesCandidatesAndBallots) {
  pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  create();
  // Ballots of an earlier run, ended: the editor is open to the list.
  ASSERT_TRUE(w->session().election().createDetailTable());
  w->session().reload();
  w->session().election().storeBallots(BallotType::Valid, {MarkYes, MarkNo}, 3);
  // Brings the counters up from the three stored ballots, so that finding them at zero after the
  // clearing means something.
  w->session().election().countBallots();
  prompter.answers = {Answer::No, Answer::Yes};
  withEditor([&](CandidateEditor& dlg) {
    dlg.clearButton->click();
    EXPECT_EQ(count("select count(*) from abc"), 2);
    dlg.clearButton->click();
    EXPECT_EQ(dlg.candidateModel->rowCount(), 0);
  });
  const auto& asked = prompter.shown[1];
  EXPECT_EQ(asked.text, QStringLiteral("清空候选人？"));
  EXPECT_EQ(asked.title, QStringLiteral("提示"));
  EXPECT_EQ(asked.icon, Prompter::Icon::Warning);
  EXPECT_EQ(asked.buttons, Prompter::Buttons::YesNo);
  EXPECT_EQ(count("select count(*) from abc"), 0);
  EXPECT_FALSE(w->session().election().tableExists(QStringLiteral("detail")));
  EXPECT_EQ(w->session().election().counters(), BallotCounters{});
  EXPECT_TRUE(w->session().snapshot().candidates.empty());
  // A new run builds a new ballot table.
  pf.addCandidates({QStringLiteral("丙")});
  w->session().reload();
  // Creating the table again depends on the old one being dropped, as its columns were those of
  // the former candidates.
  EXPECT_TRUE(w->session().election().createDetailTable());
}

// Lines are names, trimmed; blank lines are skipped and said, and the names
// are numbered 1..n without gaps.
TEST_F(EditorTest, ImportReadsOneCandidatePerLine) {
  create();
  const struct {
    QByteArray bytes;
    std::vector<Row> rows;
    const char* said;  // null: nothing
  } cases[] = {
      {"A\r\nB", {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}}, nullptr},
      {"A\r\nB\r\n", {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}}, nullptr},
      {"A\n\nB\n",
       {{1, QStringLiteral("A")}, {2, QStringLiteral("B")}},
       "已导入 2 名候选人。\n第2行是空行，已跳过。"},
      {"\xD5\xC5\xC8\xFD\r \xC0\xEE\xCB\xC4 ",  // GB18030, trimmed
       {{1, QStringLiteral("张三")}, {2, QStringLiteral("李四")}},
       nullptr},
      {"", {}, "文件“名单.txt”中没有候选人姓名，没有导入。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    // Import works only into an empty list, so the names of the previous case have to go first.
    ClearCandidates(w->session().election());
    w->session().reload();
    prompter.clear();
    prompter.files = {file(c.bytes)};
    withEditor([&](CandidateEditor& dlg) {
      dlg.importButton->click();
      EXPECT_EQ(dlg.candidateModel->rowCount(), int(c.rows.size()));
      // Checked while the editor is still open: the import itself updates the session, not the
      // closing of the dialog.
      EXPECT_EQ(w->session().snapshot().candidates.size(), c.rows.size());
    });
    EXPECT_EQ(rows(), c.rows);
    EXPECT_EQ(int(w->session().snapshot().candidates.size()), int(c.rows.size()));
    EXPECT_EQ(prompter.messages(), c.said ? QStringList{QString::fromUtf8(c.said)} : QStringList{});
    // Rows imported with id and name alone count from zero and are regular.
    EXPECT_EQ(count("select count(*) from abc where zc is 0 and bzc is 0 and qq is 0 and nxr is 0"),
              qint64(c.rows.size()));
    const auto& dlgSpec = prompter.shown[1].file;
    EXPECT_EQ(dlgSpec.filter, QStringLiteral("文本文件|*.txt"));
    EXPECT_EQ(dlgSpec.defaultExt, QStringLiteral("txt"));
  }
}

// Files with a byte-order mark are read as what they are; a file that is
// no text stops the import at its first unreadable line, keeping the names
// before it, and says where.
TEST_F(EditorTest, ImportRefusalsAndFailures) {
  // The lengths are given because the bytes contain NULs, at which a plain literal would end. This
  // is the mark, then A and a line feed, two bytes each with the low byte first.
  const QByteArray utf16 = QByteArray("\xFF\xFE", 2) + QByteArray("A\0\n\0", 4);
  const struct {
    const char* name;
    // Some literals are split after a hex escape, since a following A or E would be read as one
    // more hex digit of it.
    QByteArray bytes;
    const char* said;  // after kImportFailed, when it failed; null: nothing said
    int rowsAfter;
  } cases[] = {
      {"utf16", utf16, nullptr, 1},
      {"utf16be", QByteArray("\xFE\xFF\0A", 4), nullptr, 1},
      {"utf8bom",
       QByteArray("\xEF\xBB\xBF"
                  "A"),
       nullptr, 1},
      {"binary",
       QByteArray("\x7F"
                  "ELF\x02\x01\x01\0\0\0",
                  10),
       "\n第1行不是可读的文字，从这一行起没有导入。", 0},
      {"nul on line 3", QByteArray("A\r\nB\r\nC\0D\r\nE", 12),
       "\n已导入 2 名候选人。\n第3行不是可读的文字，从这一行起没有导入。", 2},
      {"utf16 without mark", QByteArray("A\0B\0", 4), "\n第1行不是可读的文字，从这一行起没有导入。",
       0},
  };
  create();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCandidates(w->session().election());
    w->session().reload();
    prompter.clear();
    prompter.files = {file(c.bytes)};
    withEditor([&](CandidateEditor& dlg) { dlg.importButton->click(); });
    EXPECT_EQ(prompter.messages(),
              c.said ? QStringList{kImportFailed + QString::fromUtf8(c.said)} : QStringList{});
    EXPECT_EQ(int(count("select count(*) from abc")), c.rowsAfter);
    EXPECT_EQ(int(w->session().snapshot().candidates.size()), c.rowsAfter);
  }
}

// No file is queued, and none of the recorded prompts may be a file-open box: the list is checked
// before the operator is asked to choose anything.
TEST_F(EditorTest, ImportIntoAFilledListIsRefusedBeforeAnyFileDialog) {
  pf.addCandidates({QStringLiteral("甲")});
  create();
  withEditor([&](CandidateEditor& dlg) { dlg.importButton->click(); });
  EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("请先清空现有代表！")});
  for (const auto& s : prompter.shown) EXPECT_NE(s.kind, QStringLiteral("open"));
}

// A file that cannot be opened is reported as an error that names it, unlike unreadable content,
// which is reported as a message.
TEST_F(EditorTest, ImportOfAMissingFileIsAnErrorAndImportsNothing) {
  create();
  prompter.files = {pf.path() + QStringLiteral("没有.txt")};
  withEditor([&](CandidateEditor& dlg) { dlg.importButton->click(); });
  ASSERT_EQ(prompter.errors().size(), 1);
  EXPECT_TRUE(prompter.errors().front().contains(QStringLiteral("没有.txt")));
  EXPECT_EQ(count("select count(*) from abc"), 0);
}

// As many names as the ballot table can hold, one of them long, import.
TEST_F(EditorTest, AFullListAndLongLinesImport) {
  create();
  // The limit comes from the open database, not from a constant. The check on id 999 below needs
  // it to be above 999.
  const int max = MaxCandidates(w->session().election().db());
  QByteArray bytes;
  // Writes max - 1 short names, so the long one after the loop is line max and gets that id. It
  // has no line break after it and must still count as a line.
  for (int i = 1; i < max; ++i) bytes += "\xB4\xFA\xB1\xED" + QByteArray::number(i) + "\r\n";
  bytes += QByteArray(10000, 'x');
  prompter.files = {file(bytes)};
  withEditor([&](CandidateEditor& dlg) { dlg.importButton->click(); });
  EXPECT_TRUE(prompter.messages().isEmpty());
  EXPECT_EQ(count("select count(*) from abc"), max);
  EXPECT_EQ(
      w->session().election().db().scalarText(QStringLiteral("select xm from abc where id=999")),
      QStringLiteral("代表999"));
  EXPECT_EQ(w->session().election().db().scalarInt(
                QStringLiteral("select length(xm) from abc where id=?"), {max}),
            10000);
}

// Walks one row through insert, post, cancel and delete. 甲 has id 1 and 乙 is typed in with id 5;
// after the deletion of 甲 the survivor keeps 5, as deleting does not renumber.
TEST_F(EditorTest, GridPostsRowsWithTheTableDefaultsAndDeletesAfterAsking) {
  pf.addCandidates({QStringLiteral("甲")});
  create();
  prompter.answers = {Answer::No, Answer::Yes};
  withEditor([&](CandidateEditor& dlg) {
    CandidateTableModel& m = *dlg.candidateModel;
    dlg.insertButton->click();
    // The new row goes to the end, so with one candidate present its zero-based row is 1.
    const int row = m.editingRow();
    ASSERT_EQ(row, 1);
    EXPECT_TRUE(m.setData(m.index(row, 0), 5));
    EXPECT_TRUE(m.setData(m.index(row, 1), QStringLiteral("乙")));
    EXPECT_EQ(count("select count(*) from abc"), 1);  // not before it is posted
    dlg.postButton->click();
    EXPECT_FALSE(m.isEditing());
    // The post went through the session: the window behind the editor
    // already shows the new candidate.
    EXPECT_EQ(w->session().snapshot().candidates.size(), 2u);

    // A change cancelled is not stored.
    EXPECT_TRUE(m.setData(m.index(0, 1), QStringLiteral("丙")));
    dlg.cancelButton->click();
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), QStringLiteral("甲"));

    // Deleting acts on the grid's current row, so the row of 甲 is selected first.
    dlg.grid->setCurrentIndex(m.index(0, 1));
    dlg.deleteButton->click();  // answered No
    EXPECT_EQ(count("select count(*) from abc"), 2);
    dlg.deleteButton->click();  // answered Yes
    EXPECT_EQ(w->session().snapshot().candidates.size(), 1u);
  });
  EXPECT_EQ(prompter.questions(), QStringList(2, QStringLiteral("删除记录？")));
  EXPECT_EQ(rows(), (std::vector<Row>{{5, QStringLiteral("乙")}}));
  EXPECT_EQ(count("select count(*) from abc where zc=0 and bzc=0 and qq=0 and not nxr"), 1);
}

// Typing 0 places a new row ahead of the others: 0, 1, 2 for 丙, 甲, 乙 become 1, 2, 3.
TEST_F(EditorTest, RenumberButtonOrdersByTheTypedNumbers) {
  pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  create();
  withEditor([&](CandidateEditor& dlg) {
    CandidateTableModel& m = *dlg.candidateModel;
    dlg.insertButton->click();
    m.setData(m.index(2, 0), 0);
    m.setData(m.index(2, 1), QStringLiteral("丙"));
    dlg.renumberButton->click();  // posts the new row first
    // The model must show the new order while the editor is still open.
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), QStringLiteral("丙"));
  });
  EXPECT_EQ(rows(),
            (std::vector<Row>{
                {1, QStringLiteral("丙")}, {2, QStringLiteral("甲")}, {3, QStringLiteral("乙")}}));
}

TEST_F(EditorTest, LooksLikeTheEditor) {
  pf.addCandidates({QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")});
  create();
  withEditor([&](CandidateEditor& dlg) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("编辑代表信息"));
    EXPECT_EQ(dlg.hintLabel->text(),
              QStringLiteral("说明：\n\n"
                             "1、姓名不能以数字开头，不能包含(),;/?\\等特殊符号；"
                             "\u3000\n\n2、姓名不能重复；\n\n"
                             "3、录入或导入完毕，请整理编号。"));
    EXPECT_EQ(dlg.grid->columnWidth(0), 68);
    EXPECT_EQ(dlg.grid->columnWidth(1), 151);
    EXPECT_EQ(dlg.importButton->toolTip(), QStringLiteral("从文本文件导入(一个候选人一行)"));
    dlg.show();
    // No expectation depends on this picture.
    dlg.grab().save(QStringLiteral("/tmp/cand_editor.png"));
  });
}

}  // namespace
}  // namespace qm
