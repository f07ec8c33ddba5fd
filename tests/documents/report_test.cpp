/*
 * Fills a candidate table, builds the counting report from it and reads the finished .docx back,
 * so the checks run on the document's paragraphs and tables rather than on writer calls.
 * Candidates and their votes travel through the database: add() stores them in abc, and build()
 * then opens the database and hands it to BuildCountingReport. Ballot counters, title, date and
 * sort order come from ReportInput instead, so the summary figures need not agree with the table.
 * Candidates must therefore be added before build() is called.
 */
#include "documents/report.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "documents/docx_reader.h"
#include "support/test_util.h"

namespace qm {
namespace {

using test::DocParagraph;
using test::DocTable;
using test::DocxContent;

// The last caption starts with a space. Header rows are compared exactly, so the space is part of
// the expected layout.
const QStringList kHeader = {QStringLiteral("序号"), QStringLiteral("姓名"),
                             QStringLiteral("赞成票数"), QStringLiteral("不赞成票数"),
                             QStringLiteral(" 弃权票数")};

class ReportTest : public ::testing::Test {
 protected:
  test::ProgramFolder folder;
  QTemporaryDir out;

  // Candidates with their yes, no and blank counts.
  void add(const QString& name, int yes, int no, int blank, bool writeIn = false) {
    folder.addCandidates({name}, writeIn);
    // The row is found by name, so it must have been inserted first and names must differ within a
    // test; two candidates of one name would both get these counts.
    folder.open().exec(QStringLiteral("update abc set zc=?,bzc=?,qq=? where xm=?"),
                       {yes, no, blank, name});
  }

  // Takes the report through a real file, and can be called repeatedly in a test because each call
  // writes r.docx anew. A read error is recorded without stopping here; callers assert the shape
  // before they index into blocks.
  DocxContent build(const ReportInput& in) {
    DocxWriter doc;
    Database db = folder.open();
    BuildCountingReport(doc, db, in);
    const QString path = out.filePath(QStringLiteral("r.docx"));
    test::WriteAll(path, doc.toDocx());
    DocxContent c = test::ReadDocx(path);
    EXPECT_EQ(c.error, QString());
    return c;
  }

  // The counters add up, 7 + 2 + 1 = 10. The title ends in a line break, as multi-line text input
  // does, so the tests also cover how the report joins it to its own heading line.
  static ReportInput input(int order = 0) {
    ReportInput in;
    in.counters = {.valid = 7, .invalid = 2, .abstained = 1, .total = 10};
    in.titleText = QStringLiteral("第一届职工代表大会\r\n");
    in.order = order;
    in.date = QDate(2026, 1, 5);
    return in;
  }
};

// The label tells which paragraph failed, since a failure is reported at these shared lines and
// not at the caller's.
void ExpectLook(const DocParagraph& p, const QString& font, double size, const QString& jc,
                const char* what) {
  EXPECT_EQ(p.font, font) << what;
  EXPECT_EQ(p.size, size) << what;
  EXPECT_EQ(p.jc, jc) << what;
}

void ExpectBorderedAndCentred(const DocTable& t) {
  // Together with the loop over the six sides this allows no further border entry.
  EXPECT_EQ(t.borders.size(), 6);
  for (const QString& side :
       {QStringLiteral("top"), QStringLiteral("left"), QStringLiteral("bottom"),
        QStringLiteral("right"), QStringLiteral("insideH"), QStringLiteral("insideV")})
    EXPECT_EQ(t.borders.value(side), QStringLiteral("single")) << side.toStdString();
  // Covers the header row too, which has the same look as the data rows.
  for (const auto& row : t.cells)
    for (const DocParagraph& cell : row)
      ExpectLook(cell, QStringLiteral("宋体"), 14, QStringLiteral("center"), "cell");
}

// With no write-ins the report has one table, and a sentence stands where the second caption and
// table would be. Each letter of the shape is one block, P for a paragraph and T for a table, so
// the T in fifth place is blocks[4].
TEST_F(ReportTest, WithoutWriteInsTheLineSayingSoFollowsTheOnlyTable) {
  add(QStringLiteral("张三"), 6, 3, 1);
  add(QStringLiteral("李四"), 8, 1, 1);
  const DocxContent c = build(input());
  ASSERT_EQ(c.shape(), QStringLiteral("PPPPTPPP"));
  const auto& b = c.blocks;
  const QString hei = QStringLiteral("黑体"), song = QStringLiteral("宋体");

  EXPECT_EQ(b[0].p.text, QStringLiteral("第一届职工代表大会\n选 举 报 告 单"));
  ExpectLook(b[0].p, hei, 20, QStringLiteral("center"), "heading");
  EXPECT_EQ(b[1].p.text, QString());
  ExpectLook(b[1].p, hei, 20, QStringLiteral("center"), "empty line");
  EXPECT_EQ(
      b[2].p.text,
      QStringLiteral("   本次选举应到代表    名，实到代表   名，发出选票   张，收回选票10 张，"
                     "其中有效票 7 张，废票 2 张，弃权票 1 张。"));
  ExpectLook(b[2].p, song, 14, QStringLiteral("left"), "summary");
  EXPECT_EQ(b[3].p.text, QStringLiteral("候选人票数如下:"));
  ExpectLook(b[3].p, song, 14, QStringLiteral("left"), "table caption");

  const DocTable& t = b[4].t;
  // Rows and columns count from 1 and the header is row 1, so two candidates make three rows and
  // 李四 is cell(3, 2).
  ASSERT_EQ(t.rows, 3);
  EXPECT_EQ(t.cols, 5);
  EXPECT_EQ(t.row(1), kHeader);
  EXPECT_EQ(t.row(2), QStringList({QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("6"),
                                   QStringLiteral("3"), QStringLiteral("1")}));
  EXPECT_EQ(t.cell(3, 2), QStringLiteral("李四"));
  ExpectBorderedAndCentred(t);

  EXPECT_EQ(b[5].p.text, QStringLiteral("本次选举无另选人。"));
  ExpectLook(b[5].p, song, 14, QStringLiteral("left"), "no write-ins");
  EXPECT_EQ(b[6].p.text, QStringLiteral("   计票人：                监票人："));
  ExpectLook(b[6].p, song, 14, QStringLiteral("left"), "signatures");
  // Month and day carry no leading zero, and the trailing spaces keep the right-aligned date off
  // the margin.
  EXPECT_EQ(b[7].p.text, QStringLiteral("2026年1月5日   "));
  ExpectLook(b[7].p, song, 14, QStringLiteral("right"), "date");
  // The document title drops the line break that ended the title text and puts a space before its
  // suffix.
  EXPECT_EQ(c.title, QStringLiteral("第一届职工代表大会 唱票报告"));
}

TEST_F(ReportTest, WriteInsGetTheirOwnTableInTheChosenOrder) {
  add(QStringLiteral("甲"), 2, 0, 0);
  add(QStringLiteral("乙"), 9, 0, 0);
  add(QStringLiteral("丙"), 5, 0, 0);
  add(QStringLiteral("丁"), 1, 0, 0, true);
  add(QStringLiteral("戊"), 4, 0, 0, true);
  // add() takes plain ints, so the null has to be set afterwards.
  folder.open().exec(QStringLiteral("update abc set qq=null where xm=?"), {QStringLiteral("戊")});

  struct Case {
    int order;
    QStringList candidates, writeIns;
  } cases[] = {
      {0,
       {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")},
       {QStringLiteral("丁"), QStringLiteral("戊")}},
      {1,
       {QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("甲")},
       {QStringLiteral("戊"), QStringLiteral("丁")}},
      {7,
       {QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("甲")},
       {QStringLiteral("戊"), QStringLiteral("丁")}},
  };
  // Order 0 keeps the order of insertion. Order 1 sorts by yes votes, highest first: 9, 5, 2 for
  // the candidates and 4, 1 for the write-ins. Order 7 has to give the same result as 1.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.order);
    const DocxContent c = build(input(k.order));
    ASSERT_EQ(c.shape(), QStringLiteral("PPPPTPTPP"));
    const DocTable& first = c.blocks[4].t;
    const DocTable& second = c.blocks[6].t;
    ASSERT_EQ(first.rows, 4);
    ASSERT_EQ(second.rows, 3);
    EXPECT_EQ(second.row(1), kHeader);
    QStringList names, writeIns;
    for (int r = 2; r <= 4; ++r) names << first.cell(r, 2);
    for (int r = 2; r <= 3; ++r) writeIns << second.cell(r, 2);
    EXPECT_EQ(names, k.candidates);
    EXPECT_EQ(writeIns, k.writeIns);
    ExpectBorderedAndCentred(first);
    ExpectBorderedAndCentred(second);
    EXPECT_EQ(c.blocks[5].p.text, QStringLiteral("另选人票数如下"));
    EXPECT_EQ(c.blocks[5].p.jc, QStringLiteral("left"));
    EXPECT_EQ(c.blocks[7].p.text, QStringLiteral("   计票人：                监票人："));
    // A null count is an empty cell.
    const int wuRow = k.order == 0 ? 3 : 2;
    // The number 5 stays with 戊, the fifth name added, whichever row it lands in; numbering
    // neither restarts in the second table nor follows the sort. A stored zero prints as 0, unlike
    // the null beside it.
    EXPECT_EQ(second.row(wuRow),
              QStringList({QStringLiteral("5"), QStringLiteral("戊"), QStringLiteral("4"),
                           QStringLiteral("0"), QString()}));
  }
}

// An empty election still gets its table, with the header as its sole row. Inner line breaks of
// the title survive as separate heading lines, and zero counters print as 0 rather than as gaps.
TEST_F(ReportTest, NoCandidatesZeroCountersAndATwoLineTitle) {
  ReportInput in = input();
  in.counters = {};
  in.titleText = QStringLiteral("甲单位\r\n第二次会议\r\n");
  in.date = QDate(2026, 12, 16);
  const DocxContent c = build(in);
  ASSERT_EQ(c.shape(), QStringLiteral("PPPPTPPP"));
  EXPECT_EQ(c.blocks[0].p.text, QStringLiteral("甲单位\n第二次会议\n选 举 报 告 单"));
  EXPECT_EQ(c.blocks[2].p.text,
            QStringLiteral("   本次选举应到代表    名，实到代表   名，发出选票   张，收回选票0 张，"
                           "其中有效票 0 张，废票 0 张，弃权票 0 张。"));
  const DocTable& t = c.blocks[4].t;
  EXPECT_EQ(t.rows, 1);
  EXPECT_EQ(t.row(1), kHeader);
  ExpectBorderedAndCentred(t);
  EXPECT_EQ(c.blocks[7].p.text, QStringLiteral("2026年12月16日   "));
}

TEST_F(ReportTest, AFailingQueryIsADatabaseError) {
  // Dropped over a connection of its own, so the report's query fails on a database that opens
  // normally.
  folder.open().exec(QStringLiteral("drop table abc"));
  DocxWriter doc;
  Database db = folder.open();
  EXPECT_THROW(BuildCountingReport(doc, db, input()), DbError);
}

}  // namespace
}  // namespace qm
