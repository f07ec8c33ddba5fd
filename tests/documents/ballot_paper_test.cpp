/*
 * Writes ballot papers to a .docx file and reads them back with ReadDocx, so the checks see the
 * finished document and not the writer's state. Candidates come from the database in the test
 * folder, while title and number of seats are passed to build(), which returns the parsed blocks.
 * The tests address blocks by position, so they first assert the shape string or the number of
 * tables. Tests that run several cases empty the candidate table before filling it again.
 */
#include "documents/ballot_paper.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "documents/docx_reader.h"
#include "support/test_util.h"

namespace qm {
namespace {

using test::DocParagraph;
using test::DocTable;
using test::DocxContent;

class BallotPaperTest : public ::testing::Test {
 protected:
  test::ProgramFolder folder;
  QTemporaryDir out;

  // A read error is recorded by EXPECT and the content is returned all the same, so callers have
  // to check the shape before they index into the blocks.
  DocxContent build(const QString& title, int seats) {
    DocxWriter doc;
    Database db = folder.open();
    BuildBallotPaper(doc, db, title, seats);
    const QString path = out.filePath(QStringLiteral("b.docx"));
    test::WriteAll(path, doc.toDocx());
    DocxContent c = test::ReadDocx(path);
    EXPECT_EQ(c.error, QString());
    return c;
  }
};

// Font and size stand for the runs and the paragraph mark together. Where these disagree the
// reader gives a value that matches no expected one, so one comparison covers the paragraph.
void ExpectLook(const DocParagraph& p, const QString& font, double size, const QString& jc,
                const char* what) {
  EXPECT_EQ(p.font, font) << what;
  EXPECT_EQ(p.size, size) << what;
  EXPECT_EQ(p.jc, jc) << what;
}

// The six borders are the four outer edges and the inner horizontal and vertical lines. Blank
// cells are checked too, since a paragraph mark carries a font and size even without text.
void ExpectBorderedAndCentred(const DocTable& t) {
  EXPECT_EQ(t.borders.size(), 6);
  for (const QString& v : t.borders) EXPECT_EQ(v, QStringLiteral("single"));
  for (const auto& row : t.cells)
    for (const DocParagraph& cell : row)
      ExpectLook(cell, QStringLiteral("宋体"), 10, QStringLiteral("center"), "cell");
}

TEST_F(BallotPaperTest, HeadingTablesAndInstructionsInOrder) {
  folder.addCandidates({QStringLiteral("张三"), QStringLiteral("李四")});
  folder.addCandidates({QStringLiteral("王五")}, true);  // a write-in stands like any other
  const DocxContent c = build(QStringLiteral("第一届职工代表大会\r\n"), 5);
  // Heading, empty paragraph, names table, empty paragraph, write-in table, two empty paragraphs
  // and three instructions: these are blocks 0 to 9 in the checks below.
  ASSERT_EQ(c.shape(), QStringLiteral("PPTPTPPPPP"));
  const auto& b = c.blocks;
  const QString hei = QStringLiteral("黑体"), song = QStringLiteral("宋体");

  EXPECT_EQ(b[0].p.text, QStringLiteral("第一届职工代表大会\n选票"));
  ExpectLook(b[0].p, hei, 20, QStringLiteral("center"), "heading");
  EXPECT_EQ(b[1].p.text, QString());
  ExpectLook(b[1].p, hei, 20, QStringLiteral("center"), "after heading");

  const DocTable& names = b[2].t;
  ASSERT_EQ(names.rows, 2);
  EXPECT_EQ(names.row(1), QStringList({QStringLiteral("候选人姓名"), QStringLiteral("张三"),
                                       QStringLiteral("李四"), QStringLiteral("王五")}));
  EXPECT_EQ(names.row(2),
            QStringList({QStringLiteral("符   号"), QString(), QString(), QString()}));
  ExpectBorderedAndCentred(names);

  const DocTable& writeIns = b[4].t;
  ASSERT_EQ(writeIns.rows, 2);
  EXPECT_EQ(writeIns.row(1), QStringList({QStringLiteral("另选人姓名"), QString(), QString(),
                                          QString(), QString()}));
  EXPECT_EQ(writeIns.row(2),
            QStringList({QStringLiteral("符   号"), QString(), QString(), QString(), QString()}));
  ExpectBorderedAndCentred(writeIns);

  for (int i : {3, 5, 6}) {
    EXPECT_EQ(b[size_t(i)].p.text, QString()) << i;
    ExpectLook(b[size_t(i)].p, song, 10, QStringLiteral("center"), "empty paragraph");
  }
  // The quotation marks as printed: around X in the first instruction the
  // closing mark comes first.
  EXPECT_EQ(
      b[7].p.text,
      QStringLiteral("1、赞成候选人时，在其姓名下边\u201C符号\u201D栏内划个\u201C\u3007\u201D;"
                     "反对时划个\u201DX\u201C:弃权时不划任何符号，也不能另选他人。"
                     "符号不清视为作废。"));
  EXPECT_EQ(b[8].p.text,
            QStringLiteral("2、另选他人时，应在反对的候选人下边符号栏内\u201CX\u201D，"
                           "并在对应空格内填写自己愿意选举的人的姓名，并在其姓名下边符号栏内划个"
                           "\u201C\u3007\u201D，只写姓名不划\u201C\u3007\u201D者，视为放弃。"));
  EXPECT_EQ(b[9].p.text, QStringLiteral("3、本张选票所选人数不得多于5人，多者该选票作废。"));
  for (int i : {7, 8, 9})
    ExpectLook(b[size_t(i)].p, song, 10, QStringLiteral("left"), "instruction");
  // The document property joins title and suffix with a space where the heading has a line break.
  // The line end passed with the title appears in neither.
  EXPECT_EQ(c.title, QStringLiteral("第一届职工代表大会 选票"));
}

TEST_F(BallotPaperTest, CandidateTableHasOneColumnPerCandidate) {
  struct Case {
    int candidates;
    int seats;
  } cases[] = {{0, 1}, {1, 12}, {12, 7}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.candidates);
    QStringList names;
    for (int i = 1; i <= k.candidates; ++i) names << QStringLiteral("候选人%1").arg(i);
    // The folder lasts for the whole test, so the candidates of the previous case have to go
    // first.
    folder.open().exec(QStringLiteral("delete from abc"));
    folder.addCandidates(names);
    const DocxContent c = build(QString(), k.seats);
    ASSERT_EQ(c.shape(), QStringLiteral("PPTPTPPPPP"));
    EXPECT_EQ(c.blocks[0].p.text, QStringLiteral("选票"));
    const DocTable& t = c.blocks[2].t;
    ASSERT_EQ(t.rows, 2);
    // The label column counts as well: without candidates one column remains, and 12 candidates
    // make 13.
    ASSERT_EQ(t.cols, k.candidates + 1);
    EXPECT_EQ(t.gridCols, k.candidates + 1);
    EXPECT_EQ(t.row(1), QStringList(QStringLiteral("候选人姓名")) + names);
    EXPECT_EQ(t.cell(2, 1), QStringLiteral("符   号"));
    EXPECT_EQ(c.blocks[4].t.cols, 5);
    EXPECT_FALSE(c.landscape);
    EXPECT_EQ(c.blocks[9].p.text,
              QStringLiteral("3、本张选票所选人数不得多于%1人，多者该选票作废。").arg(k.seats));
  }
}

TEST_F(BallotPaperTest, LongListsStandInStackedBlocksOfMarkableCells) {
  constexpr int kMarkCell = 567;  // 10 mm in twips
  // Names are spread evenly: 70 in 6 blocks means four blocks of 12 and two of 11. Names of up to
  // nine characters need wider cells, so 40 of them take 5 blocks of 8 where shorter ones take 4
  // blocks of 10.
  struct Case {
    int candidates;
    int blocks;
    const char* namePattern;
  } cases[] = {{12, 1, "候选人%1"},   {40, 4, "候选人%1"},   {70, 6, "候选人%1"},
               {150, 13, "候选人%1"}, {250, 21, "候选人%1"}, {40, 5, "欧阳长名字候选%1"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.candidates << " " << k.namePattern);
    QStringList names;
    for (int i = 1; i <= k.candidates; ++i) names << QString::fromUtf8(k.namePattern).arg(i);
    folder.open().exec(QStringLiteral("delete from abc"));
    folder.addCandidates(names);
    const DocxContent c = build(QStringLiteral("第一届"), 5);
    const std::vector<DocTable> tables = c.tables();
    ASSERT_EQ(int(tables.size()), k.blocks + 1);  // and the write-in table
    EXPECT_FALSE(c.landscape) << "blocks fit a portrait page";
    QStringList seen;
    int widest = 0, narrowest = 1 << 30;
    for (int b = 0; b < k.blocks; ++b) {
      const DocTable& t = tables[size_t(b)];
      ASSERT_EQ(t.rows, 2);
      EXPECT_LE(t.cols, 13);
      EXPECT_EQ(t.cell(1, 1), QStringLiteral("候选人姓名"));
      EXPECT_EQ(t.cell(2, 1), QStringLiteral("符   号"));
      seen << t.row(1).mid(1);
      int total = 0;
      for (int w : t.gridWidths) {
        EXPECT_GE(w, kMarkCell);
        // The longest name in at most three lines of 10 pt characters.
        const qsizetype longest = std::max(names.constLast().size(), qsizetype(5));
        // A 10 pt character is 200 twips wide and the cell margins are 108 on either side. The
        // last name has the most digits and so is the longest: 9 characters need three per line, 3
        // * 200 + 216 = 816 twips. The minimum of 5 is the length of the label in the first
        // column.
        EXPECT_GE(w, (longest + 2) / 3 * 200 + 2 * 108);
        total += w;
      }
      EXPECT_LE(total, c.textWidth());
      widest = std::max(widest, t.cols);
      narrowest = std::min(narrowest, t.cols);
    }
    EXPECT_EQ(seen, names) << "every name once, in number order";
    // With the label included, blocks of 13 and 12 columns pass, 13 and 11 do not.
    EXPECT_LE(widest - narrowest, 1) << "blocks of even width";
    // Blocks stand apart: a table directly after another would join it.
    const QString shape = c.shape();
    EXPECT_FALSE(shape.contains(QStringLiteral("TT"))) << shape.toStdString();
  }
}

}  // namespace
}  // namespace qm
