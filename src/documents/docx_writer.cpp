/*
 * Keeps a document as a flat list of paragraph and table blocks and edits it through an insertion
 * point, made of a block index and an offset into that paragraph's text. Typing calls first drop
 * any table selection, then normalize the text, merge or split font runs, and move the offset on.
 * While a table is selected, font and alignment calls go to its cells instead of the current
 * paragraph. Offsets and lengths count UTF-16 units of normalized text, so they are comparable
 * across the methods.
 */
#include "documents/docx_writer.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

#include "documents/docx_text.h"

namespace qm {

namespace docx {

QString NormalizeText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    const char16_t u = c.unicode();
    if (u == u'\r') {
      out += QLatin1Char('\n');
      // Skipping the LF of a CR LF pair makes "a\r\nb" come out as "a\nb", one line end and not
      // two.
      if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
    } else if (u == u'\n' || u == u'\t') {
      out += c;
    } else if (u < 0x20 || u == 0xFFFE || u == 0xFFFF) {
      continue;
    } else if (c.isHighSurrogate()) {
      // A surrogate pair is copied whole and ++i steps over its second half; a half without its
      // partner is dropped.
      if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        out += c;
        out += text.at(++i);
      }
    } else if (c.isLowSurrogate()) {
      continue;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace docx

using docx::NormalizeText;

namespace {

int BorderSlot(DocxWriter::Border b) {
  // The enumerators run from -1 down to -6, so Top maps to slot 0 and InsideV to slot 5.
  const int slot = -int(b) - 1;
  if (slot < 0 || slot > 5) throw std::out_of_range("no such table border");
  return slot;
}

}  // namespace

// --- paragraphs and tables ----------------------------------------------------

int DocxWriter::Paragraph::length() const {
  int n = 0;
  for (const Run& r : runs) n += int(r.text.size());
  return n;
}

QString DocxWriter::Paragraph::text() const {
  QString s;
  for (const Run& r : runs) s += r.text;
  return s;
}

DocxWriter::Paragraph& DocxWriter::TableBlock::cell(int r, int c) {
  if (r < 1 || r > rows || c < 1 || c > cols) throw std::out_of_range("no such table cell");
  // In a table of 3 columns, cell (2, 3) is at (2 - 1) * 3 + 2 = 5.
  return cells[size_t((r - 1) * cols + (c - 1))];
}

const DocxWriter::Paragraph& DocxWriter::TableBlock::cell(int r, int c) const {
  // The cast is harmless because the other overload only checks the range and computes an index,
  // and the result becomes const again on return.
  return const_cast<TableBlock*>(this)->cell(r, c);
}

int DocxWriter::Table::rows() const {
  return w_->tableBlock(index_).rows;
}
int DocxWriter::Table::columns() const {
  return w_->tableBlock(index_).cols;
}

void DocxWriter::Table::setCellText(int row, int column, const QString& text) {
  Paragraph& p = w_->tableBlock(index_).cell(row, column);
  // Clearing the runs leaves the cell's mark font and alignment alone, so the new text takes the
  // formatting set on the cell earlier. Empty text leaves no run at all.
  p.runs.clear();
  const QString t = NormalizeText(text);
  if (!t.isEmpty()) p.runs.push_back({t, p.markFont});
}

QString DocxWriter::Table::cellText(int row, int column) const {
  return w_->tableBlock(index_).cell(row, column).text();
}

void DocxWriter::Table::setBorder(Border border, LineStyle style) {
  w_->tableBlock(index_).borders[size_t(BorderSlot(border))] = style;
}

void DocxWriter::Table::select() {
  w_->tableBlock(index_);  // checks the index
  w_->selected_ = index_;
}

// --- the document -----------------------------------------------------------

DocxWriter::DocxWriter() {
  newDocument();
}

void DocxWriter::newDocument() {
  font_ = Font{QStringLiteral("宋体"), 10.5};
  blocks_.clear();
  Paragraph p;
  p.markFont = font_;
  blocks_.emplace_back(p);
  ip_ = 0;
  offset_ = 0;
  selected_ = 0;
}

DocxWriter::Paragraph& DocxWriter::current() {
  // std::get throws std::bad_variant_access when ip_ names a table, so code that moves ip_ has to
  // land it on a paragraph.
  return std::get<Paragraph>(blocks_[size_t(ip_)]);
}

int DocxWriter::tableBlockPos(int index) const {
  int n = 0;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    // The && makes ++n run for tables only. With blocks paragraph, table, paragraph, table, index
    // 2 returns position 3; an index of 0 or less matches nothing and throws.
    if (std::holds_alternative<TableBlock>(blocks_[i]) && ++n == index) return int(i);
  }
  throw std::out_of_range("no such table");
}

DocxWriter::TableBlock& DocxWriter::tableBlock(int index) {
  return std::get<TableBlock>(blocks_[size_t(tableBlockPos(index))]);
}

const DocxWriter::TableBlock& DocxWriter::tableBlock(int index) const {
  return std::get<TableBlock>(blocks_[size_t(tableBlockPos(index))]);
}

int DocxWriter::tableCount() const {
  int n = 0;
  for (const Block& b : blocks_) n += std::holds_alternative<TableBlock>(b) ? 1 : 0;
  return n;
}

DocxWriter::Table DocxWriter::table(int index) {
  tableBlockPos(index);
  return Table(this, index);
}

// Typing with a table selected goes on in the paragraph after the table.
void DocxWriter::collapseSelection() {
  if (selected_ == 0) return;
  const int pos = tableBlockPos(selected_);
  selected_ = 0;
  placeAt(pos + 1, 0);
}

// Puts the insertion point into a paragraph; the current font becomes the
// font of the text just before it, as in any word processor.
void DocxWriter::placeAt(int block, int offset) {
  ip_ = block;
  offset_ = offset;
  const Paragraph& p = current();
  // The mark font stands when the paragraph is empty or the offset is 0. Otherwise the last run
  // begun before the offset decides: with runs of 3 and 4 units, offset 3 gives the first run's
  // font and offset 4 the second's.
  font_ = p.markFont;
  int seen = 0;
  for (const Run& r : p.runs) {
    if (offset == 0 || seen >= offset) break;
    font_ = r.font;
    seen += int(r.text.size());
  }
}

void DocxWriter::setFontName(const QString& name) {
  font_.name = name;
  // Only the name is replaced in the cells, so runs of different sizes keep their sizes. Outside a
  // selection, existing text is untouched and only an empty paragraph's mark follows the new font.
  if (selected_ != 0) {
    for (Paragraph& p : tableBlock(selected_).cells) {
      p.markFont.name = name;
      for (Run& r : p.runs) r.font.name = name;
    }
  } else if (current().length() == 0) {
    current().markFont = font_;
  }
}

void DocxWriter::setFontSize(double points) {
  font_.size = points;
  if (selected_ != 0) {
    for (Paragraph& p : tableBlock(selected_).cells) {
      p.markFont.size = points;
      for (Run& r : p.runs) r.font.size = points;
    }
  } else if (current().length() == 0) {
    current().markFont = font_;
  }
}

void DocxWriter::setAlignment(Alignment a) {
  if (selected_ != 0) {
    for (Paragraph& p : tableBlock(selected_).cells) p.align = a;
  } else {
    current().align = a;
  }
}

DocxWriter::Alignment DocxWriter::alignment() const {
  return std::get<Paragraph>(blocks_[size_t(ip_)]).align;
}

void DocxWriter::insertRuns(Paragraph& p, int offset, const Run& run) {
  int seen = 0;
  for (size_t i = 0; i < p.runs.size(); ++i) {
    Run& r = p.runs[i];
    const int len = int(r.text.size());
    // The <= gives a boundary between two runs to the earlier one, so the at == 0 case below
    // arises only at the very start of the paragraph. Typing at offset 3 between "abc" and "de"
    // extends "abc" if the fonts match, else adds a run after it.
    if (offset <= seen + len) {
      const int at = offset - seen;
      if (r.font == run.font) {
        r.text.insert(at, run.text);
      } else if (at == len) {
        p.runs.insert(p.runs.begin() + qsizetype(i) + 1, run);
      } else if (at == 0) {
        p.runs.insert(p.runs.begin() + qsizetype(i), run);
      } else {
        // The tail has to be copied before truncate cuts it off. At offset 1, "abcd" becomes "a",
        // the new run and "bcd". The insert may reallocate the runs, so r must not be used after
        // it.
        Run tail{r.text.mid(at), r.font};
        r.text.truncate(at);
        p.runs.insert(p.runs.begin() + qsizetype(i) + 1, {run, tail});
      }
      return;
    }
    seen += len;
  }
  p.runs.push_back(run);
}

void DocxWriter::typeText(const QString& text) {
  collapseSelection();
  const QString t = NormalizeText(text);
  // Empty text still ends a table selection, because the collapse has already happened.
  if (t.isEmpty()) return;
  Paragraph& p = current();
  insertRuns(p, offset_, Run{t, font_});
  // The length already includes the new text while offset_ is still the old one, so equality means
  // typing at the end. Adding 2 units to "abc" at offset 3 gives 5 - 2 = 3, and the mark takes the
  // font; at offset 1 it does not.
  if (offset_ == p.length() - int(t.size())) p.markFont = font_;
  offset_ += int(t.size());
}

void DocxWriter::typeParagraph() {
  collapseSelection();
  Paragraph& p = current();
  Paragraph next;
  next.align = p.align;
  next.markFont = font_;
  // Text after the insertion point moves into the new paragraph.
  int seen = 0;
  std::vector<Run> keep;
  for (const Run& r : p.runs) {
    const int len = int(r.text.size());
    // With runs of 3 and 4 units and offset 5, the first run stays, and the second is cut into 2
    // units that stay and 2 that move.
    if (seen + len <= offset_) {
      keep.push_back(r);
    } else if (seen >= offset_) {
      next.runs.push_back(r);
    } else {
      keep.push_back({r.text.left(offset_ - seen), r.font});
      next.runs.push_back({r.text.mid(offset_ - seen), r.font});
    }
    seen += len;
  }
  p.runs = std::move(keep);
  p.markFont = font_;
  // Inserting can reallocate the blocks and leave p dangling, so all changes to the old paragraph
  // come before this.
  blocks_.insert(blocks_.begin() + ip_ + 1, Block(std::move(next)));
  ++ip_;
  offset_ = 0;
}

DocxWriter::Table DocxWriter::addTable(int rows, int columns) {
  // Checked before anything changes, so a refused call keeps the selection and the text as they
  // were.
  if (rows < 1 || columns < 1) throw std::out_of_range("a table needs at least one row and column");
  collapseSelection();
  if (offset_ > 0) {
    // Mid-paragraph: the text before the insertion point stays above the table.
    typeParagraph();
  }
  const Paragraph& p = current();
  TableBlock t;
  t.rows = rows;
  t.cols = columns;
  Paragraph cell;
  cell.markFont = font_;
  cell.align = p.align;
  t.cells.assign(size_t(rows) * size_t(columns), cell);
  blocks_.insert(blocks_.begin() + ip_, Block(std::move(t)));
  ++ip_;  // the insertion point stays in the paragraph, now after the table
  // The new table sits at ip_ - 1, so counting tables before ip_ gives its number. Inserting at
  // the last block of table, paragraph, paragraph gives ip_ 3 and index 2.
  int index = 0;
  for (int i = 0; i < ip_; ++i) index += std::holds_alternative<TableBlock>(blocks_[size_t(i)]);
  return Table(this, index);
}

void DocxWriter::endKey() {
  selected_ = 0;
  const int last = int(blocks_.size()) - 1;
  placeAt(last, std::get<Paragraph>(blocks_[size_t(last)]).length());
}

void DocxWriter::homeKey() {
  selected_ = 0;
  for (size_t i = 0; i < blocks_.size(); ++i) {
    // A document that opens with a table has its first paragraph below it, and the insertion point
    // goes there.
    if (std::holds_alternative<Paragraph>(blocks_[i])) {
      placeAt(int(i), 0);
      return;
    }
  }
}

QStringList DocxWriter::paragraphTexts() const {
  QStringList out;
  for (const Block& b : blocks_) {
    if (const Paragraph* p = std::get_if<Paragraph>(&b)) out << p->text();
  }
  return out;
}

}  // namespace qm
