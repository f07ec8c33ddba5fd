/*
 * Tests XlsWriter from two sides. Round trips write rows, read the file with freexl and compare
 * the cells, which covers text, numbers, blanks, long strings and large sheets. The structure
 * tests instead unpack the compound file themselves: WorkbookStream follows the sector chains to
 * the stream, the test splits that into records, and each stored position must land on the start
 * of the record it claims to point at. DecodeSst rebuilds the string table for texts too long for
 * the round trip. Further tests cover the refused inputs and the print settings.
 */
#include "documents/xls_writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

#include "support/test_util.h"
#include "support/xls_reader.h"

namespace qm::test {
namespace {

// Gives the value a written cell should have when read back. Empty text and a cell without a value
// both become a blank cell, because the file keeps no difference between them.
ReadCell Read(const XlsCell& c) {
  if (const QString* s = std::get_if<QString>(&c)) return s->isEmpty() ? ReadCell{} : ReadCell{*s};
  if (const double* d = std::get_if<double>(&c)) return *d;
  return {};
}

// Writes the rows through the writer and reads them back with freexl.
struct RoundTrip {
  // Declared before path, whose initializer uses it; members are initialized in this order. The
  // directory and the file in it last as long as the object.
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("t.xls"));
  QByteArray bytes;
  ReadWorkbook book;

  RoundTrip(const QString& sheetName, const std::vector<std::vector<XlsCell>>& rows) {
    XlsWriter w(sheetName);
    for (const auto& r : rows) w.addRow(r);
    bytes = w.finish();
    WriteAll(path, bytes);
    book = ReadXls(path);
  }
};

// Pads each row with blank cells up to the given width, as the reader returns rows of equal
// length. columns must be at least the length of the longest row, because row[c] is not
// range-checked.
ReadRows Expected(const std::vector<std::vector<XlsCell>>& rows, size_t columns) {
  ReadRows out;
  for (const auto& r : rows) {
    std::vector<ReadCell> row(columns);
    for (size_t c = 0; c < r.size(); ++c) row[c] = Read(r[c]);
    out.push_back(row);
  }
  return out;
}

TEST(XlsWriter, textNumbersAndEmptyCells_readBackAsWritten) {
  // The rows differ in length and one has no cells at all, so padding is tested along with the
  // values. The surrogate text starts with a character that takes two UTF-16 units.
  const std::vector<std::vector<XlsCell>> rows = {
      {QStringLiteral("id"), QStringLiteral("票类型"), QStringLiteral("张三"),
       QStringLiteral("O\"Neil's")},
      {1.0, QStringLiteral("有效票"), QStringLiteral("O"), {}},
      {2.5, QString(), QStringLiteral(" "), QStringLiteral("X")},
      {-7.0, 1e12, 0.125, QStringLiteral("Ünïcødé ±")},
      {},
      {{}, {}, QStringLiteral("𠀀 surrogate"), 536870911.0},
  };
  RoundTrip t(QStringLiteral("<计票明细>"), rows);
  ASSERT_EQ(t.book.error, FREEXL_OK);
  EXPECT_EQ(t.book.biffVersion, 8u);
  EXPECT_EQ(t.book.codepage, unsigned(FREEXL_BIFF_UTF16LE));
  EXPECT_EQ(t.book.sheetCount, 1u);
  EXPECT_EQ(t.book.sheetName, QStringLiteral("<计票明细>"));
  EXPECT_EQ(Describe(t.book.rows), Describe(Expected(rows, 4)));
  // Numbers stay numbers and texts texts, also where a text looks numeric.
  EXPECT_TRUE(std::holds_alternative<double>(t.book.rows[1][0]));
  // A single space is text and must not turn into a blank cell, unlike the empty string one column
  // to the left.
  EXPECT_TRUE(std::holds_alternative<QString>(t.book.rows[2][2]));
}

TEST(XlsWriter, noRows_givesAnEmptySheet) {
  RoundTrip t(QStringLiteral("空"), {});
  ASSERT_EQ(t.book.error, FREEXL_OK);
  EXPECT_EQ(t.book.sheetName, QStringLiteral("空"));
  EXPECT_TRUE(t.book.rows.empty());
  // Never below the size that would call for a mini stream.
  EXPECT_GE(t.bytes.size(), 512 + 4096);
  // A compound file is made of whole 512-byte sectors, the header included.
  EXPECT_EQ(t.bytes.size() % 512, 0);
}

TEST(XlsWriter, manyAndLongStrings_spanContinueRecords) {
  // freexl follows a string over one CONTINUE record only, so the strings
  // here stay below 8,000 bytes; longer ones are checked below by decoding
  // the string table.
  std::vector<std::vector<XlsCell>> rows;
  // Every third string is plain ASCII and the others hold Chinese characters, so one-byte and
  // two-byte strings alternate and record borders fall at varying places among them.
  for (int i = 0; i < 4000; ++i) {
    const QString s =
        i % 3 ? QStringLiteral("候选人%1号").arg(i) : QStringLiteral("name-%1").arg(i);
    rows.push_back({double(i), s});
  }
  rows.push_back({QString(8000, QLatin1Char('x')), QStringLiteral("after")});
  rows.push_back({QString(3990, QChar(u'票')), QStringLiteral("after")});
  rows.push_back({QStringLiteral("x") + QString(3000, QChar(u'中')), QStringLiteral("last")});
  RoundTrip t(QStringLiteral("S"), rows);
  ASSERT_EQ(t.book.error, FREEXL_OK);
  ASSERT_EQ(t.book.rows.size(), rows.size());
  const ReadRows expected = Expected(rows, 2);
  // Compares row by row and stops at the first mismatch, which names the row instead of printing
  // thousands of them.
  for (size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(Describe(t.book.rows[r][0]) + Describe(t.book.rows[r][1]),
              Describe(expected[r][0]) + Describe(expected[r][1]))
        << "row " << r;
  }
}

TEST(XlsWriter, largeSheet_needsMoreThan109FatSectors) {
  // About 10 MB: the FAT no longer fits the header's list of FAT sectors.
  std::vector<XlsCell> row(40);
  XlsWriter w(QStringLiteral("big"));
  for (int r = 0; r < 20000; ++r) {
    for (int c = 0; c < 40; ++c) row[c] = double(r * 40 + c);
    w.addRow(row);
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.xls"));
  const QByteArray bytes = w.finish();
  // One FAT sector holds 128 entries of four bytes, each standing for one 512-byte sector. The 109
  // FAT sectors listed in the header therefore cover 109 * 128 * 512 = 7,143,424 bytes, and a
  // larger file needs the extra list.
  ASSERT_GT(bytes.size(), 109 * 128 * 512);
  WriteAll(path, bytes);
  const ReadWorkbook book = ReadXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.rows.size(), 20000u);
  // Rows 31 and 32 lie on either side of the border between the first two 32-row blocks; the
  // others sample the start, middle and end.
  for (int r : {0, 31, 32, 9999, 19999}) {
    for (int c : {0, 39})
      EXPECT_EQ(Describe(book.rows[r][c]), Describe(N(r * 40 + c))) << r << "," << c;
  }
}

// Each limit is tried at its last allowed value and one past it: 256 and 257 columns, 32767 and
// 32768 characters. Infinity and NaN have no cell form and are refused as well.
TEST(XlsWriter, formatLimits_areRefusedBeforeAnythingIsWritten) {
  XlsWriter w(QStringLiteral("s"));
  EXPECT_NO_THROW(w.addRow(std::vector<XlsCell>(256, QStringLiteral("a"))));
  EXPECT_THROW(w.addRow(std::vector<XlsCell>(257, QStringLiteral("a"))), XlsError);
  EXPECT_NO_THROW(w.addRow({QString(32767, QLatin1Char('a'))}));
  EXPECT_THROW(w.addRow({QString(32768, QLatin1Char('a'))}), XlsError);
  EXPECT_THROW(w.addRow({std::nan("")}), XlsError);
  EXPECT_THROW(w.addRow({HUGE_VAL}), XlsError);
  // Two of the six calls were accepted; a refused row must not count or leave part of itself
  // behind.
  EXPECT_EQ(w.rowCount(), 2);

  XlsWriter tall(QStringLiteral("s"));
  for (int i = 0; i < XlsWriter::kMaxRows; ++i) tall.addRow({double(i)});
  EXPECT_THROW(tall.addRow({1.0}), XlsError);
  EXPECT_EQ(tall.rowCount(), XlsWriter::kMaxRows);
}

TEST(XlsWriter, badSheetNames_areRefused) {
  // Covers an empty name, one character over the limit of 31, forbidden characters, and an
  // apostrophe in first place. The constructor itself throws, so no writer with such a name can
  // exist.
  for (const QString& name : {QString(), QString(32, QLatin1Char('a')), QStringLiteral("a:b"),
                              QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a?"),
                              QStringLiteral("*"), QStringLiteral("[x]"), QStringLiteral("'x")}) {
    EXPECT_THROW(XlsWriter{name}, XlsError) << name.toStdString();
  }
  EXPECT_NO_THROW(XlsWriter{QString(31, QChar(u'名'))});
}

// --- structure -------------------------------------------------------------
// What freexl does not look at but Excel relies on: the compound file's
// tables, the record size limit, and the positions that INDEX, DBCELL,
// BOUNDSHEET and EXTSST hold.

quint32 U32(const QByteArray& b, qint64 at) {
  return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 U16(const QByteArray& b, qint64 at) {
  return qFromLittleEndian<quint16>(b.constData() + at);
}

// The "Workbook" stream, followed through the FAT; empty on any fault.
QByteArray WorkbookStream(const QByteArray& file) {
  // Sector numbers start after the header, which fills the first 512 bytes: sector 0 begins at
  // byte 512 and sector 3 at 2048.
  auto sector = [&](quint32 s) { return file.mid(512 + qint64(s) * 512, 512); };
  if (!file.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return {};
  std::vector<quint32> fatSectors;
  // The header gives the number of FAT sectors at offset 44 and lists the first 109 of them from
  // offset 76.
  for (int i = 0; i < 109 && fatSectors.size() < U32(file, 44); ++i)
    fatSectors.push_back(U32(file, 76 + 4 * i));
  // Further FAT sectors are listed in a chain of sectors starting at the number in offset 68. Each
  // holds 127 entries, and its last four bytes, at 508, link to the next; 0xFFFFFFFE ends the
  // chain.
  for (quint32 d = U32(file, 68); d != 0xFFFFFFFE && fatSectors.size() < U32(file, 44);) {
    const QByteArray s = sector(d);
    for (int i = 0; i < 127 && fatSectors.size() < U32(file, 44); ++i)
      fatSectors.push_back(U32(s, 4 * i));
    d = U32(s, 508);
  }
  // Joined in list order, the FAT sectors form one array in which the entry for sector s is at
  // byte 4 * s.
  QByteArray fat;
  for (quint32 s : fatSectors) fat += sector(s);
  auto chain = [&](quint32 start, qint64 size) {
    QByteArray out;
    // The size bound also ends a chain that loops back on itself. Up to a sector too much may be
    // collected; left() trims it together with the padding of the last sector.
    for (quint32 s = start; s != 0xFFFFFFFE && out.size() < size + 512; s = U32(fat, 4 * qint64(s)))
      out += sector(s);
    return out.left(size);
  };
  const QByteArray dir = chain(U32(file, 48), 512);
  // One directory sector holds four entries of 128 bytes, so the stream has to be among the first
  // four.
  for (int e = 0; e < 4; ++e) {
    const QByteArray entry = dir.mid(e * 128, 128);
    // The name is stored as UTF-16, and type 2 at offset 66 marks a stream as opposed to a
    // storage.
    if (QString::fromUtf16(reinterpret_cast<const char16_t*>(entry.constData()), 8) ==
            QStringLiteral("Workbook") &&
        entry[66] == 2) {
      return chain(U32(entry, 116), U32(entry, 120));
    }
  }
  return {};
}

// One BIFF record. pos is where its four-byte header starts in the stream and size counts the body
// alone, so the next record begins at pos + 4 + size.
struct Record {
  qint64 pos;
  quint16 type;
  quint16 size;
};

// The strings of an SST record and its CONTINUE records: a string split
// between records goes on after an option byte that gives the width of the
// rest.
QStringList DecodeSst(const QByteArray& stream, const std::vector<Record>& recs, size_t sst) {
  std::vector<QByteArray> parts;
  // CONTINUE records belong to the string table as long as they follow it without a gap; the first
  // record of another type ends it.
  for (size_t i = sst; i < recs.size() && (i == sst || recs[i].type == 0x003C); ++i) {
    parts.push_back(stream.mid(recs[i].pos + 4, recs[i].size));
  }
  QStringList out;
  size_t part = 0;
  // Skips the two counts at the head of the table: all uses of strings, then the distinct strings,
  // of which the second drives the loop.
  qint64 p = 8;
  const quint32 unique = U32(parts[0], 4);
  for (quint32 k = 0; k < unique; ++k) {
    // A string that begins in a new record has its full header there. The extra option byte
    // appears just where a string was cut in the middle.
    if (p >= parts[part].size()) ++part, p = 0;
    if (part >= parts.size()) return out;
    // Each string starts with a 16-bit length in characters and an option byte whose lowest bit
    // says two bytes per character, three bytes in all.
    const int len = U16(parts[part], p);
    bool wide = parts[part][p + 2] & 1;
    p += 3;
    QString s;
    while (s.size() < len) {
      const int charSize = wide ? 2 : 1;
      // The record is used up inside the string. Decoding resumes behind the option byte of the
      // next record, and the width may change there. If no record follows, the list comes back
      // short and the caller's comparison fails.
      if (parts[part].size() - p < charSize) {
        if (++part >= parts.size()) return out;
        wide = parts[part][0] & 1;
        p = 1;
        continue;
      }
      // A one-byte character is the low half of its UTF-16 unit, so 0xE9 reads as é.
      s += wide ? QChar(U16(parts[part], p)) : QChar(uchar(parts[part][p]));
      p += charSize;
    }
    out << s;
  }
  return out;
}

TEST(XlsWriter, structure_positionsPointWhereReadersLook) {
  std::vector<std::vector<XlsCell>> rows;
  // Every seventh row has a number in its third column and the others a gap, and every fiftieth
  // ends in a 6000-byte text. Rows thus differ in record count and the string table needs many
  // CONTINUE records.
  for (int i = 0; i < 1500; ++i) {
    rows.push_back({double(i), QStringLiteral("行%1").arg(i), i % 7 ? XlsCell{} : XlsCell{0.5},
                    QString(i % 50 == 0 ? 3000 : 3, QChar(u'字'))});
  }
  // Each of these exceeds the 8224 bytes one record can hold: 32767 and 16500 bytes at one byte
  // per character, 40000 and 18002 at two. The last begins with a Latin letter but needs two bytes
  // throughout its first part if that holds a Chinese character.
  const QStringList longOnes = {QString(32767, QLatin1Char('x')), QString(20000, QChar(u'票')),
                                QString(16500, QChar(0xE9)),
                                QStringLiteral("y") + QString(9000, QChar(u'中'))};
  for (const QString& s : longOnes) rows.push_back({1500.0, s, QStringLiteral("after")});
  XlsWriter w(QStringLiteral("结构"));
  for (const auto& r : rows) w.addRow(r);
  const QByteArray stream = WorkbookStream(w.finish());
  ASSERT_GE(stream.size(), 4096);

  std::vector<Record> recs;
  // Maps the start of each record to its index, so a stored position that falls inside a record is
  // not found.
  QHash<qint64, size_t> at;
  for (qint64 p = 0; p + 4 <= stream.size();) {
    const Record r{p, U16(stream, p), U16(stream, p + 2)};
    at.insert(p, recs.size());
    recs.push_back(r);
    ASSERT_LE(r.size, 8224) << "record at " << p;
    p += 4 + r.size;
    // The stream holds two parts, workbook globals and the sheet, each closed by an EOF record.
    // Stopping at the second EOF keeps padding behind it from being read as records.
    if (r.type == 0x000A && recs.size() > 1 && recs.front().type == 0x0809 &&
        std::count_if(recs.begin(), recs.end(), [](const Record& x) { return x.type == 0x000A; }) ==
            2) {
      break;
    }
  }
  auto find = [&](quint16 type) {
    return std::find_if(recs.begin(), recs.end(), [&](const Record& r) { return r.type == type; });
  };
  // Returns null for a position that is not the start of a record. The pointer refers into recs,
  // which must not grow after this.
  auto recordAt = [&](qint64 pos) -> const Record* {
    return at.contains(pos) ? &recs[at.value(pos)] : nullptr;
  };

  // BOUNDSHEET → the sheet's BOF.
  auto bs = find(0x0085);
  ASSERT_NE(bs, recs.end());
  // The first field of BOUNDSHEET is a position counted from the start of the stream.
  const Record* sheetBof = recordAt(U32(stream, bs->pos + 4));
  ASSERT_TRUE(sheetBof && sheetBof->type == 0x0809);
  EXPECT_EQ(U16(stream, sheetBof->pos + 6), 0x0010);

  // INDEX → DEFCOLWIDTH and every DBCELL; each DBCELL → its rows' cells.
  auto index = find(0x020B);
  ASSERT_NE(index, recs.end());
  EXPECT_EQ(U32(stream, index->pos + 8), 0u);
  EXPECT_EQ(U32(stream, index->pos + 12), 1504u);
  const Record* dcw = recordAt(U32(stream, index->pos + 16));
  ASSERT_TRUE(dcw && dcw->type == 0x0055);
  // The INDEX body has 16 fixed bytes and then one four-byte position per block of up to 32 rows.
  // Rounded up, 1504 rows give (1504 + 31) / 32 = 47 blocks.
  const int blocks = (index->size - 16) / 4;
  EXPECT_EQ(blocks, (1504 + 31) / 32);
  int rowsSeen = 0;
  for (int b = 0; b < blocks; ++b) {
    const qint64 dbPos = U32(stream, index->pos + 20 + 4 * b);
    const Record* db = recordAt(dbPos);
    ASSERT_TRUE(db && db->type == 0x00D7) << "block " << b;
    // DBCELL stores a distance, not a position: how far back from itself the block's first ROW
    // record lies.
    const qint64 firstRow = dbPos - U32(stream, dbPos + 4);
    const Record* row = recordAt(firstRow);
    ASSERT_TRUE(row && row->type == 0x0208);
    // Cell offsets add up. The first counts from the second ROW record, hence the 20 bytes, a ROW
    // record with its header; each later one counts from the first cell of the row before.
    qint64 cell = firstRow + 20;
    for (int i = 0; i < (db->size - 4) / 2; ++i) {
      cell += U16(stream, dbPos + 8 + 2 * i);
      const Record* c = recordAt(cell);
      ASSERT_TRUE(c && (c->type == 0x00FD || c->type == 0x027E || c->type == 0x0203));
      // The i-th ROW record of the block is 20 * i bytes after the first, and it must carry the
      // same row number as the cell reached through the offsets.
      EXPECT_EQ(U16(stream, cell + 4), U16(stream, firstRow + 20 * i + 4)) << "row of first cell";
      EXPECT_EQ(U16(stream, cell + 6), 0) << "first cell is in column 0";
      ++rowsSeen;
    }
  }
  EXPECT_EQ(rowsSeen, 1504);

  // The string table holds every text once, in order of first use, however
  // many records a string runs over.
  QStringList texts;
  for (const auto& r : rows) {
    for (const XlsCell& c : r) {
      const QString* s = std::get_if<QString>(&c);
      if (s && !texts.contains(*s)) texts << *s;
    }
  }
  auto sst = find(0x00FC);
  ASSERT_NE(sst, recs.end());
  // Counts uses, not distinct texts: each of the 1504 rows holds two texts, which makes 3008.
  EXPECT_EQ(U32(stream, sst->pos + 4), 1504u * 2);  // references
  EXPECT_EQ(DecodeSst(stream, recs, size_t(sst - recs.begin())), texts);

  // EXTSST → the start of every bucket's first string inside SST/CONTINUE.
  auto ext = find(0x00FF);
  ASSERT_NE(ext, recs.end());
  // The writer chooses how many strings share a bucket, so the number is read from the file. The
  // bucket count is rounded up: at 8 strings each, 1507 strings would take 189 buckets.
  const int dsst = U16(stream, ext->pos + 4);
  const int buckets = (ext->size - 2) / 8;
  const int unique = int(texts.size());
  EXPECT_EQ(buckets, (unique + dsst - 1) / dsst);
  for (int k = 0; k < buckets; ++k) {
    const qint64 ib = U32(stream, ext->pos + 6 + 8 * k);
    const int cb = U16(stream, ext->pos + 10 + 8 * k);
    // Each entry gives the string's position in the stream and its offset within the record,
    // header included. Their difference must be the start of an SST or CONTINUE record.
    const Record* holder = recordAt(ib - cb);
    ASSERT_TRUE(holder && (holder->type == 0x00FC || holder->type == 0x003C)) << "bucket " << k;
    EXPECT_LT(cb, 4 + holder->size);
  }
}

// Print settings a clerk would otherwise set by hand: gridlines, the
// orientation the columns need, and the header row and first column on
// every page (the built-in name Print_Titles through the link table).
TEST(XlsWriter, printSettings_gridlinesOrientationAndTitles) {
  // At a width of 9 per column, 6 columns still fit upright while 12 and 62 call for landscape.
  // The title settings cover both, neither, and a row without a column.
  struct Case {
    int columns;
    int titleRows, titleColumns;
    bool landscape;
  } cases[] = {{6, 1, 1, false}, {62, 1, 1, true}, {3, 0, 0, false}, {12, 1, 0, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.columns);
    XlsWriter w(QStringLiteral("明细"));
    std::vector<XlsCell> row;
    for (int c = 0; c < k.columns; ++c) row.push_back(QStringLiteral("候选人%1").arg(c));
    for (int r = 0; r < 3; ++r) w.addRow(row);
    for (int c = 0; c < k.columns; ++c) w.setColumnWidth(c, 9);
    w.setPrintTitles(k.titleRows, k.titleColumns);
    const QByteArray stream = WorkbookStream(w.finish());
    std::vector<Record> recs;
    for (qint64 p = 0; p + 4 <= stream.size();) {
      const Record r{p, U16(stream, p), U16(stream, p + 2)};
      recs.push_back(r);
      p += 4 + r.size;
      if (r.type == 0x000A && std::count_if(recs.begin(), recs.end(),
                                            [](const Record& x) { return x.type == 0x000A; }) == 2)
        break;
    }
    auto find = [&](quint16 type) {
      return std::find_if(recs.begin(), recs.end(),
                          [&](const Record& r) { return r.type == type; });
    };
    auto grid = find(0x002B);
    ASSERT_NE(grid, recs.end());
    EXPECT_EQ(U16(stream, grid->pos + 4), 1);
    auto setup = find(0x00A1);
    ASSERT_NE(setup, recs.end());
    ASSERT_EQ(setup->size, 34);
    EXPECT_EQ(U16(stream, setup->pos + 4), 9) << "A4";
    // The mask keeps the portrait bit 0x02 and two bits, 0x04 and 0x40, that would declare the
    // orientation unset. Both must be clear, or a reader would ignore the portrait bit.
    EXPECT_EQ(U16(stream, setup->pos + 4 + 10) & 0x46, k.landscape ? 0x00 : 0x02);
    EXPECT_EQ(w.printsLandscape(), k.landscape);
    // The sheet substream holds the print settings before the cells' DIMENSIONS.
    EXPECT_LT(setup - recs.begin(), find(0x0200) - recs.begin());

    auto name = find(0x0018);
    // Without titles there is no name record, and the link table checks below do not apply.
    if (k.titleRows == 0 && k.titleColumns == 0) {
      EXPECT_EQ(name, recs.end());
      continue;
    }
    ASSERT_NE(name, recs.end());
    auto externSheet = find(0x0017);
    ASSERT_NE(externSheet, recs.end());
    // The order matters: the name's formula refers to the sheet through EXTERNSHEET, which in turn
    // refers to the SUPBOOK record before it.
    EXPECT_LT(find(0x01AE) - recs.begin(), externSheet - recs.begin());
    EXPECT_LT(externSheet - recs.begin(), name - recs.begin());
    EXPECT_LT(name - recs.begin(), find(0x00FC) - recs.begin()) << "link table before SST";
    const qint64 d = name->pos + 4;
    EXPECT_EQ(U16(stream, d), 0x0020) << "built-in";
    EXPECT_EQ(U16(stream, d + 8), 1) << "local to the sheet";
    EXPECT_EQ(uchar(stream[d + 15]), 0x07) << "Print_Titles";
    // The fixed fields, a string option byte and the one-character built-in name fill the first 16
    // bytes; the formula follows, its length stored at offset 4.
    const QByteArray formula = stream.mid(d + 16, U16(stream, d + 4));
    // Each area: tArea3d, sheet, first/last row, first/last column.
    QList<QList<int>> areas;
    for (qint64 p = 0; p < formula.size();) {
      const uchar ptg = uchar(formula[p]);
      // This token wraps the two areas when both are set. Just its three bytes are skipped,
      // because the areas it covers follow as ordinary tokens.
      if (ptg == 0x29) {
        p += 3;
      } else if (ptg == 0x3B) {
        areas.push_back(
            {U16(formula, p + 3), U16(formula, p + 5), U16(formula, p + 7), U16(formula, p + 9)});
        p += 11;
      } else {
        EXPECT_EQ(ptg, 0x10) << "union";
        ++p;
      }
    }
    QList<QList<int>> expected;
    // Title columns run over all 65536 rows and title rows over all 256 columns, with the columns
    // first. One row and one column give {0, 65535, 0, 0} and then {0, 0, 0, 255}.
    if (k.titleColumns) expected.push_back({0, 65535, 0, k.titleColumns - 1});
    if (k.titleRows) expected.push_back({0, k.titleRows - 1, 0, 255});
    EXPECT_EQ(areas, expected);
  }
}

}  // namespace
}  // namespace qm::test
