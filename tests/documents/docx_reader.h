/*
 * Turns a .docx into plain structures that a test can compare. ReadDocx opens the archive, checks
 * its entries, takes the title and then walks the body with one QXmlStreamReader, which it hands
 * to ReadParagraph and ReadTable. These share a rule: code entered on a start tag must leave the
 * reader on the matching end tag, because readNextStartElement() ends a loop at the parent's end
 * tag. Problems are collected as text in DocxContent::error, and reading goes on where it can.
 */
#pragma once

// Reads a .docx back independently of the writer: unzips it with libzip and
// parses word/document.xml with QXmlStreamReader into blocks of paragraphs
// and tables, with the formatting the tests look at.

#include <zip.h>

#include <QFile>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <vector>

namespace qm::test {

struct DocParagraph {
  QString text;  // w:br as '\n', w:tab as '\t'
  QString jc;    // "left" when not given
  // The face and size of every run and of the paragraph mark when they all
  // agree (all four rFonts attributes, sz equal to szCs); "<mixed>" and -1
  // otherwise.
  QString font;
  double size = -1;
};

// Row and column arguments count from 1, so cell(2, 1) is the first cell of the second row.
// Indexes out of range, 0 included, make at() throw std::out_of_range.
struct DocTable {
  int rows = 0;
  int cols = 0;                 // cells in the first row
  int gridCols = 0;             // w:gridCol count
  std::vector<int> gridWidths;  // twips
  int cellMargin = -1;          // left cell margin of the table's own, -1 when none
  std::vector<std::vector<DocParagraph>> cells;
  QMap<QString, QString> borders;  // top/left/bottom/right/insideH/insideV -> w:val
  QString cell(int r, int c) const { return cells.at(size_t(r - 1)).at(size_t(c - 1)).text; }
  QStringList row(int r) const {
    QStringList out;
    for (const DocParagraph& p : cells.at(size_t(r - 1))) out << p.text;
    return out;
  }
};

// isTable tells which of p and t was filled; the other keeps its defaults.
struct DocBlock {
  bool isTable = false;
  DocParagraph p;
  DocTable t;
};

struct DocxContent {
  QString error;  // empty when the package read cleanly
  QStringList parts;
  QString title;  // dc:title of docProps/core.xml
  int pageWidth = 0, pageHeight = 0, marginLeft = 0, marginRight = 0;  // twips
  bool landscape = false;
  // A page 11906 twips wide with margins of 1800 on both sides leaves 8306.
  int textWidth() const { return pageWidth - marginLeft - marginRight; }
  std::vector<DocBlock> blocks;

  std::vector<DocTable> tables() const {
    std::vector<DocTable> out;
    for (const DocBlock& b : blocks)
      if (b.isTable) out.push_back(b.t);
    return out;
  }
  // One letter per block: P or T.
  QString shape() const {
    QString s;
    for (const DocBlock& b : blocks) s += b.isTable ? QLatin1Char('T') : QLatin1Char('P');
    return s;
  }
};

namespace docx_detail {

// Attributes are looked up by this namespace, so the prefix used in the file does not matter.
// Element names are compared by local name alone.
inline const QString kW =
    QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// found turns true only after the whole part has been read. A part that is absent, cannot be
// opened or is read short looks the same to the caller: empty data and false.
inline QByteArray ReadPart(zip_t* za, const char* name, bool* found) {
  *found = false;
  zip_stat_t st;
  if (zip_stat(za, name, 0, &st) != 0) return {};
  zip_file_t* f = zip_fopen(za, name, 0);
  if (!f) return {};
  QByteArray data(qsizetype(st.size), Qt::Uninitialized);
  const zip_int64_t n = zip_fread(f, data.data(), st.size);
  zip_fclose(f);
  if (n != zip_int64_t(st.size)) return {};
  *found = true;
  return data;
}

struct FontSeen {
  QSet<QString> faces;
  QSet<double> sizes;
  void add(QXmlStreamReader& x) {  // positioned on w:rPr
    QString face = QStringLiteral("<none>");
    double size = -1;
    while (x.readNextStartElement()) {
      if (x.name() == u"rFonts") {
        const auto a = x.attributes();
        face = a.value(kW, QStringLiteral("eastAsia")).toString();
        // The East Asian face is the reference. Once one attribute differs, face becomes
        // "<mixed>", which the attributes after it do not match either, so the result stays.
        for (const char* n : {"ascii", "hAnsi", "cs"})
          if (a.value(kW, QLatin1String(n)) != face) face = QStringLiteral("<mixed>");
      } else if (x.name() == u"sz" || x.name() == u"szCs") {
        // Sizes are stored in half points, so 20 becomes 10. The two elements may come in either
        // order; if they differ the result is -2, which no real size equals.
        const double v = x.attributes().value(kW, QStringLiteral("val")).toDouble() / 2;
        size = (size < 0 || size == v) ? v : -2;
      }
      x.skipCurrentElement();
    }
    faces << face;
    sizes << size;
  }
};

inline DocParagraph ReadParagraph(QXmlStreamReader& x) {  // positioned on w:p
  DocParagraph p;
  p.jc = QStringLiteral("left");
  FontSeen seen;
  while (x.readNextStartElement()) {
    if (x.name() == u"pPr") {
      while (x.readNextStartElement()) {
        if (x.name() == u"jc") {
          p.jc = x.attributes().value(kW, QStringLiteral("val")).toString();
          x.skipCurrentElement();
        } else if (x.name() == u"rPr") {
          // add() reads to the end of the rPr, so no skip may follow here.
          seen.add(x);
        } else {
          x.skipCurrentElement();
        }
      }
    } else if (x.name() == u"r") {
      while (x.readNextStartElement()) {
        if (x.name() == u"rPr") {
          seen.add(x);
        } else if (x.name() == u"t") {
          p.text += x.readElementText();
        } else if (x.name() == u"br") {
          p.text += QLatin1Char('\n');
          x.skipCurrentElement();
        } else if (x.name() == u"tab") {
          p.text += QLatin1Char('\t');
          x.skipCurrentElement();
        } else {
          x.skipCurrentElement();
        }
      }
    } else {
      // Runs nested in other elements, such as hyperlinks, are passed over together with their
      // text.
      x.skipCurrentElement();
    }
  }
  // When no rPr was seen the sets are empty, and the result is "<mixed>" and -1, as for a
  // disagreement.
  p.font = seen.faces.size() == 1 ? *seen.faces.begin() : QStringLiteral("<mixed>");
  p.size = seen.sizes.size() == 1 ? *seen.sizes.begin() : -1;
  return p;
}

inline DocTable ReadTable(QXmlStreamReader& x) {  // positioned on w:tbl
  DocTable t;
  while (x.readNextStartElement()) {
    if (x.name() == u"tblPr") {
      while (x.readNextStartElement()) {
        if (x.name() == u"tblBorders") {
          while (x.readNextStartElement()) {
            t.borders[x.name().toString()] =
                x.attributes().value(kW, QStringLiteral("val")).toString();
            x.skipCurrentElement();
          }
        } else if (x.name() == u"tblCellMar") {
          while (x.readNextStartElement()) {
            if (x.name() == u"left")
              t.cellMargin = x.attributes().value(kW, QStringLiteral("w")).toInt();
            x.skipCurrentElement();
          }
        } else {
          x.skipCurrentElement();
        }
      }
    } else if (x.name() == u"tblGrid") {
      while (x.readNextStartElement()) {
        ++t.gridCols;
        t.gridWidths.push_back(x.attributes().value(kW, QStringLiteral("w")).toInt());
        x.skipCurrentElement();
      }
    } else if (x.name() == u"tr") {
      std::vector<DocParagraph> row;
      while (x.readNextStartElement()) {
        if (x.name() != u"tc") {
          x.skipCurrentElement();
          continue;
        }
        DocParagraph cell;
        int paragraphs = 0;
        while (x.readNextStartElement()) {
          if (x.name() == u"p") {
            cell = ReadParagraph(x);
            ++paragraphs;
          } else {
            x.skipCurrentElement();
          }
        }
        // The cell holds its last paragraph. A count other than one replaces the text with a
        // marker such as <2 paragraphs>, so a comparison with the expected text fails.
        if (paragraphs != 1) cell.text = QStringLiteral("<%1 paragraphs>").arg(paragraphs);
        row.push_back(cell);
      }
      if (t.rows == 0) t.cols = int(row.size());
      ++t.rows;
      t.cells.push_back(row);
    } else {
      x.skipCurrentElement();
    }
  }
  return t;
}

}  // namespace docx_detail

inline DocxContent ReadDocx(const QString& path) {
  using namespace docx_detail;
  DocxContent out;
  int err = 0;
  // ZIP_CHECKCONS makes libzip apply stricter consistency checks on opening, so an archive with
  // contradictory headers is rejected here.
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!za) {
    out.error = QStringLiteral("not a zip file (%1)").arg(err);
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
    out.parts << QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0));
  // Every XML part must be well-formed.
  for (const QString& part : out.parts) {
    bool found = false;
    const QByteArray data = ReadPart(za, part.toUtf8().constData(), &found);
    QXmlStreamReader check(data);
    while (!check.atEnd()) check.readNext();
    // An entry that could not be read is reported as well as malformed XML. The loop goes on, so
    // one run names every bad part.
    if (!found || check.hasError())
      out.error += part + QStringLiteral(": ") + check.errorString() + QLatin1Char(' ');
  }
  bool found = false;
  const QByteArray core = ReadPart(za, "docProps/core.xml", &found);
  if (found) {
    QXmlStreamReader x(core);
    // Searches at any depth by local name. A package without this part leaves the title empty and
    // is not an error.
    while (!x.atEnd())
      if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"title")
        out.title = x.readElementText();
  }
  const QByteArray doc = ReadPart(za, "word/document.xml", &found);
  // The bytes have been copied by ReadPart, so the archive can be closed before parsing, which
  // also covers the early returns below.
  zip_close(za);
  if (!found) {
    out.error += QStringLiteral("no word/document.xml");
    return out;
  }
  QXmlStreamReader x(doc);
  if (!x.readNextStartElement() || x.name() != u"document" || x.namespaceUri() != kW) {
    out.error += QStringLiteral("no w:document");
    return out;
  }
  while (x.readNextStartElement()) {
    if (x.name() != u"body") {
      x.skipCurrentElement();
      continue;
    }
    while (x.readNextStartElement()) {
      DocBlock b;
      // The section properties supply page size and margins but do not become a block, so they do
      // not appear in shape().
      if (x.name() == u"sectPr") {
        while (x.readNextStartElement()) {
          const auto a = x.attributes();
          if (x.name() == u"pgSz") {
            out.pageWidth = a.value(kW, QStringLiteral("w")).toInt();
            out.pageHeight = a.value(kW, QStringLiteral("h")).toInt();
            out.landscape = a.value(kW, QStringLiteral("orient")) == u"landscape";
          } else if (x.name() == u"pgMar") {
            out.marginLeft = a.value(kW, QStringLiteral("left")).toInt();
            out.marginRight = a.value(kW, QStringLiteral("right")).toInt();
          }
          x.skipCurrentElement();
        }
        continue;
      }
      if (x.name() == u"p") {
        b.p = ReadParagraph(x);
      } else if (x.name() == u"tbl") {
        b.isTable = true;
        b.t = ReadTable(x);
      } else {
        x.skipCurrentElement();
        continue;
      }
      out.blocks.push_back(b);
    }
  }
  // Malformed XML ends the loops above early; the blocks read so far are returned beside the
  // message.
  if (x.hasError()) out.error += x.errorString();
  return out;
}

}  // namespace qm::test
