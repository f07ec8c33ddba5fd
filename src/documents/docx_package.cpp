// Writes the document model as a WordprocessingML package (.docx).
#include <zip.h>

#include <QDateTime>
#include <QStringList>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "documents/docx_text.h"
#include "documents/docx_writer.h"

namespace qm {

using docx::NormalizeText;

namespace {

const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kR =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// A4 with the usual margins; a new table spreads evenly over the text width.
constexpr int kPageShort = 11906;
// Measures here are twips, 20 to the point and 1440 to the inch, so the top and bottom margins
// below are one inch.
constexpr int kPageLong = 16838;
constexpr int kMarginSide = 1800;
constexpr int kMarginTopBottom = 1440;
// Used twice, and both uses must agree: stylesXml writes it as the default left and right cell
// margin, and documentXml tests with it whether a table can do without narrow margins.
constexpr int kCellMargin = 108;
// A table too wide for that (a ballot paper with dozens of candidates) gets
// the page turned sideways, narrow page margins and narrow cell margins, so
// every column still holds at least one full-width character.
constexpr int kNarrowMarginSide = 720;
constexpr int kNarrowCellMargin = 20;

// Measures of the one page format the whole document gets. The text width is 11906 - 2 * 1800 =
// 8306 twips upright and 16838 - 2 * 720 = 15398 sideways.
struct PageLayout {
  bool landscape = false;
  int width() const { return landscape ? kPageLong : kPageShort; }
  int height() const { return landscape ? kPageShort : kPageLong; }
  int side() const { return landscape ? kNarrowMarginSide : kMarginSide; }
  int textWidth() const { return width() - 2 * side(); }
};

const char* JcValue(DocxWriter::Alignment a) {
  switch (a) {
    case DocxWriter::Alignment::Center:
      return "center";
    case DocxWriter::Alignment::Right:
      return "right";
    case DocxWriter::Alignment::Left:
      break;
  }
  return "left";
}

// Word's sz and szCs count half points, so 10.5 points become "21"; finer fractions are rounded to
// the nearest half point.
QString HalfPoints(double points) {
  return QString::number(std::lround(points * 2));
}

// The attribute goes to the element started last. That holds after writeEmptyElement too, so the
// attributes of an empty element must follow it directly, before anything else is written.
void WriteAttr(QXmlStreamWriter& x, const char* name, const QString& value) {
  x.writeAttribute(kW, QLatin1String(name), value);
}
// Reads value as Latin-1. Chinese text, such as a font name, has to go through the QString
// overload.
void WriteAttr(QXmlStreamWriter& x, const char* name, const char* value) {
  x.writeAttribute(kW, QLatin1String(name), QLatin1String(value));
}

// Writes a complete rPr, so a run or paragraph mark takes neither face nor size from the defaults
// in stylesXml. The child order rFonts, sz, szCs is the schema's.
void WriteFont(QXmlStreamWriter& x, const DocxWriter::Font& f) {
  x.writeStartElement(kW, QStringLiteral("rPr"));
  x.writeEmptyElement(kW, QStringLiteral("rFonts"));
  // East Asian text takes the eastAsia face, so all four are set.
  for (const char* a : {"ascii", "hAnsi", "eastAsia", "cs"}) WriteAttr(x, a, f.name);
  x.writeEmptyElement(kW, QStringLiteral("sz"));
  WriteAttr(x, "val", HalfPoints(f.size));
  x.writeEmptyElement(kW, QStringLiteral("szCs"));
  WriteAttr(x, "val", HalfPoints(f.size));
  x.writeEndElement();
}

// Without xml:space="preserve" Word drops blanks at the start and end of the text. An empty piece
// writes nothing, so a run that begins with a line break gets no empty t element.
void WriteTextPiece(QXmlStreamWriter& x, const QString& piece) {
  if (piece.isEmpty()) return;
  x.writeStartElement(kW, QStringLiteral("t"));
  x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
  x.writeCharacters(piece);
  x.writeEndElement();
}

// Runs body between the XML declaration, marked standalone, and writeEndDocument, which closes
// elements still open. The result is UTF-8, the writer's encoding for a byte array.
QByteArray XmlDoc(const std::function<void(QXmlStreamWriter&)>& body) {
  QByteArray out;
  QXmlStreamWriter x(&out);
  x.writeStartDocument(QStringLiteral("1.0"), true);
  body(x);
  x.writeEndDocument();
  return out;
}

// Shown to the clerk by the command guard, so it is Chinese like every
// other message.
constexpr char kPackageFailed[] = "无法生成文档：文档压缩包创建失败。";

// Builds the zip in memory so the caller decides where and how it lands.
QByteArray Zip(const std::vector<std::pair<const char*, QByteArray>>& parts) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!src) throw std::runtime_error(kPackageFailed);
  // The opened archive takes over one reference to src and drops it on closing. This extra
  // reference keeps src alive past zip_close, since the finished bytes are read back from it
  // below.
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!za) {
    zip_source_free(src);
    throw std::runtime_error(kPackageFailed);
  }
  bool ok = true;
  for (const auto& [name, data] : parts) {
    // The source borrows the bytes (the final 0 tells libzip not to free them), and they are read
    // only in zip_close. The parts must therefore outlive that call.
    zip_source_t* s = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
    // A successful zip_file_add takes over s; after a failed one s still belongs to this function
    // and must be freed here.
    if (!s || zip_file_add(za, name, s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      if (s) zip_source_free(s);
      ok = false;
      break;
    }
  }
  if (!ok) {
    zip_discard(za);
    zip_source_free(src);
    throw std::runtime_error(kPackageFailed);
  }
  // The archive is written into src here. Success also frees za, but after a failure za still
  // exists and has to be discarded.
  if (zip_close(za) < 0) {
    zip_discard(za);
    zip_source_free(src);
    throw std::runtime_error(kPackageFailed);
  }
  QByteArray out;
  // A failed open, an empty archive and a short read all leave out empty, so the single check at
  // the end turns each of them into the exception.
  if (zip_source_open(src) == 0) {
    zip_source_seek(src, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    if (size > 0) {
      out.resize(qsizetype(size));
      if (zip_source_read(src, out.data(), zip_uint64_t(size)) != size) out.clear();
    }
    zip_source_close(src);
  }
  zip_source_free(src);
  if (out.isEmpty()) throw std::runtime_error(kPackageFailed);
  return out;
}

}  // namespace

// --- the package ----------------------------------------------------------------

namespace {

// Serves both the paragraphs of the body and those in table cells. The mark's font goes into pPr,
// after jc as the schema wants; in a paragraph without runs it alone sets the line height.
void WriteParagraph(QXmlStreamWriter& x, const auto& p) {
  x.writeStartElement(kW, QStringLiteral("p"));
  x.writeStartElement(kW, QStringLiteral("pPr"));
  x.writeEmptyElement(kW, QStringLiteral("jc"));
  WriteAttr(x, "val", JcValue(p.align));
  WriteFont(x, p.markFont);
  x.writeEndElement();
  for (const auto& r : p.runs) {
    x.writeStartElement(kW, QStringLiteral("r"));
    WriteFont(x, r.font);
    QString piece;
    // A line end or tab is an element of its own in WordprocessingML, so the text is cut there:
    // "a\nb" becomes t, br, t within the same run and font.
    for (const QChar c : r.text) {
      if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
        WriteTextPiece(x, piece);
        piece.clear();
        x.writeEmptyElement(kW,
                            c == QLatin1Char('\n') ? QStringLiteral("br") : QStringLiteral("tab"));
      } else {
        piece += c;
      }
    }
    // The text after the last break has not been written by the loop.
    WriteTextPiece(x, piece);
    x.writeEndElement();
  }
  x.writeEndElement();
}

}  // namespace

// Twips one full-width character of the table's largest font needs.
int DocxWriter::TableBlock::charWidth() const {
  // The mark font counts as well, so an empty cell still asks for room for a character. The widest
  // cell decides for the whole table, as its columns are all equally wide.
  double points = 0;
  for (const Paragraph& p : cells) {
    points = std::max(points, p.markFont.size);
    for (const Run& r : p.runs) points = std::max(points, r.font.size);
  }
  // One point is 20 twips, so 10.5 points give 210; a fraction is rounded up so that the character
  // is not cut short.
  return int(std::ceil(points * 20));
}

// Tests whether an equal share of textWidth holds one character and both side margins. The
// division needs cols to be at least 1. With 10 pt type and narrow margins a column needs 200 + 2
// * 20 = 240 twips: upright, 34 columns get 244 and fit, 35 get 237 and do not.
bool DocxWriter::TableBlock::fits(int textWidth, int cellMargin) const {
  return textWidth / cols >= charWidth() + 2 * cellMargin;
}

// Works in two passes: the first settles the page format from all tables, the second writes the
// blocks in order. The format has to be known first because column widths depend on it, while the
// section properties that declare it come last.
QByteArray DocxWriter::documentXml() const {
  PageLayout page;
  for (const Block& b : blocks_) {
    const TableBlock* t = std::get_if<TableBlock>(&b);
    // One table that is too wide turns the page for the whole document, and nothing turns it back.
    // Later tables are then measured against the sideways width.
    if (t && !t->fits(page.textWidth(), kNarrowCellMargin)) page.landscape = true;
  }
  return XmlDoc([this, page](QXmlStreamWriter& x) {
    // Namespaces declared before the first start element land on the root with these prefixes;
    // otherwise the writer would make up prefixes of its own.
    x.writeNamespace(kW, QStringLiteral("w"));
    x.writeNamespace(kR, QStringLiteral("r"));
    x.writeStartElement(kW, QStringLiteral("document"));
    x.writeStartElement(kW, QStringLiteral("body"));
    for (const Block& b : blocks_) {
      if (const Paragraph* p = std::get_if<Paragraph>(&b)) {
        WriteParagraph(x, *p);
        continue;
      }
      const TableBlock& t = std::get<TableBlock>(b);
      // The remainder of the division is left unused at the right, fewer twips than there are
      // columns. The lower bound keeps a huge column count from giving width 0.
      const int colWidth = std::max(1, page.textWidth() / t.cols);
      // Narrow margins are a first step before the page turns: at 10 pt a column with usual
      // margins needs 200 + 2 * 108 = 416 twips, so an upright page holds 19 columns (437 each),
      // while 20 columns (415 each) get narrow margins.
      const bool narrow = !t.fits(page.textWidth(), kCellMargin);
      x.writeStartElement(kW, QStringLiteral("tbl"));
      x.writeStartElement(kW, QStringLiteral("tblPr"));
      x.writeEmptyElement(kW, QStringLiteral("tblW"));
      WriteAttr(x, "w", "0");
      WriteAttr(x, "type", "auto");
      x.writeStartElement(kW, QStringLiteral("tblBorders"));
      // Schema order: top, left, bottom, right, insideH, insideV.
      static const char* const names[6] = {"top", "left", "bottom", "right", "insideH", "insideV"};
      // names and t.borders run in parallel, so borders must be stored in this same order. A side
      // that is not Single is left out and has no line.
      for (int i = 0; i < 6; ++i) {
        if (t.borders[size_t(i)] != LineStyle::Single) continue;
        x.writeEmptyElement(kW, QLatin1String(names[i]));
        WriteAttr(x, "val", "single");
        WriteAttr(x, "sz", "4");
        WriteAttr(x, "space", "0");
        WriteAttr(x, "color", "auto");
      }
      x.writeEndElement();
      // A fixed layout makes Word keep the column widths given below instead of adjusting them to
      // the cell contents.
      x.writeEmptyElement(kW, QStringLiteral("tblLayout"));
      WriteAttr(x, "type", "fixed");
      // Overrides the left and right margins of the TableNormal style for this table only; the
      // other tables keep the style's kCellMargin.
      if (narrow) {
        x.writeStartElement(kW, QStringLiteral("tblCellMar"));
        for (const char* side : {"left", "right"}) {
          x.writeEmptyElement(kW, QLatin1String(side));
          WriteAttr(x, "w", QString::number(kNarrowCellMargin));
          WriteAttr(x, "type", "dxa");
        }
        x.writeEndElement();
      }
      x.writeEndElement();  // tblPr
      x.writeStartElement(kW, QStringLiteral("tblGrid"));
      for (int c = 0; c < t.cols; ++c) {
        x.writeEmptyElement(kW, QStringLiteral("gridCol"));
        WriteAttr(x, "w", QString::number(colWidth));
      }
      x.writeEndElement();
      // Rows and columns count from 1, as cell() expects.
      for (int r = 1; r <= t.rows; ++r) {
        x.writeStartElement(kW, QStringLiteral("tr"));
        for (int c = 1; c <= t.cols; ++c) {
          x.writeStartElement(kW, QStringLiteral("tc"));
          x.writeStartElement(kW, QStringLiteral("tcPr"));
          x.writeEmptyElement(kW, QStringLiteral("tcW"));
          WriteAttr(x, "w", QString::number(colWidth));
          WriteAttr(x, "type", "dxa");
          x.writeEndElement();
          // A cell must hold at least one paragraph to be valid, so an empty one is written too.
          WriteParagraph(x, t.cell(r, c));
          x.writeEndElement();
        }
        x.writeEndElement();
      }
      x.writeEndElement();  // tbl
    }
    // The section properties must be the last child of body, and being the only ones they apply to
    // every page.
    x.writeStartElement(kW, QStringLiteral("sectPr"));
    x.writeEmptyElement(kW, QStringLiteral("pgSz"));
    WriteAttr(x, "w", QString::number(page.width()));
    WriteAttr(x, "h", QString::number(page.height()));
    // width() and height() have already swapped the sides; orient states the turn in addition, and
    // upright is the default when it is missing.
    if (page.landscape) WriteAttr(x, "orient", "landscape");
    x.writeEmptyElement(kW, QStringLiteral("pgMar"));
    WriteAttr(x, "top", QString::number(kMarginTopBottom));
    WriteAttr(x, "right", QString::number(page.side()));
    WriteAttr(x, "bottom", QString::number(kMarginTopBottom));
    WriteAttr(x, "left", QString::number(page.side()));
    WriteAttr(x, "header", "851");
    WriteAttr(x, "footer", "992");
    WriteAttr(x, "gutter", "0");
    x.writeEndElement();
    x.writeEndElement();  // body
    x.writeEndElement();  // document
  });
}

// The defaults cover what the document leaves unsaid, such as language and kerning. Alignment,
// faces and sizes are written out with each paragraph and run and win over the values here.
QByteArray DocxWriter::stylesXml() const {
  return XmlDoc([](QXmlStreamWriter& x) {
    x.writeNamespace(kW, QStringLiteral("w"));
    x.writeStartElement(kW, QStringLiteral("styles"));
    x.writeStartElement(kW, QStringLiteral("docDefaults"));
    x.writeStartElement(kW, QStringLiteral("rPrDefault"));
    x.writeStartElement(kW, QStringLiteral("rPr"));
    x.writeEmptyElement(kW, QStringLiteral("rFonts"));
    WriteAttr(x, "ascii", "Times New Roman");
    WriteAttr(x, "hAnsi", "Times New Roman");
    WriteAttr(x, "eastAsia", QStringLiteral("宋体"));
    WriteAttr(x, "cs", "Times New Roman");
    x.writeEmptyElement(kW, QStringLiteral("kern"));
    WriteAttr(x, "val", "2");
    x.writeEmptyElement(kW, QStringLiteral("sz"));
    WriteAttr(x, "val", "21");
    x.writeEmptyElement(kW, QStringLiteral("szCs"));
    WriteAttr(x, "val", "24");
    x.writeEmptyElement(kW, QStringLiteral("lang"));
    WriteAttr(x, "val", "en-US");
    WriteAttr(x, "eastAsia", "zh-CN");
    WriteAttr(x, "bidi", "ar-SA");
    x.writeEndElement();
    x.writeEndElement();
    x.writeStartElement(kW, QStringLiteral("pPrDefault"));
    x.writeStartElement(kW, QStringLiteral("pPr"));
    x.writeEmptyElement(kW, QStringLiteral("widowControl"));
    WriteAttr(x, "val", "0");
    x.writeEmptyElement(kW, QStringLiteral("jc"));
    WriteAttr(x, "val", "both");
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();  // docDefaults

    // Leaves the style element open so that the caller can add children; each call needs its own
    // writeEndElement. The default flag matters because documentXml names no style anywhere, so
    // its content takes the default of each type.
    auto style = [&x](const char* type, const char* id, const char* name, bool isDefault) {
      x.writeStartElement(kW, QStringLiteral("style"));
      WriteAttr(x, "type", type);
      if (isDefault) WriteAttr(x, "default", "1");
      WriteAttr(x, "styleId", id);
      x.writeEmptyElement(kW, QStringLiteral("name"));
      WriteAttr(x, "val", name);
    };
    style("paragraph", "Normal", "Normal", true);
    x.writeEmptyElement(kW, QStringLiteral("qFormat"));
    x.writeEndElement();
    style("character", "DefaultParagraphFont", "Default Paragraph Font", true);
    x.writeEmptyElement(kW, QStringLiteral("uiPriority"));
    WriteAttr(x, "val", "1");
    x.writeEmptyElement(kW, QStringLiteral("semiHidden"));
    x.writeEndElement();
    style("table", "TableNormal", "Normal Table", true);
    x.writeEmptyElement(kW, QStringLiteral("semiHidden"));
    x.writeStartElement(kW, QStringLiteral("tblPr"));
    x.writeEmptyElement(kW, QStringLiteral("tblInd"));
    WriteAttr(x, "w", "0");
    WriteAttr(x, "type", "dxa");
    x.writeStartElement(kW, QStringLiteral("tblCellMar"));
    // Tables that write no margins of their own get these, and the width test with kCellMargin in
    // documentXml relies on them.
    for (const char* side : {"top", "left", "bottom", "right"}) {
      x.writeEmptyElement(kW, QLatin1String(side));
      const bool lr = side[0] == 'l' || side[0] == 'r';
      WriteAttr(x, "w", lr ? QString::number(kCellMargin) : QStringLiteral("0"));
      WriteAttr(x, "type", "dxa");
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();  // styles
  });
}

// Writes the title and creation time that the file's properties show. The time is that of the
// call, so saving the same model twice can give different bytes.
QByteArray DocxWriter::coreXml() const {
  return XmlDoc([this](QXmlStreamWriter& x) {
    const QString cp =
        QStringLiteral("http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
    const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
    const QString dcterms = QStringLiteral("http://purl.org/dc/terms/");
    const QString xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
    x.writeNamespace(cp, QStringLiteral("cp"));
    x.writeNamespace(dc, QStringLiteral("dc"));
    x.writeNamespace(dcterms, QStringLiteral("dcterms"));
    x.writeNamespace(xsi, QStringLiteral("xsi"));
    x.writeStartElement(cp, QStringLiteral("coreProperties"));
    // The title is one line: the line ends of a multi-line caption become blanks.
    QString title = NormalizeText(title_);
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    title.replace(QLatin1Char('\t'), QLatin1Char(' '));
    // simplified() trims the ends and folds runs of blanks, so two line ends in a row leave one
    // blank.
    x.writeTextElement(dc, QStringLiteral("title"), title.simplified());
    x.writeStartElement(dcterms, QStringLiteral("created"));
    // The value is a qualified name inside plain text, which the writer does not adapt, so the
    // prefix declared above must be exactly "dcterms". The UTC time in ISO form ends in "Z", as
    // W3CDTF allows.
    x.writeAttribute(xsi, QStringLiteral("type"), QStringLiteral("dcterms:W3CDTF"));
    x.writeCharacters(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    x.writeEndElement();
    x.writeEndElement();
  });
}

// Puts the package together from three fixed parts and three generated ones. The parts refer to
// each other by path, so a new or renamed part must be changed in the content types, in the
// relationships and in the list given to Zip.
QByteArray DocxWriter::toDocx() const {
  const QByteArray contentTypes = QByteArrayLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "<Override PartName=\"/word/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
      "<Override PartName=\"/docProps/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
      "</Types>");
  // Package relationships: they lead a reader from the root to the main document and the core
  // properties, with targets relative to the package root.
  const QByteArray rels = QByteArrayLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/>"
      "<Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
      "core-properties\" Target=\"docProps/core.xml\"/>"
      "</Relationships>");
  // Relationships of document.xml. The target is relative to that part's folder, so "styles.xml"
  // means word/styles.xml.
  const QByteArray docRels = QByteArrayLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
      "Target=\"styles.xml\"/>"
      "</Relationships>");
  // The byte arrays live in this list until Zip returns, which covers the time libzip borrows
  // them. A failure in Zip passes on to the caller as std::runtime_error.
  return Zip({{"[Content_Types].xml", contentTypes},
              {"_rels/.rels", rels},
              {"word/document.xml", documentXml()},
              {"word/_rels/document.xml.rels", docRels},
              {"word/styles.xml", stylesXml()},
              {"docProps/core.xml", coreXml()}});
}

}  // namespace qm
