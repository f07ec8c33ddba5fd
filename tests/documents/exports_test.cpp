/*
 * Exports summaries, ballot details and mark statistics from a database filled by the test, then
 * reads the files back with separate readers and compares the cells. The candidate table feeds the
 * summaries; the ballot table, which must be created before ballots are stored, feeds the other
 * two. The file extension selects .xls or .xlsx, and the .xls limits on rows and columns are
 * tested from both sides. The failure tests replace the file writer or cap the file size, and
 * check that no partial file appears and an earlier one survives.
 */
#include "documents/exports.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <QSaveFile>
#include <csignal>
#include <map>
#include <set>

#include "db/database.h"
#include "documents/xls_writer.h"
#include "support/test_util.h"
#include "support/xls_reader.h"
#include "support/xlsx_reader.h"
#include "tally/election.h"

namespace qm::test {
namespace {

// A program folder with candidates and, when asked, a ballot table, and a
// separate folder for the exported files.
struct ExportFixture : ::testing::Test {
  ProgramFolder folder;
  QTemporaryDir out;
  // Members are initialised in the order of declaration, so this has to stay below the folder it
  // takes its path from.
  QString target = out.filePath(QStringLiteral("结果.xls"));

  // Includes hidden files, so a temporary file left by a failed export counts as well.
  QStringList FilesInOut() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(ExportFixture, summaryById_listsEveryCandidateWithWriteInFlag) {
  folder.addCandidates({QStringLiteral("张三"), QStringLiteral("李\"四\"")});
  folder.addCandidates({QStringLiteral("王五")}, true);
  Database db = folder.open();
  // Each count column gets different values, so two columns exchanged by mistake would show.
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
  // 乙 has 9 votes and 丁 5. 甲 and 丙 both have 3 and follow in the order of their numbers.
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
  ASSERT_TRUE(e.createDetailTable());
  // The marks go by candidate in column order, and the last argument is the number of identical
  // ballots to store.
  e.storeBallots(BallotType::Valid, {MarkYes, MarkBlank}, 1);
  e.storeBallots(BallotType::Invalid, {MarkYes, MarkNo}, 1);
  e.storeBallots(BallotType::Abstained, {}, 1);
  // A candidate added later has no mark on the earlier ballots.
  e.db().exec(QStringLiteral("insert into abc(id,xm,nxr) values(3,'另选',1)"));
  // A late candidate needs both steps: the row in abc for the summaries and the column in the
  // ballot table for the marks. Ballots already stored keep no value there.
  e.addDetailColumn(QStringLiteral("另选"));
  e.storeBallots(BallotType::Valid, {MarkNo, MarkNo, MarkYes}, 1);

  ExportBallotDetails(e.db(), target);
  const ReadWorkbook book = ReadXls(target);
  ASSERT_EQ(book.error, FREEXL_OK);
  EXPECT_EQ(book.sheetName, QStringLiteral("<计票明细>"));
  // A blank mark is stored and exported as a single space, whereas a ballot without a mark for a
  // candidate leaves the cell empty. Ballot 1 shows both, under O'Brien and under 另选.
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
  ASSERT_TRUE(e.createDetailTable());

  ExportBallotDetails(e.db(), target);
  EXPECT_EQ(Describe(ReadXls(target).rows),
            Describe({{T("id"), T("票类型"), T("张三"), T("李四")}}));

  // The columns come from the ballot table rather than from abc and leave out id and 票类型. They are
  // passed on to the statistics, which makes one column of each.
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
  ASSERT_TRUE(e.createDetailTable());
  // Ballots are grouped by their marks alone. Three valid and one invalid ballot marked O, X make
  // a row of 4, and the abstentions stored in two lots, 2 and 1, make a row of 3.
  e.storeBallots(BallotType::Valid, {MarkYes, MarkNo}, 3);
  e.storeBallots(BallotType::Abstained, {}, 2);
  e.storeBallots(BallotType::Valid, {MarkBlank, MarkYes}, 1);
  e.storeBallots(BallotType::Invalid, {MarkYes, MarkNo}, 1);  // same marks, other type: same row
  e.storeBallots(BallotType::Abstained, {}, 1);

  const QStringList columns = DetailCandidateColumns(e.db());
  ExportDetailStatistics(e.db(), columns, target);
  const ReadWorkbook book = ReadXls(target);
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_FALSE(book.rows.empty());
  EXPECT_EQ(Describe({book.rows[0]}), Describe({{T("票数"), T("张\"三"), T("李四")}}));
  // No order is promised: compare the data rows as a set.
  QStringList rows;
  // Rows are turned into text so that both lists can be sorted and compared whatever order the
  // export used.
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
  // A second connection to the same database. The table created through it must be visible to the
  // first one, which is queried again below.
  Election e(folder.open());
  ASSERT_TRUE(e.createDetailTable());  // no candidates: id and 票类型 only
  EXPECT_TRUE(DetailCandidateColumns(db).isEmpty());
}

TEST_F(ExportFixture, missingBallotTable_detailsFailWithoutFile) {
  Database db = folder.open();
  // The query fails before anything is written, so not even an empty file may remain.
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
  // The export does not create missing folders; it reports the failed write as an exception.
  EXPECT_THROW(ExportSummary(db, path, SummaryOrder::ById), ExportWriteError);
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_TRUE(
      QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(ExportFixture, writeFailingHalfway_keepsTheOldFileAndLeavesNothingElse) {
  folder.addCandidates({QStringLiteral("张三")});
  Database db = folder.open();
  for (const QString& name : {QStringLiteral("结果.xls"), QStringLiteral("结果.xlsx")}) {
    SCOPED_TRACE(name.toStdString());
    const QString path = out.filePath(name);
    const QByteArray old = QByteArrayLiteral("the previous export");
    WriteAll(path, old);
    // A disk that fails after half the bytes, through the same temporary-file
    // mechanism as the real writer.
    int calls = 0;
    // QSaveFile writes to a temporary file and replaces the target only on commit. Leaving without
    // a commit discards the half that was written, so the old file should be untouched.
    const ExportFileWriter failing = [&](const QString& p, const QByteArray& bytes) {
      ++calls;
      QSaveFile f(p);
      if (!f.open(QIODevice::WriteOnly)) return false;
      f.write(bytes.left(bytes.size() / 2));
      return false;  // never committed
    };
    EXPECT_THROW(ExportSummary(db, path, SummaryOrder::ById, failing), ExportWriteError);
    // A failed write is not tried again.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ReadAll(path), old);
  }
  EXPECT_EQ(FilesInOut(), (QStringList{QStringLiteral("结果.xls"), QStringLiteral("结果.xlsx")}));
}

// An election whose sheets are wider than .xls allows: 300 candidates.
struct WideElection : ExportFixture {
  // One abstention is enough, because the width comes from the candidates: the details have 300
  // columns plus id and type, 302 in all, and the statistics 300 plus the count, 301.
  void SetUp() override {
    QStringList names;
    for (int i = 1; i <= 300; ++i) names << QStringLiteral("候选人%1").arg(i);
    folder.addCandidates(names);
    Election e(folder.open());
    ASSERT_TRUE(e.createDetailTable());
    e.storeBallots(BallotType::Abstained, {}, 1);
  }
};

TEST_F(WideElection, asXls_failsNamingTheLimitWithoutFile) {
  Database db = folder.open();
  int writes = 0;
  // Passes the work on to the real writer and counts the calls. A count of zero at the end proves
  // that the size is checked before any file is touched.
  const ExportFileWriter counting = [&](const QString& p, const QByteArray& b) {
    ++writes;
    return WriteExportFile(p, b);
  };
  // Pairs each export with the size announced for it beforehand. The text from XlsTooSmall and the
  // message of the exception must be the same.
  struct Case {
    std::function<void()> run;
    SheetSize size;
    const char* reason;
  } cases[] = {
      {[&] { ExportBallotDetails(db, target, counting); }, BallotDetailsSheetSize(db),
       "此表共 302 列，超出 .xls 文件 256 列的上限，请存为 .xlsx 文件。"},
      {[&] { ExportDetailStatistics(db, DetailCandidateColumns(db), target, counting); },
       DetailStatisticsSheetSize(db, DetailCandidateColumns(db)),
       "此表共 301 列，超出 .xls 文件 256 列的上限，请存为 .xlsx 文件。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(XlsTooSmall(c.size), QString::fromUtf8(c.reason));
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const XlsError& e) {
      EXPECT_EQ(e.message(), QString::fromUtf8(c.reason));
    }
  }
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(FilesInOut().isEmpty());
  // An empty text means the sheet fits: in the summary the 300 candidates are rows, not columns.
  EXPECT_EQ(XlsTooSmall(SummarySheetSize(db, true)), QString());
}

// Row limits: a ballot table longer than .xls allows still has few kinds of
// ballot, so its statistics fit.
TEST_F(ExportFixture, tooManyRowsForXls_detailsRefusedStatisticsFit) {
  folder.addCandidates({QStringLiteral("张三"), QStringLiteral("李四")});
  Election e(folder.open());
  ASSERT_TRUE(e.createDetailTable());
  // One ballot fewer than the row limit, since the header takes a row too: 65,535 + 1 = 65,536.
  ASSERT_TRUE(e.storeBallots(BallotType::Valid, {MarkYes, MarkNo}, XlsWriter::kMaxRows - 1));
  const QStringList columns = DetailCandidateColumns(e.db());
  EXPECT_EQ(XlsTooSmall(BallotDetailsSheetSize(e.db())), QString());
  ExportBallotDetails(e.db(), target);  // the header and 65,535 ballots: exactly full
  EXPECT_EQ(ReadXls(target).rows.size(), size_t(XlsWriter::kMaxRows));

  // A single further ballot tips the sheet over the limit, to 65,537 rows with the header.
  ASSERT_TRUE(e.storeBallots(BallotType::Abstained, {}, 1));
  EXPECT_EQ(XlsTooSmall(BallotDetailsSheetSize(e.db())),
            QStringLiteral("此表共 65537 行，超出 .xls 文件 65536 行的上限，请存为 .xlsx 文件。"));
  EXPECT_THROW(ExportBallotDetails(e.db(), target), XlsError);
  EXPECT_EQ(ReadXls(target).rows.size(), size_t(XlsWriter::kMaxRows));  // the old file stays

  const SheetSize statistics = DetailStatisticsSheetSize(e.db(), columns);
  // The header, one row for the 65,535 ballots marked alike and one for the abstention. The
  // columns are the count and the two candidates.
  EXPECT_EQ(statistics.rows, 3);
  EXPECT_EQ(statistics.columns, 3);
  ExportDetailStatistics(e.db(), columns, target);
  EXPECT_EQ(ReadXls(target).rows.size(), 3u);
}

// A scratch disk that fills up while the rows stream out: the library does
// not notice, so the export must, or a cut-off sheet is reported as written.
TEST_F(ExportFixture, xlsxScratchDiskFull_failsWithoutFile) {
  QStringList names;
  for (int i = 1; i <= 60; ++i) names << QStringLiteral("候选人%1").arg(i);
  folder.addCandidates(names);
  Election e(folder.open());
  ASSERT_TRUE(e.createDetailTable());
  for (int k = 0; k < 4; ++k) {
    std::vector<int> marks(60);
    // The marks run through 0, 1 and 2, shifted by one for each round; round 3 repeats round 0.
    // Four rounds of 500 copies give 2,000 ballots of 60 marks.
    for (int c = 0; c < 60; ++c) marks[size_t(c)] = (c + k) % 3;
    ASSERT_TRUE(e.storeBallots(BallotType::Valid, marks, 500));
  }
  const QString path = out.filePath(QStringLiteral("计票明细.xlsx"));
  // No file of the process may grow past 1 MB: the streamed rows (some 6 MB)
  // are cut off, the compressed book would be written whole.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default this signal ends the process when a write passes the limit. Once it is ignored, the
  // write fails with an error instead, as it would on a full disk.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered. An unprivileged process cannot raise its hard limit again, so
  // lowering that would spoil the second export and every later test.
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  QString failure;
  // The message is kept and checked later, because the limit applies to the whole process and has
  // to be lifted before anything else writes a file.
  try {
    ExportBallotDetails(e.db(), path);
  } catch (const XlsError& error) {
    failure = error.message();
  }
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(failure.contains(QStringLiteral("磁盘可能已满"))) << failure.toStdString();
  EXPECT_TRUE(FilesInOut().isEmpty());

  // The same call on the same data now succeeds, so the limit was the cause of the failure and the
  // failed attempt left nothing in the way.
  ExportBallotDetails(e.db(), path);  // with room again
  EXPECT_EQ(FilesInOut(), QStringList{QStringLiteral("计票明细.xlsx")});
}

// The four exports as .xlsx, read back by an independent reader, against
// ballots whose marks the test knows: a small and a large election (the
// large one beyond .xls), a write-in added after the first ballots, ballots
// of every type, names with quotes.
TEST_F(ExportFixture, xlsx_fourExportsMatchTheDatabaseAt12And300Candidates) {
  // The .xlsx reader runs on Python, so without it the test is skipped rather than failed.
  if (Python3().isEmpty()) GTEST_SKIP() << "python3 is missing";
  // Indexed by the stored mark: 0 is blank, 1 is yes and 2 is no.
  const QString markText[] = {QStringLiteral(" "), QStringLiteral("O"), QStringLiteral("X")};
  for (const int n : {12, 300}) {
    SCOPED_TRACE(n);
    ProgramFolder election;
    QStringList names;
    // Stops at n - 1 names, because the write-in added later takes number n. The names hold a
    // double and a single quote, which must survive both as column names in the database and as
    // text in the sheet.
    for (int i = 1; i < n; ++i) names << QStringLiteral("候选人\"%1'").arg(i);
    election.addCandidates(names);
    Election e(election.open());
    ASSERT_TRUE(e.createDetailTable());

    // What the sheets must hold, kept as the ballots are stored.
    ReadRows details = {{T("id"), T("票类型")}};
    for (const QString& name : names) details[0].emplace_back(name);
    // Keyed by the cells of a ballot as text, without its type, because the statistics merge
    // ballots of different types that have the same marks.
    std::map<std::vector<std::string>, int> kinds;  // statistics: marks → ballots
    // Stores one kind of ballot and notes what the sheets must show for it. The number k sets the
    // type, the marks and the copies, so every run produces the same data. A failed assertion in
    // here leaves only the lambda, not the test.
    auto store = [&](int k, int candidates) {
      const BallotType type = k % 6 == 0   ? BallotType::Abstained
                              : k % 6 == 1 ? BallotType::Invalid
                                           : BallotType::Valid;
      std::vector<int> marks;
      // Always n cells, even while only n - 1 candidates exist, so the early ballots already have
      // their empty cell for the write-in.
      std::vector<ReadCell> cells(static_cast<size_t>(n));  // empty: no mark stored
      if (type != BallotType::Abstained) {
        for (int c = 0; c < candidates; ++c) {
          // Spreads the three marks over candidates and ballots. For k = 2 the first three
          // candidates get 10 % 3 = 1, 17 % 3 = 2 and 24 % 3 = 0, that is O, X and blank.
          marks.push_back((c * 7 + k * 5) % 3);
          cells[size_t(c)] = markText[marks.back()];
        }
      }
      const int copies = 1 + k % 2;
      ASSERT_TRUE(e.storeBallots(type, marks, copies));
      for (int i = 0; i < copies; ++i) {
        // The header is already in the list, so its size before the row is added equals the id of
        // the next ballot, starting at 1.
        std::vector<ReadCell> row = {N(double(details.size())), BallotTypeText(type)};
        row.insert(row.end(), cells.begin(), cells.end());
        details.push_back(row);
      }
      std::vector<std::string> key;
      for (const ReadCell& c : cells) key.push_back(Describe(c));
      // Adds up instead of assigning, since a combination can return: the abstentions from k = 0,
      // 6 and 12 share the key of empty cells and make one row of 3.
      kinds[key] += copies;
    };
    for (int k = 0; k < 12; ++k) store(k, n - 1);
    // The write-in, added now: no mark on the earlier ballots.
    e.db().exec(QStringLiteral("insert into abc(id,xm,nxr) values(?,?,1)"),
                {n, QStringLiteral("另选人")});
    e.addDetailColumn(QStringLiteral("另选人"));
    details[0].emplace_back(QStringLiteral("另选人"));
    for (int k = 12; k < 18; ++k) store(k, n);

    // Counts chosen by the test, with ties.
    e.db().exec(QStringLiteral("update abc set zc=(id*37)%11, bzc=id, qq=3"));
    ReadRows byId = {
        {T("序号"), T("姓名"), T("赞成票数"), T("不赞成票数"), T("弃权票数"), T("是否另选人")}};
    for (int id = 1; id <= n; ++id) {
      byId.push_back({N(id), id < n ? ReadCell(names[id - 1]) : T("另选人"), N(id * 37 % 11), N(id),
                      N(3), id < n ? T("否") : T("是")});
    }
    ReadRows byYes = byId;
    // The list starts out in order of number and the sort is stable, so ties stay in that order.
    // Sorting begins after the header row.
    std::stable_sort(byYes.begin() + 1, byYes.end(), [](const auto& a, const auto& b) {
      return std::get<double>(a[2]) > std::get<double>(b[2]);
    });
    ReadRows statisticsHeader = {{T("票数")}};
    // Skips id and 票类型, which the statistics replace with the single column 票数.
    for (size_t c = 2; c < details[0].size(); ++c) statisticsHeader[0].push_back(details[0][c]);
    std::multiset<std::string> statistics;
    for (const auto& [key, count] : kinds) {
      // Spells a row exactly as Describe prints it, with a space after each cell and a line break
      // at the end, because the two are compared as text.
      std::string row = Describe(N(count)) + " ";
      for (const std::string& cell : key) row += cell + " ";
      statistics.insert(row + "\n");
    }

    const QString dir = out.filePath(QString::number(n));
    // Needed first, since an export into a missing folder fails.
    ASSERT_TRUE(QDir().mkpath(dir));
    // The last name ends in capitals: the choice of format must not depend on the case of the
    // extension.
    const QStringList paths = {
        dir + QStringLiteral("/序号.xlsx"), dir + QStringLiteral("/票数.xlsx"),
        dir + QStringLiteral("/明细.xlsx"), dir + QStringLiteral("/统计.XLSX")};
    ExportSummary(e.db(), paths[0], SummaryOrder::ById);
    ExportSummary(e.db(), paths[1], SummaryOrder::ByYesCount);
    ExportBallotDetails(e.db(), paths[2]);
    ExportDetailStatistics(e.db(), DetailCandidateColumns(e.db()), paths[3]);
    QString error;
    const std::vector<XlsxBook> books = ReadXlsx(paths, &error);
    ASSERT_EQ(books.size(), 4u) << error.toStdString();

    EXPECT_EQ(Describe(books[0].rows), Describe(byId));
    EXPECT_EQ(Describe(books[1].rows), Describe(byYes));
    EXPECT_EQ(Describe(books[2].rows), Describe(details));
    ASSERT_FALSE(books[3].rows.empty());
    EXPECT_EQ(Describe({books[3].rows[0]}), Describe(statisticsHeader));
    // A multiset keeps repeated rows, so a combination listed twice by mistake would not go
    // unnoticed.
    std::multiset<std::string> readStatistics;  // no order is promised
    for (size_t r = 1; r < books[3].rows.size(); ++r)
      readStatistics.insert(Describe({books[3].rows[r]}));
    EXPECT_EQ(readStatistics, statistics);

    // Laid out as the .xls files are.
    const QString sheets[] = {kSummaryByIdSheet, kSummaryByYesSheet, kDetailsSheet,
                              kStatisticsSheet};
    for (size_t i = 0; i < 4; ++i) {
      const XlsxBook& b = books[i];
      SCOPED_TRACE(sheets[i].toStdString());
      EXPECT_EQ(b.sheetNames, QStringList{sheets[i]});
      EXPECT_EQ(b.numberFormats, QStringList{QStringLiteral("General")});
      EXPECT_EQ(b.fonts, QStringList{QStringLiteral("宋体 12")});
      EXPECT_TRUE(b.printGridlines);
      EXPECT_EQ(b.paperSize, 9);  // A4
      EXPECT_EQ(b.titleRows, QStringLiteral("$1:$1"));
      EXPECT_EQ(b.titleColumns, QStringLiteral("$A:$A"));
      // Six columns fit a portrait page; a column per candidate does not.
      EXPECT_EQ(b.orientation, i < 2 ? QStringLiteral("portrait") : QStringLiteral("landscape"));
    }
    // "不赞成票数": five wide characters, ten columns of the default font, and one to spare.
    EXPECT_EQ(int(books[0].widths.at(QStringLiteral("D"))), 11);

    // Where .xls holds the sheets, both formats hold the same cells.
    if (n == 12) {
      // With 300 candidates the details are too wide for .xls, so the two formats can be compared
      // only for the small election.
      const QString xls = dir + QStringLiteral("/x.xls");
      ExportSummary(e.db(), xls, SummaryOrder::ByYesCount);
      EXPECT_EQ(Describe(ReadXls(xls).rows), Describe(books[1].rows));
      ExportBallotDetails(e.db(), xls);
      EXPECT_EQ(Describe(ReadXls(xls).rows), Describe(books[2].rows));
    }
  }
}

}  // namespace
}  // namespace qm::test
