#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <variant>
#include <vector>

namespace qm {

// A small word-processor document built the way an operator types it: text
// goes in at an insertion point with the current font, a paragraph end
// carries font and alignment into the new paragraph, tables are inserted at
// the insertion point and filled cell by cell. The result is written as a
// WordprocessingML package (.docx).
//
// The document is a sequence of blocks, paragraphs and tables, and always
// ends with a paragraph; the insertion point is always in a body paragraph.
// A table inserted at the start of a paragraph goes in before it, so the
// paragraph (often the empty last one) becomes the one after the table.
class DocxWriter {
 public:
  // Paragraph alignment, with the word processor's numbering.
  enum class Alignment { Left = 0, Center = 1, Right = 2 };
  // The six borders of a table, with the word processor's numbering.
  enum class Border { Top = -1, Left = -2, Bottom = -3, Right = -4, InsideH = -5, InsideV = -6 };
  enum class LineStyle { None = 0, Single = 1 };

  struct Font {
    QString name;
    double size = 10.5;  // points
    bool operator==(const Font&) const = default;
  };

  // A table of the document, counted from 1 in document order. Rows and
  // columns are counted from 1. Throws std::out_of_range for a cell, table
  // or border that does not exist.
  class Table {
   public:
    int index() const { return index_; }
    int rows() const;
    int columns() const;
    void setCellText(int row, int column, const QString& text);
    QString cellText(int row, int column) const;
    void setBorder(Border border, LineStyle style);
    // Selects the whole table: the alignment and font set next apply to
    // every paragraph in it, until the insertion point moves.
    void select();

   private:
    friend class DocxWriter;
    Table(DocxWriter* w, int index) : w_(w), index_(index) {}
    DocxWriter* w_;
    int index_;
  };

  DocxWriter();

  // Starts over with one empty paragraph, the default font and left alignment.
  void newDocument();
  // The document's title, kept in its properties.
  void setTitle(const QString& title) { title_ = title; }

  // Font for the text typed next (and for the selected table).
  void setFontName(const QString& name);
  void setFontSize(double points);
  Font font() const { return font_; }
  // Alignment of the paragraph that holds the insertion point (or of every
  // paragraph of the selected table).
  void setAlignment(Alignment a);
  Alignment alignment() const;

  // Types text at the insertion point; CR LF, LF or CR starts a new line
  // within the paragraph.
  void typeText(const QString& text);
  // Ends the paragraph at the insertion point.
  void typeParagraph();
  // Inserts an empty table at the insertion point; its cells take the
  // current font and alignment.
  Table addTable(int rows, int columns);
  void endKey();
  void homeKey();

  int tableCount() const;
  Table table(int index);

  // The paragraphs of the body in order, tables left out; for inspection.
  QStringList paragraphTexts() const;

  // The .docx package.
  QByteArray toDocx() const;

 private:
  struct Run {
    QString text;
    Font font;
  };
  struct Paragraph {
    std::vector<Run> runs;
    Font markFont;  // the paragraph mark's font: what an empty paragraph shows
    Alignment align = Alignment::Left;
    int length() const;
    QString text() const;
  };
  struct TableBlock {
    int rows = 0;
    int cols = 0;
    std::vector<Paragraph> cells;  // row-major
    std::array<LineStyle, 6> borders{};
    Paragraph& cell(int r, int c);
    const Paragraph& cell(int r, int c) const;
    int charWidth() const;
    // Whether an even share of textWidth holds a character and the margins.
    bool fits(int textWidth, int cellMargin) const;
  };
  using Block = std::variant<Paragraph, TableBlock>;

  Paragraph& current();
  TableBlock& tableBlock(int index);
  const TableBlock& tableBlock(int index) const;
  int tableBlockPos(int index) const;
  void collapseSelection();
  void placeAt(int block, int offset);
  void insertRuns(Paragraph& p, int offset, const Run& run);

  QByteArray documentXml() const;
  QByteArray stylesXml() const;
  QByteArray coreXml() const;

  std::vector<Block> blocks_;
  int ip_ = 0;        // block of the paragraph holding the insertion point
  int offset_ = 0;    // characters before the insertion point in it
  int selected_ = 0;  // selected table, 0 when none
  Font font_;
  QString title_;
};

}  // namespace qm
