/*
 * Types documents through DocxWriter, saves the bytes as a file and reads them back with the test
 * reader, so the checks see what the package holds and not the writer's own state. The writer
 * works like a cursor: font, size and alignment are set first and apply to what is typed next, and
 * tables go in at the insertion point. The reader's shape string has one letter per block, P for a
 * paragraph and T for a table. The last two tests save ready bytes under a dated name with
 * SaveNewDocument.
 */
#include "documents/docx_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "documents/document_file.h"
#include "documents/docx_reader.h"
#include "support/test_util.h"

namespace qm {
namespace {

using test::DocxContent;
using A = DocxWriter::Alignment;
using B = DocxWriter::Border;

// The temporary folder is deleted when this returns, so the result must already hold everything
// read from the package; the file cannot be opened again afterwards.
DocxContent RoundTrip(const DocxWriter& doc) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.docx"));
  test::WriteAll(path, doc.toDocx());
  return test::ReadDocx(path);
}

TEST(DocxWriter, PackageHoldsTheWellFormedParts) {
  DocxWriter doc;
  doc.setTitle(QStringLiteral("一行\r\n二行\r\n唱票报告"));
  doc.typeText(QStringLiteral("x"));
  const DocxContent c = RoundTrip(doc);
  EXPECT_EQ(c.error, QString());
  for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                           "word/styles.xml", "word/_rels/document.xml.rels"})
    EXPECT_TRUE(c.parts.contains(QLatin1String(part))) << part;
  // Each CR LF pair becomes one space, not two, so the three lines of the title end up on one
  // line.
  EXPECT_EQ(c.title, QStringLiteral("一行 二行 唱票报告"));
}

TEST(DocxWriter, ParagraphEndCarriesFontAndAlignmentAndEmptyParagraphsKeepTheirFont) {
  DocxWriter doc;
  doc.setFontSize(20);
  doc.setFontName(QStringLiteral("黑体"));
  doc.setAlignment(A::Center);
  // A CR LF inside typed text breaks the line within the paragraph; only typeParagraph ends it.
  // The next typeText therefore continues the same paragraph, which reads back as three lines.
  doc.typeText(QStringLiteral("甲\r\n乙\r\n"));
  doc.typeText(QStringLiteral("丙 Abc"));
  doc.typeParagraph();
  // The second call ends a paragraph without text. It keeps the font, size and alignment in force
  // at this point, although all three change before anything else is typed.
  doc.typeParagraph();
  doc.setFontName(QStringLiteral("宋体"));
  // WordprocessingML stores sizes in half-points, so a fractional size such as 10.5 has to survive
  // as 21.
  doc.setFontSize(10.5);
  doc.setAlignment(A::Right);
  // XML consumers may drop blanks at the ends of a text run unless it is marked to preserve them.
  doc.typeText(QStringLiteral("  blanks kept  "));

  const DocxContent c = RoundTrip(doc);
  ASSERT_EQ(c.shape(), QStringLiteral("PPP"));
  const auto& head = c.blocks[0].p;
  EXPECT_EQ(head.text, QStringLiteral("甲\n乙\n丙 Abc"));
  EXPECT_EQ(head.font, QStringLiteral("黑体"));  // eastAsia, ascii, hAnsi and cs alike
  EXPECT_EQ(head.size, 20);
  EXPECT_EQ(head.jc, QStringLiteral("center"));
  const auto& empty = c.blocks[1].p;
  EXPECT_EQ(empty.text, QString());
  EXPECT_EQ(empty.font, QStringLiteral("黑体"));
  EXPECT_EQ(empty.size, 20);
  EXPECT_EQ(empty.jc, QStringLiteral("center"));
  const auto& last = c.blocks[2].p;
  EXPECT_EQ(last.text, QStringLiteral("  blanks kept  "));
  EXPECT_EQ(last.font, QStringLiteral("宋体"));
  EXPECT_EQ(last.size, 10.5);
  EXPECT_EQ(last.jc, QStringLiteral("right"));
}

// A table inserted into the empty paragraph after a line takes that
// paragraph's place; the end of the document is then the paragraph after the
// table, with no empty paragraph in between.
TEST(DocxWriter, TableAtInsertionPointIsFollowedByTheParagraphTypingGoesOnIn) {
  DocxWriter doc;
  doc.setFontName(QStringLiteral("宋体"));
  doc.setFontSize(14);
  doc.typeText(QStringLiteral("above"));
  doc.typeParagraph();
  DocxWriter::Table t = doc.addTable(2, 3);
  t.setCellText(1, 1, QStringLiteral("a"));
  t.setCellText(2, 3, QStringLiteral("z"));
  // Leaves the table cells for the paragraph behind the last table, which is where "below" has to
  // land.
  doc.endKey();
  doc.typeText(QStringLiteral("below"));
  // Mid-paragraph: the text splits around the new table.
  doc.homeKey();
  doc.typeText(QStringLiteral("12"));
  DocxWriter::Table second = doc.addTable(1, 1);
  // Tables are numbered from 1 in document order, not in order of creation. The new table stands
  // before the first one, so it gets 1 and the older table moves to 2.
  EXPECT_EQ(second.index(), 1);
  EXPECT_EQ(doc.tableCount(), 2);

  const DocxContent c = RoundTrip(doc);
  ASSERT_EQ(c.shape(), QStringLiteral("PTPTP"));
  EXPECT_EQ(c.blocks[0].p.text, QStringLiteral("12"));
  EXPECT_EQ(c.blocks[2].p.text, QStringLiteral("above"));
  EXPECT_EQ(c.blocks[4].p.text, QStringLiteral("below"));
  EXPECT_EQ(c.blocks[4].p.font, QStringLiteral("宋体"));
  // Block 3 is the table created first: the later 1 by 1 table went in above it, as block 1.
  const test::DocTable& table = c.blocks[3].t;
  EXPECT_EQ(table.rows, 2);
  EXPECT_EQ(table.cols, 3);
  EXPECT_EQ(table.gridCols, 3);
  EXPECT_EQ(table.row(1), QStringList({QStringLiteral("a"), QString(), QString()}));
  EXPECT_EQ(table.row(2), QStringList({QString(), QString(), QStringLiteral("z")}));
  // The cells array counts from 0, unlike row() and setCellText, so this is row 2, column 3, the
  // cell holding "z". It has the font set before the table was added.
  EXPECT_EQ(table.cells[1][2].font, QStringLiteral("宋体"));
  EXPECT_EQ(table.cells[1][2].size, 14);
}

TEST(DocxWriter, BordersAndCentringOfASelectedTable) {
  DocxWriter doc;
  doc.typeText(QStringLiteral("left"));
  doc.typeParagraph();
  DocxWriter::Table t = doc.addTable(2, 2);
  t.setCellText(1, 1, QStringLiteral("x"));
  doc.endKey();
  doc.typeText(QStringLiteral("after"));
  for (B b : {B::Left, B::Right, B::Top, B::Bottom, B::InsideH, B::InsideV})
    t.setBorder(b, DocxWriter::LineStyle::Single);
  // With the table selected, the alignment set next goes to its cells and leaves the paragraphs
  // around it alone.
  t.select();
  doc.setAlignment(A::Center);
  // Typing goes on after the table, not into it.
  doc.typeText(QStringLiteral("!"));

  const DocxContent c = RoundTrip(doc);
  ASSERT_EQ(c.shape(), QStringLiteral("PTP"));
  EXPECT_EQ(c.blocks[0].p.jc, QStringLiteral("left"));
  EXPECT_EQ(c.blocks[2].p.jc, QStringLiteral("left"));
  // The insertion point after a selected table is the start of the paragraph that follows, so the
  // mark lands before the text already there.
  EXPECT_EQ(c.blocks[2].p.text, QStringLiteral("!after"));
  const test::DocTable& table = c.blocks[1].t;
  for (const auto& row : table.cells)
    for (const auto& cell : row) EXPECT_EQ(cell.jc, QStringLiteral("center"));
  const QMap<QString, QString> single{{QStringLiteral("top"), QStringLiteral("single")},
                                      {QStringLiteral("left"), QStringLiteral("single")},
                                      {QStringLiteral("bottom"), QStringLiteral("single")},
                                      {QStringLiteral("right"), QStringLiteral("single")},
                                      {QStringLiteral("insideH"), QStringLiteral("single")},
                                      {QStringLiteral("insideV"), QStringLiteral("single")}};
  // The whole map is compared, so a missing edge fails as much as an extra one.
  EXPECT_EQ(table.borders, single);
}

TEST(DocxWriter, TextXmlCannotCarryIsDroppedAndMarkupIsEscaped) {
  DocxWriter doc;
  DocxWriter::Table t = doc.addTable(1, 1);
  // XML 1.0 forbids the character 0x01 even in escaped form, while a tab is allowed and must stay.
  // A hex escape in C++ takes in every hex digit that follows; here the "<" ends it.
  t.setCellText(1, 1, QStringLiteral("a\x01<b>&\"c\"\tx"));
  doc.endKey();
  // "]]>" may not stand literally in XML text, and an unescaped closing tag would end the run
  // early.
  doc.typeText(QStringLiteral("]]></w:t>\x1f"));
  const DocxContent c = RoundTrip(doc);
  EXPECT_EQ(c.error, QString());
  ASSERT_EQ(c.shape(), QStringLiteral("TP"));
  EXPECT_EQ(c.blocks[0].t.cell(1, 1), QStringLiteral("a<b>&\"c\"\tx"));
  EXPECT_EQ(c.blocks[1].p.text, QStringLiteral("]]></w:t>"));
}

TEST(DocxWriter, MissingTablesCellsAndBordersAreErrors) {
  DocxWriter doc;
  // Tables count from 1, so a new document has not even a first one.
  EXPECT_THROW(doc.table(1), std::out_of_range);
  EXPECT_THROW(doc.addTable(0, 3), std::out_of_range);
  DocxWriter::Table t = doc.addTable(2, 3);
  EXPECT_THROW(t.setCellText(3, 1, QStringLiteral("x")), std::out_of_range);
  EXPECT_THROW(t.setCellText(1, 0, QStringLiteral("x")), std::out_of_range);
  EXPECT_THROW(t.setBorder(B(-7), DocxWriter::LineStyle::Single), std::out_of_range);
  // One table exists by now. The refused addTable(0, 3) must not have left another behind, or
  // number 2 would be found.
  EXPECT_THROW(doc.table(2), std::out_of_range);
}

TEST(SaveNewDocument, NeverReplacesAnEarlierFileAndLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("文档"));
  // The same moment is passed to both saves, which forces the same file name; the second one then
  // gets the suffix _2.
  const QDateTime when(QDate(2026, 12, 16), QTime(14, 30, 5));
  QString error;
  const QString first = SaveNewDocument("one", folder, QStringLiteral("唱票报告"),
                                        QStringLiteral("docx"), when, &error);
  const QString second = SaveNewDocument("two", folder, QStringLiteral("唱票报告"),
                                         QStringLiteral("docx"), when, &error);
  EXPECT_EQ(first, folder + QStringLiteral("/唱票报告_20261216_143005.docx"));
  EXPECT_EQ(second, folder + QStringLiteral("/唱票报告_20261216_143005_2.docx"));
  EXPECT_EQ(test::ReadAll(first), QByteArray("one"));
  EXPECT_EQ(test::ReadAll(second), QByteArray("two"));
  // Hidden files are counted too, since a leftover temporary file may be one.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(SaveNewDocument, FolderThatCannotBeMadeFails) {
  QTemporaryDir dir;
  const QString blocker = dir.filePath(QStringLiteral("文档"));
  // A plain file occupying the folder's name blocks its creation whatever rights the test runs
  // with.
  test::WriteAll(blocker, "a file, not a folder");
  QString error;
  // Failure is reported as an empty path together with an error text, not as an exception.
  EXPECT_EQ(SaveNewDocument("x", blocker, QStringLiteral("选票"), QStringLiteral("docx"),
                            QDateTime::currentDateTime(), &error),
            QString());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(test::ReadAll(blocker), QByteArray("a file, not a folder"));
}

}  // namespace
}  // namespace qm
