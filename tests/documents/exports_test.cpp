#include "documents/exports.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSaveFile>

#include "db/database.h"
#include "documents/xls_writer.h"
#include "support/test_util.h"
#include "support/xls_reader.h"
#include "tally/election.h"

namespace qm::test {
namespace {

// A program folder with candidates and, when asked, a ballot table, and a
// separate folder for the exported files.
struct ExportFixture : ::testing::Test {
  ProgramFolder folder;
  QTemporaryDir out;
  QString target = out.filePath(QStringLiteral("结果.xls"));

  QStringList FilesInOut() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(ExportFixture, summaryById_listsEveryCandidateWithWriteInFlag) {
  folder.addCandidates({QStringLiteral("张三"), QStringLiteral("李\"四\"")});
  folder.addCandidates({QStringLiteral("王五")}, true);
  Database db = folder.open();
  db.exec(QStringLiteral("update abc set zc=id*10, bzc=id, qq=7"));
  ExportSummary(db, target, SummaryOrder::ById);

  const ReadWorkbook book = ReadXls(target);
  ASSERT_EQ(book.error, FREEXL_OK);
  EXPECT_EQ(book.sheetName, QStringLiteral("<计票结果_序号>"));
  const ReadRows expected = {
      {T("序号"), T("姓名"), T("赞成票数"), T("不赞成票数"), T("弃权票数"), T("是否另选人")},
      {N(1), T("张三"), N(10), N(1), N(7), T("否")},
      {N(2), T("李\"四\""), N(20), N(2), N(7), T("否")},
      {N(3), T("王五"), N(30), N(3), N(7), T("是")},
  };
  EXPECT_EQ(Describe(book.rows), Describe(expected));
}

TEST_F(ExportFixture, summaryByYesCount_mostVotesFirstTiesByNumber) {
  folder.addCandidates(
      {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")});
  Database db = folder.open();
  db.exec(QStringLiteral(
      "update abc set zc = case id when 1 then 3 when 2 then 9 when 3 then 3 else 5 end"));
  ExportSummary(db, target, SummaryOrder::ByYesCount);

  const ReadWorkbook book = ReadXls(target);
  ASSERT_EQ(book.error, FREEXL_OK);
  EXPECT_EQ(book.sheetName, QStringLiteral("<计票结果_票数>"));
  ASSERT_EQ(book.rows.size(), 5u);
  QStringList order;
  for (size_t r = 1; r < book.rows.size(); ++r) order << std::get<QString>(book.rows[r][1]);
  EXPECT_EQ(order, (QStringList{QStringLiteral("乙"), QStringLiteral("丁"), QStringLiteral("甲"),
                                QStringLiteral("丙")}));
}

TEST_F(ExportFixture, ballotDetails_everyBallotEveryColumnUnsortedMarksAsText) {
  folder.addCandidates({QStringLiteral("张三"), QStringLiteral("O'Brien \"Jr\"")});
  Election e(folder.open());
  ASSERT_TRUE(e.CreateDetailTable());
  e.StoreBallots(BallotType::Valid, {MarkYes, MarkBlank}, 1);
  e.StoreBallots(BallotType::Invalid, {MarkYes, MarkNo}, 1);
  e.StoreBallots(BallotType::Abstained, {}, 1);
  // A candidate added later has no mark on the earlier ballots.
  e.db().exec(QStringLiteral("insert into abc(id,xm,nxr) values(3,'另选',1)"));
  e.AddDetailColumn(QStringLiteral("另选"));
  e.StoreBallots(BallotType::Valid, {MarkNo, MarkNo, MarkYes}, 1);

  ExportBallotDetails(e.db(), target);
  const ReadWorkbook book = ReadXls(target);
  ASSERT_EQ(book.error, FREEXL_OK);
  EXPECT_EQ(book.sheetName, QStringLiteral("<计票明细>"));
  const ReadRows expected = {
      {T("id"), T("票类型"), T("张三"), T("O'Brien \"Jr\""), T("另选")},
      {N(1), T("有效票"), T("O"), T(" "), E},
      {N(2), T("废票"), T("O"), T("X"), E},
      {N(3), T("弃权票"), E, E, E},
      {N(4), T("有效票"), T("X"), T("X"), T("O")},
  };
  EXPECT_EQ(Describe(book.rows), Describe(expected));
}

TEST_F(ExportFixture, noBallots_detailsAndStatisticsHoldTheHeaderRowOnly) {
  folder.addCandidates({QStringLiteral("张三"), QStringLiteral("李四")});
  Election e(folder.open());
  ASSERT_TRUE(e.CreateDetailTable());

  ExportBallotDetails(e.db(), target);
  EXPECT_EQ(Describe(ReadXls(target).rows),
            Describe({{T("id"), T("票类型"), T("张三"), T("李四")}}));

  const QStringList columns = DetailCandidateColumns(e.db());
  EXPECT_EQ(columns, (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
  ExportDetailStatistics(e.db(), columns, target);
  const ReadWorkbook book = ReadXls(target);
  EXPECT_EQ(book.sheetName, QStringLiteral("<明细统计>"));
  EXPECT_EQ(Describe(book.rows), Describe({{T("票数"), T("张三"), T("李四")}}));
}

TEST_F(ExportFixture, statistics_oneRowPerMarkCombinationAbstainedTogether) {
  folder.addCandidates({QStringLiteral("张\"三"), QStringLiteral("李四")});
  Election e(folder.open());
  ASSERT_TRUE(e.CreateDetailTable());
  e.StoreBallots(BallotType::Valid, {MarkYes, MarkNo}, 3);
  e.StoreBallots(BallotType::Abstained, {}, 2);
  e.StoreBallots(BallotType::Valid, {MarkBlank, MarkYes}, 1);
  e.StoreBallots(BallotType::Invalid, {MarkYes, MarkNo}, 1);  // same marks, other type: same row
  e.StoreBallots(BallotType::Abstained, {}, 1);

  const QStringList columns = DetailCandidateColumns(e.db());
  ExportDetailStatistics(e.db(), columns, target);
  const ReadWorkbook book = ReadXls(target);
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_FALSE(book.rows.empty());
  EXPECT_EQ(Describe({book.rows[0]}), Describe({{T("票数"), T("张\"三"), T("李四")}}));
  // No order is promised: compare the data rows as a set.
  QStringList rows;
  for (size_t r = 1; r < book.rows.size(); ++r)
    rows << QString::fromStdString(Describe({book.rows[r]}));
  rows.sort();
  QStringList expected;
  for (const auto& row :
       ReadRows{{N(2 + 1), E, E}, {N(4), T("O"), T("X")}, {N(1), T(" "), T("O")}}) {
    expected << QString::fromStdString(Describe({row}));
  }
  expected.sort();
  EXPECT_EQ(rows, expected);
}

TEST_F(ExportFixture, candidateColumns_missingTableThrowsNoCandidatesIsEmpty) {
  Database db = folder.open();
  EXPECT_THROW(DetailCandidateColumns(db), DbError);
  Election e(folder.open());
  ASSERT_TRUE(e.CreateDetailTable());  // no candidates: id and 票类型 only
  EXPECT_TRUE(DetailCandidateColumns(db).isEmpty());
}

TEST_F(ExportFixture, missingBallotTable_detailsFailWithoutFile) {
  Database db = folder.open();
  EXPECT_THROW(ExportBallotDetails(db, target), DbError);
  EXPECT_TRUE(FilesInOut().isEmpty());
}

TEST_F(ExportFixture, existingFile_isReplaced) {
  folder.addCandidates({QStringLiteral("张三")});
  WriteAll(target, QByteArrayLiteral("an older file, not a workbook"));
  Database db = folder.open();
  ExportSummary(db, target, SummaryOrder::ById);
  const ReadWorkbook book = ReadXls(target);
  ASSERT_EQ(book.error, FREEXL_OK);
  EXPECT_EQ(book.rows.size(), 2u);
  EXPECT_EQ(FilesInOut(), QStringList{QStringLiteral("结果.xls")});
}

TEST_F(ExportFixture, missingFolder_failsWithoutFile) {
  Database db = folder.open();
  const QString path = out.filePath(QStringLiteral("没有/结果.xls"));
  EXPECT_THROW(ExportSummary(db, path, SummaryOrder::ById), ExportWriteError);
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_TRUE(
      QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(ExportFixture, writeFailingHalfway_keepsTheOldFileAndLeavesNothingElse) {
  folder.addCandidates({QStringLiteral("张三")});
  const QByteArray old = QByteArrayLiteral("the previous export");
  WriteAll(target, old);
  // A disk that fails after half the bytes, through the same temporary-file
  // mechanism as the real writer.
  int calls = 0;
  const ExportFileWriter failing = [&](const QString& path, const QByteArray& bytes) {
    ++calls;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes.left(bytes.size() / 2));
    return false;  // never committed
  };
  Database db = folder.open();
  EXPECT_THROW(ExportSummary(db, target, SummaryOrder::ById, failing), ExportWriteError);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ReadAll(target), old);
  EXPECT_EQ(FilesInOut(), QStringList{QStringLiteral("结果.xls")});
}

TEST_F(ExportFixture, moreColumnsThanASheetHolds_failsWithoutFile) {
  QStringList names;
  for (int i = 1; i <= 300; ++i) names << QStringLiteral("候选人%1").arg(i);
  folder.addCandidates(names);
  Election e(folder.open());
  ASSERT_TRUE(e.CreateDetailTable());
  e.StoreBallots(BallotType::Abstained, {}, 1);
  int writes = 0;
  const ExportFileWriter counting = [&](const QString& p, const QByteArray& b) {
    ++writes;
    return WriteExportFile(p, b);
  };

  EXPECT_THROW(ExportBallotDetails(e.db(), target, counting), XlsError);
  EXPECT_THROW(ExportDetailStatistics(e.db(), DetailCandidateColumns(e.db()), target, counting),
               XlsError);
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(FilesInOut().isEmpty());
}

}  // namespace
}  // namespace qm::test
