/*
 * Triggers the console's report and ballot paper commands and checks the Word files they leave in
 * the 文档 folder. A command writes its document and then asks the prompter to open it; the prompter
 * records the path, and the tests take it from there to parse the file. The outcome also decides
 * the window's state: it is minimized after a successful opening and stays up when storing or
 * opening fails.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "documents/docx_reader.h"
#include "support/counting_window.h"

namespace qm {
namespace {

using namespace qm::test;

class ConsoleDocumentsTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so recorded messages and opened paths start
  // afresh. Candidates are added through win.pf before create() builds the window.
  CountingWindow win;

  // There is no separator in the concatenation, so pf.path() has to end with a slash.
  QString documentsFolder() const { return win.pf.path() + QStringLiteral("文档"); }
  // A folder that does not exist yields an empty list, not an error.
  QStringList documents() const {
    return QDir(documentsFolder()).entryList({QStringLiteral("*.docx")}, QDir::Files, QDir::Name);
  }
};

TEST_F(ConsoleDocumentsTest, ReportIsStoredOpenedAndTheWindowMinimized) {
  win.pf.addCandidates({QStringLiteral("张三"), QStringLiteral("李四")});
  win.pf.addCandidates({QStringLiteral("王五")}, true);
  OperatorConsole& w = win.create();
  Chart(w)->setTitleText(QStringLiteral("职代会\r\n"));
  // The counts are set directly, with no ballots stored; they add up (3 + 1 + 0 = 4) and reappear
  // in the report's summary sentence.
  w.session().election().setCounters({.valid = 3, .invalid = 1, .abstained = 0, .total = 4});

  Action(w, "reportByVotesAction")->trigger();

  EXPECT_TRUE(win.prompter.messages().isEmpty());
  EXPECT_TRUE(win.prompter.errors().isEmpty());
  ASSERT_EQ(win.prompter.openedExternally.size(), 1);
  const QString path = win.prompter.openedExternally.first();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("/文档/唱票报告_\\d{8}_\\d{6}\\.docx$"))
                  .match(path)
                  .hasMatch())
      << path.toStdString();
  EXPECT_TRUE(w.isMinimized());

  const test::DocxContent c = test::ReadDocx(path);
  EXPECT_EQ(c.error, QString());
  // One letter per block, P for a paragraph and T for a table, so the tables are blocks 4 and 6.
  // ASSERT stops here on a mismatch, before the indexed accesses below.
  ASSERT_EQ(c.shape(), QStringLiteral("PPPPTPTPP"));
  EXPECT_EQ(c.blocks[0].p.text, QStringLiteral("职代会\n选 举 报 告 单"));
  EXPECT_TRUE(c.blocks[2].p.text.contains(
      QStringLiteral("收回选票4 张，其中有效票 3 张，废票 1 张，弃权票 0 张。")));
  EXPECT_EQ(c.blocks[6].t.cell(2, 2), QStringLiteral("王五"));
  EXPECT_EQ(c.blocks[8].p.text, QDate::currentDate().toString(QStringLiteral("yyyy年M月d日   ")));
}

TEST_F(ConsoleDocumentsTest, BallotPapersNeverReplaceEarlierOnes) {
  win.pf.addCandidates({QStringLiteral("张三")});
  OperatorConsole& w = win.create();
  // This number must come back in the last line of the paper, as 不得多于7人.
  w.session().mutableRunState().seats = 7;
  Action(w, "makeBallotPaperAction")->trigger();
  Action(w, "makeBallotPaperAction")->trigger();

  ASSERT_EQ(win.prompter.openedExternally.size(), 2);
  EXPECT_NE(win.prompter.openedExternally[0], win.prompter.openedExternally[1]);
  // Two different names alone would not prove that both files are still on disk.
  EXPECT_EQ(documents().size(), 2);
  for (const QString& path : win.prompter.openedExternally) {
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("选票_")));
    const test::DocxContent c = test::ReadDocx(path);
    ASSERT_EQ(c.shape(), QStringLiteral("PPTPTPPPPP"));
    EXPECT_EQ(c.blocks[2].t.row(1),
              QStringList({QStringLiteral("候选人姓名"), QStringLiteral("张三")}));
    EXPECT_EQ(c.blocks[9].p.text,
              QStringLiteral("3、本张选票所选人数不得多于7人，多者该选票作废。"));
  }
}

TEST_F(ConsoleDocumentsTest, DocumentThatCannotBeStoredShowsTheLinkFailureOnly) {
  test::WriteAll(documentsFolder(), "in the way");  // a file where the folder belongs
  OperatorConsole& w = win.create();
  for (const auto& command :
       std::vector<std::function<void()>>{[&] { Action(w, "reportByNumberAction")->trigger(); },
                                          [&] { Action(w, "makeBallotPaperAction")->trigger(); }}) {
    win.prompter.clear();
    command();
    // Equal lists from all() and errors() mean that the one thing shown was the error.
    EXPECT_EQ(win.prompter.all(), QStringList(QStringLiteral("Word连接失败")));
    EXPECT_EQ(win.prompter.errors(), QStringList(QStringLiteral("Word连接失败")));
    EXPECT_TRUE(win.prompter.openedExternally.isEmpty());
    EXPECT_FALSE(w.isMinimized());
  }
  EXPECT_EQ(test::ReadAll(documentsFolder()), QByteArray("in the way"));
}

TEST_F(ConsoleDocumentsTest, WithoutAViewerTheOperatorIsToldWhereTheFileIs) {
  OperatorConsole& w = win.create();
  win.prompter.externalOpenSucceeds = false;
  Action(w, "makeBallotPaperAction")->trigger();
  ASSERT_EQ(win.prompter.openedExternally.size(), 1);
  ASSERT_EQ(win.prompter.messages().size(), 1);
  EXPECT_TRUE(win.prompter.messages().first().contains(
      QDir::toNativeSeparators(win.prompter.openedExternally.first())));
  EXPECT_TRUE(win.prompter.errors().isEmpty());
  EXPECT_FALSE(w.isMinimized());
  EXPECT_TRUE(QFileInfo::exists(win.prompter.openedExternally.first()));
  EXPECT_EQ(win.prompter.messages().first(),
            QStringLiteral("文档已保存为：") +
                QDir::toNativeSeparators(win.prompter.openedExternally.first()));
  // Its button opens the folder that holds the document.
  win.prompter.openSavedFolder = true;
  Action(w, "makeBallotPaperAction")->trigger();
  // The failed opening is recorded too: index 0 is the first paper, 1 the second, and 2 the folder
  // opened after it.
  ASSERT_EQ(win.prompter.openedExternally.size(), 3);
  EXPECT_EQ(win.prompter.openedExternally.last(),
            QFileInfo(win.prompter.openedExternally.at(1)).absolutePath());
  EXPECT_FALSE(w.isMinimized());
}

}  // namespace
}  // namespace qm
