// The export commands of the operator console, driven through its menu actions.
#include <gtest/gtest.h>

#include <QDir>

#include "support/counting_window.h"
#include "support/xls_reader.h"
#include "tally/election.h"

namespace qm::test {
namespace {

// Exports go to a temporary folder apart from the project's, so a test can check that nothing was
// written by finding that folder empty.
struct ExportCommands : ::testing::Test {
  CountingWindow win;
  QTemporaryDir out;

  // Three candidates, the last a write-in; StoreBallots() gives its marks in this order. The
  // second name contains a double quote that the exports have to cope with.
  void SetUp() override {
    win.pf.addCandidates({QStringLiteral("张三"), QStringLiteral("李\"四")});
    win.pf.addCandidates({QStringLiteral("王五")}, true);
  }
  // Runs before win.create() and lets go of the database on return. Tests that need a project
  // without the detail table leave this call out.
  void StoreBallots() {
    Election e(win.pf.open());
    ASSERT_TRUE(e.createDetailTable());
    // The last argument is the number of ballots: 2 valid and 1 abstained make 3.
    e.storeBallots(BallotType::Valid, {MarkYes, MarkNo, MarkBlank}, 2);
    e.storeBallots(BallotType::Abstained, {}, 1);
  }
  QString Out(const QString& name) const { return out.filePath(name); }
};

TEST_F(ExportCommands, eachCommand_proposesItsNameAndWritesItsSheet) {
  StoreBallots();
  OperatorConsole& w = win.create();
  // Both summaries have 4 rows, a header and 3 candidates; the details have 4 as well, a header
  // and 3 ballots.
  struct Case {
    QAction* action;
    QString proposed;
    QString sheet;
    QString firstHeader;
    size_t rows;
  } cases[] = {
      {Action(w, "exportSummaryByNumberAction"), QStringLiteral("计票结果_序号.xls"),
       QStringLiteral("<计票结果_序号>"), QStringLiteral("序号"), 4},
      {Action(w, "exportSummaryByVotesAction"), QStringLiteral("计票结果_票数.xls"),
       QStringLiteral("<计票结果_票数>"), QStringLiteral("序号"), 4},
      {Action(w, "exportBallotDetailsAction"), QStringLiteral("计票明细.xls"),
       QStringLiteral("<计票明细>"), QStringLiteral("id"), 4},
      {Action(w, "exportDetailStatisticsAction"), QStringLiteral("明细统计.xls"),
       QStringLiteral("<明细统计>"), QStringLiteral("票数"), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed.toStdString());
    // Drops the record of the round before, so the two entries expected below are this round's
    // save dialog and its closing message.
    win.prompter.clear();
    const QString path = Out(c.proposed);
    win.prompter.files.push_back(path);
    c.action->trigger();

    ASSERT_EQ(win.prompter.shown.size(), 2u);
    const Prompter::FileDialog& asked = win.prompter.shown[0].file;
    EXPECT_EQ(win.prompter.shown[0].kind, QStringLiteral("save"));
    EXPECT_EQ(asked.fileName, c.proposed);
    EXPECT_EQ(asked.title, QStringLiteral("另存为"));
    EXPECT_EQ(asked.defaultExt, QStringLiteral("xls"));
    EXPECT_EQ(asked.filter, QStringLiteral("Excel文件|*.xls|Excel 2007文件|*.xlsx"));
    // The message names the file written.
    EXPECT_EQ(win.prompter.messages(), QStringList{QStringLiteral("数据已成功导出!\n文件：") +
                                                   QDir::toNativeSeparators(path)});

    const ReadWorkbook book = ReadXls(path);
    ASSERT_EQ(book.error, FREEXL_OK);
    EXPECT_EQ(book.sheetName, c.sheet);
    ASSERT_EQ(book.rows.size(), c.rows);
    // The first header tells the kinds of sheet apart: a summary starts with 序号, the details with
    // id, the statistics with 票数.
    EXPECT_EQ(Describe(book.rows[0][0]), Describe(ReadCell{c.firstHeader}));
  }
}

TEST_F(ExportCommands, cancelledDialog_endsSilently) {
  StoreBallots();
  OperatorConsole& w = win.create();
  for (QAction* a :
       {Action(w, "exportSummaryByNumberAction"), Action(w, "exportSummaryByVotesAction"),
        Action(w, "exportBallotDetailsAction"), Action(w, "exportDetailStatisticsAction")}) {
    win.prompter.clear();
    // An empty path stands for a cancelled save dialog.
    win.prompter.files.push_back(QString());
    a->trigger();
    EXPECT_EQ(win.prompter.all(), QStringList{win.prompter.shown.at(0).text});  // the dialog alone
  }
  EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST_F(ExportCommands, unwritableTarget_saysExportFailed) {
  StoreBallots();
  OperatorConsole& w = win.create();
  // The folder in this path does not exist, so the file cannot be created.
  win.prompter.files.push_back(Out(QStringLiteral("没有这个文件夹/计票明细.xls")));
  Action(w, "exportBallotDetailsAction")->trigger();
  ASSERT_EQ(win.prompter.messages().size(), 1);
  EXPECT_TRUE(win.prompter.messages().at(0).startsWith(QStringLiteral("导出出错!\n无法保存文件")))
      << win.prompter.messages().at(0).toStdString();
  // The failure arrives as a plain message and not through the error box.
  EXPECT_TRUE(win.prompter.errors().isEmpty());
}

// 300 candidates: the ballot sheets are too wide for .xls. The dialog
// proposes .xlsx and says why; saving there works, and .xls chosen anyway
// fails with the reason.
TEST_F(ExportCommands, sheetTooWideForXls_proposesXlsxAndExplains) {
  // These come on top of the three from SetUp(), 303 in all. The details add two columns, id and
  // 票类型, for 305; the statistics add one, for 304.
  QStringList names;
  for (int i = 1; i <= 300; ++i) names << QStringLiteral("候选人%1").arg(i);
  win.pf.addCandidates(names);
  {
    // The table is created after the names are added, so that it gets a column for every one of
    // the 303 candidates.
    Election e(win.pf.open());
    ASSERT_TRUE(e.createDetailTable());
    e.storeBallots(BallotType::Abstained, {}, 1);
  }
  OperatorConsole& w = win.create();
  struct Case {
    QAction* action;
    QString proposed;
    QString reason;
  } cases[] = {
      {Action(w, "exportBallotDetailsAction"), QStringLiteral("计票明细.xlsx"),
       QStringLiteral("此表共 305 列，超出 .xls 文件 256 列的上限，请存为 .xlsx 文件")},
      {Action(w, "exportDetailStatisticsAction"), QStringLiteral("明细统计.xlsx"),
       QStringLiteral("此表共 304 列，超出 .xls 文件 256 列的上限，请存为 .xlsx 文件")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proposed.toStdString());
    win.prompter.clear();
    win.prompter.files.push_back(Out(c.proposed));
    c.action->trigger();
    ASSERT_EQ(win.prompter.shown.size(), 2u);
    const Prompter::FileDialog& asked = win.prompter.shown[0].file;
    EXPECT_EQ(asked.title, QStringLiteral("另存为（") + c.reason + QStringLiteral("）"));
    EXPECT_EQ(asked.fileName, c.proposed);
    EXPECT_EQ(asked.defaultExt, QStringLiteral("xlsx"));
    // Compared with the narrow sheets, the two file types change places, so that .xlsx comes
    // first.
    EXPECT_EQ(asked.filter, QStringLiteral("Excel 2007文件|*.xlsx|Excel文件|*.xls"));
    EXPECT_EQ(win.prompter.messages(), QStringList{QStringLiteral("数据已成功导出!\n文件：") +
                                                   QDir::toNativeSeparators(Out(c.proposed))});
    // Only the size is checked here; ReadXls() is used for the .xls exports.
    EXPECT_TRUE(QFileInfo(Out(c.proposed)).size() > 0);

    // Second pass: the operator picks .xls against the proposal. The same reason comes back as the
    // failure, and no file is left behind.
    win.prompter.clear();
    win.prompter.files.push_back(Out(QStringLiteral("明细.xls")));
    c.action->trigger();
    EXPECT_EQ(win.prompter.messages(),
              QStringList{QStringLiteral("导出出错!\n") + c.reason + QStringLiteral("。")});
    EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("明细.xls"))));
  }
  // The summary has a row, not a column, per candidate: .xls holds it.
  win.prompter.clear();
  // Cancelled at once, since only the proposed name matters here.
  win.prompter.files.push_back(QString());
  Action(w, "exportSummaryByNumberAction")->trigger();
  EXPECT_EQ(win.prompter.shown.at(0).file.fileName, QStringLiteral("计票结果_序号.xls"));
}

TEST_F(ExportCommands, detailsWithoutBallotTable_saysExportFailed) {
  // StoreBallots() is not called, so there is no detail table. For this command the save dialog
  // still comes first and the failure follows it.
  OperatorConsole& w = win.create();
  win.prompter.files.push_back(Out(QStringLiteral("计票明细.xls")));
  Action(w, "exportBallotDetailsAction")->trigger();
  EXPECT_EQ(win.prompter.messages(),
            QStringList{
                QStringLiteral("导出出错!\n还没有选票明细：选票表 detail 不存在，请先开始唱票。")});
  EXPECT_FALSE(QFileInfo::exists(Out(QStringLiteral("计票明细.xls"))));
}

TEST_F(ExportCommands, statisticsWithoutBallotTable_showsTheEngineErrorAndNoDialog) {
  OperatorConsole& w = win.create();
  Action(w, "exportDetailStatisticsAction")->trigger();
  // Unlike the details export, the statistics fail before a file name is asked for, so the error
  // is the single thing shown.
  ASSERT_EQ(win.prompter.shown.size(), 1u);
  EXPECT_EQ(win.prompter.shown[0].kind, QStringLiteral("error"));
  EXPECT_TRUE(win.prompter.shown[0].text.contains(QStringLiteral("detail")))
      << win.prompter.shown[0].text.toStdString();
}

TEST_F(ExportCommands, statisticsWithoutCandidateColumns_doesNothing) {
  {
    // Makes the table by hand with its two fixed columns and none for a candidate. The block
    // closes the database before the window opens it.
    Database db = win.pf.open();
    db.exec(QStringLiteral(
        "create table detail (id integer primary key autoincrement, \"票类型\" char(6))"));
  }
  OperatorConsole& w = win.create();
  Action(w, "exportDetailStatisticsAction")->trigger();
  // Neither a save dialog nor a message appears.
  EXPECT_TRUE(win.prompter.shown.empty());
}

}  // namespace
}  // namespace qm::test
