#include "documents/xls_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "documents/compound_file.h"
#include "documents/little_endian.h"

namespace qm {

namespace {

// Record types.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kCodepage = 0x0042;
constexpr quint16 kWindow1 = 0x003D;
constexpr quint16 kDateMode = 0x0022;
constexpr quint16 kPrecision = 0x000E;
constexpr quint16 kFont = 0x0031;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kStyle = 0x0293;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kExtSst = 0x00FF;
constexpr quint16 kIndex = 0x020B;
constexpr quint16 kDefaultRowHeight = 0x0225;
constexpr quint16 kDefColWidth = 0x0055;
constexpr quint16 kColInfo = 0x007D;
constexpr quint16 kDimensions = 0x0200;
constexpr quint16 kRow = 0x0208;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kDbCell = 0x00D7;
constexpr quint16 kWindow2 = 0x023E;
constexpr quint16 kPrintGridlines = 0x002B;
constexpr quint16 kGridSet = 0x0082;
constexpr quint16 kSetup = 0x00A1;
constexpr quint16 kSupBook = 0x01AE;
constexpr quint16 kExternSheet = 0x0017;
constexpr quint16 kName = 0x0018;

constexpr int kMaxRecordData = 8224;
constexpr int kRowsPerBlock = 32;
constexpr int kRowRecordSize = 4 + 16;
constexpr quint16 kCellXf = 15;  // the default cell format, after the 15 style formats
// Chinese Excel's default face, so the sheet looks like one made there.
const QString kFontFace = QStringLiteral("宋体");
constexpr quint16 kFontHeight = 240;  // 12 pt, in twips
constexpr quint8 kFontCharset = 134;  // GB2312
constexpr quint16 kRowHeight = 285;   // what Excel gives that font, in twips

qsizetype BeginRecord(QByteArray& b, quint16 type) {
  le::Put16(b, type);
  le::Put16(b, 0);
  return b.size();
}

void EndRecord(QByteArray& b, qsizetype dataStart) {
  le::Set16(b, dataStart - 2, quint16(b.size() - dataStart));
}

void PutRecord(QByteArray& b, quint16 type, std::initializer_list<quint16> words) {
  le::Put16(b, type);
  le::Put16(b, quint16(words.size() * 2));
  for (quint16 w : words) le::Put16(b, w);
}

bool FitsInLatin1(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

// Characters of a string: one byte each when they all fit (the high bytes
// are zero and left out), else UTF-16LE.
void PutChars(QByteArray& b, const QChar* chars, qsizetype n, bool wide) {
  for (qsizetype i = 0; i < n; ++i) {
    if (wide) {
      le::Put16(b, chars[i].unicode());
    } else {
      le::Put8(b, quint8(chars[i].unicode()));
    }
  }
}

// A string with an 8-bit length, as sheet and font names are written.
void PutShortString(QByteArray& b, const QString& s) {
  const bool wide = !FitsInLatin1(s);
  le::Put8(b, quint8(s.size()));
  le::Put8(b, wide ? 1 : 0);
  PutChars(b, s.constData(), s.size(), wide);
}

void PutBof(QByteArray& b, quint16 substream) {
  const qsizetype at = BeginRecord(b, kBof);
  le::Put16(b, 0x0600);  // BIFF8
  le::Put16(b, substream);
  le::Put16(b, 0x0DBB);  // build
  le::Put16(b, 0x07CC);  // year
  le::Put32(b, 0);       // file history
  le::Put32(b, 0x06);    // lowest version that can read all records
  EndRecord(b, at);
}

void PutFont(QByteArray& b) {
  const qsizetype at = BeginRecord(b, kFont);
  le::Put16(b, kFontHeight);
  le::Put16(b, 0);       // no italic, strike-out, outline
  le::Put16(b, 0x7FFF);  // automatic colour
  le::Put16(b, 400);     // normal weight
  le::Put16(b, 0);       // no super-/subscript
  le::Put8(b, 0);        // no underline
  le::Put8(b, 0);        // family
  le::Put8(b, kFontCharset);
  le::Put8(b, 0);
  PutShortString(b, kFontFace);
  EndRecord(b, at);
}

// The 15 style formats Excel always writes, then the default cell format.
void PutXfs(QByteArray& b) {
  for (int i = 0; i < 16; ++i) {
    const bool cell = i == 15;
    const quint16 font = i == 1 || i == 2 ? 1 : i == 3 || i == 4 ? 2 : 0;
    const qsizetype at = BeginRecord(b, kXf);
    le::Put16(b, font);
    le::Put16(b, 0);                         // number format "General"
    le::Put16(b, cell ? 0x0001 : 0xFFF5);    // locked; style formats have no parent
    le::Put8(b, 0x20);                       // bottom-aligned
    le::Put8(b, 0);                          // no rotation
    le::Put8(b, 0);                          // no indent
    le::Put8(b, i == 0 || cell ? 0 : 0xF4);  // which attributes a style format sets
    le::Put32(b, 0);                         // no borders
    le::Put32(b, 0);
    le::Put16(b, 0x20C0);  // automatic pattern colours
    EndRecord(b, at);
  }
}

// One string of the shared string table, split over CONTINUE records where
// the record is full. A split string goes on with its option byte; its
// length and option byte are never split.
class SstWriter {
 public:
  explicit SstWriter(QByteArray& b) : b_(b) {}

  void begin(quint32 total, quint32 unique) {
    record_ = BeginRecord(b_, kSst);
    le::Put32(b_, total);
    le::Put32(b_, unique);
  }

  // Returns the stream position of the string and its offset in its record.
  std::pair<quint32, quint16> add(const QString& s) {
    const bool wide = !FitsInLatin1(s);
    const int charSize = wide ? 2 : 1;
    if (room() < 3 + charSize) next();
    const std::pair<quint32, quint16> where{quint32(b_.size()), quint16(b_.size() - record_ + 4)};
    le::Put16(b_, quint16(s.size()));
    le::Put8(b_, wide ? 1 : 0);
    qsizetype done = 0;
    while (done < s.size()) {
      qsizetype n = std::min<qsizetype>(room() / charSize, s.size() - done);
      // Keep a surrogate pair together.
      if (n > 0 && done + n < s.size() && s.at(done + n - 1).isHighSurrogate()) --n;
      if (n == 0) {
        next();
        le::Put8(b_, wide ? 1 : 0);
        continue;
      }
      PutChars(b_, s.constData() + done, n, wide);
      done += n;
    }
    return where;
  }

  void end() { EndRecord(b_, record_); }

 private:
  int room() const { return kMaxRecordData - int(b_.size() - record_); }
  void next() {
    EndRecord(b_, record_);
    record_ = BeginRecord(b_, kContinue);
  }

  QByteArray& b_;
  qsizetype record_ = 0;
};

}  // namespace

XlsError::XlsError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

XlsWriter::XlsWriter(const QString& sheetName) : sheetName_(sheetName) {
  static const QString forbidden = QStringLiteral(":\\/?*[]");
  const bool badChar = std::any_of(sheetName.begin(), sheetName.end(),
                                   [](QChar c) { return forbidden.contains(c); });
  if (sheetName.isEmpty() || sheetName.size() > kMaxSheetNameLength || badChar ||
      sheetName.startsWith(QLatin1Char('\'')) || sheetName.endsWith(QLatin1Char('\''))) {
    throw XlsError(QStringLiteral("工作表名称“%1”不可用。").arg(sheetName));
  }
}

void XlsWriter::addRow(const std::vector<XlsCell>& cells) {
  if (rows_ >= kMaxRows) throw XlsError(QStringLiteral("超过 %1 行的上限。").arg(kMaxRows));
  if (int(cells.size()) > kMaxColumns) {
    throw XlsError(QStringLiteral("超过 %1 列的上限。").arg(kMaxColumns));
  }
  int first = -1;
  int last = -1;
  for (int c = 0; c < int(cells.size()); ++c) {
    const XlsCell& cell = cells[c];
    if (const QString* s = std::get_if<QString>(&cell)) {
      if (s->size() > kMaxTextLength) {
        throw XlsError(QStringLiteral("文字超过 %1 个字符的上限。").arg(kMaxTextLength));
      }
      if (s->isEmpty()) continue;
    } else if (const double* d = std::get_if<double>(&cell)) {
      if (!std::isfinite(*d)) throw XlsError(QStringLiteral("数值无效。"));
    } else {
      continue;
    }
    if (first < 0) first = c;
    last = c;
  }
  const int row = rows_++;
  if (first < 0) return;  // an empty row needs no record

  if (row / kRowsPerBlock != block_) {
    closeBlock();
    block_ = row / kRowsPerBlock;
  }
  if (firstRow_ < 0) firstRow_ = row;
  lastRow_ = row;
  firstCol_ = std::min(firstCol_, first);
  lastCol_ = std::max(lastCol_, last);

  // Fixed-size records, written in place: a ballot table has millions.
  char* p = le::Grow(blockRows_, kRowRecordSize);
  qToLittleEndian<quint16>(kRow, p);
  qToLittleEndian<quint16>(kRowRecordSize - 4, p + 2);
  qToLittleEndian<quint16>(quint16(row), p + 4);
  qToLittleEndian<quint16>(quint16(first), p + 6);
  qToLittleEndian<quint16>(quint16(last + 1), p + 8);
  qToLittleEndian<quint16>(kRowHeight, p + 10);
  qToLittleEndian<quint32>(0, p + 12);
  qToLittleEndian<quint32>(0x000F0100, p + 16);  // default format, no custom height

  blockFirstCells_.push_back(quint32(blockCells_.size()));
  for (int c = first; c <= last; ++c) {
    const XlsCell& cell = cells[c];
    const QString* s = std::get_if<QString>(&cell);
    const double* d = std::get_if<double>(&cell);
    if ((s && s->isEmpty()) || (!s && !d)) continue;
    // Whole numbers that fit 30 bits go into the short RK form.
    const bool rk = d && *d == std::floor(*d) && *d >= -536870912.0 && *d <= 536870911.0;
    const int size = s || rk ? 10 : 14;
    p = le::Grow(blockCells_, 4 + size);
    qToLittleEndian<quint16>(s ? kLabelSst : rk ? kRk : kNumber, p);
    qToLittleEndian<quint16>(quint16(size), p + 2);
    qToLittleEndian<quint16>(quint16(row), p + 4);
    qToLittleEndian<quint16>(quint16(c), p + 6);
    qToLittleEndian<quint16>(kCellXf, p + 8);
    if (s) {
      qToLittleEndian<quint32>(stringIndex(*s), p + 10);
    } else if (rk) {
      qToLittleEndian<quint32>((quint32(qint32(*d)) << 2) | 0x2, p + 10);
    } else {
      quint64 bits;
      std::memcpy(&bits, d, sizeof bits);
      qToLittleEndian<quint64>(bits, p + 10);
    }
  }
}

void XlsWriter::setColumnWidth(int column, double characters) {
  // A width that is not a number leaves the column as it was.
  if (column < 0 || column >= kMaxColumns || std::isnan(characters)) return;
  const quint16 width = quint16(std::clamp(characters, 0.0, 255.0) * 256);
  auto it = std::find_if(widths_.begin(), widths_.end(),
                         [&](const auto& w) { return w.first == column; });
  if (it != widths_.end()) {
    it->second = width;
  } else {
    widths_.emplace_back(column, width);
  }
}

quint32 XlsWriter::stringIndex(const QString& s) {
  ++stringRefs_;
  auto it = stringIds_.constFind(s);
  if (it != stringIds_.constEnd()) return *it;
  const quint32 id = quint32(strings_.size());
  strings_.push_back(s);
  stringIds_.insert(s, id);
  return id;
}

// A row block: its ROW records, its cells, then a DBCELL that lets a reader
// find each row's first cell.
void XlsWriter::closeBlock() {
  if (blockRows_.isEmpty()) return;
  const quint32 rowsStart = quint32(cellTable_.size());
  cellTable_.append(blockRows_);
  const quint32 cellsStart = quint32(cellTable_.size());
  cellTable_.append(blockCells_);
  const quint32 dbcell = quint32(cellTable_.size());
  const qsizetype at = BeginRecord(cellTable_, kDbCell);
  le::Put32(cellTable_, dbcell - rowsStart);
  for (size_t i = 0; i < blockFirstCells_.size(); ++i) {
    // The first row's cells are counted from the end of the first ROW
    // record, every other row's from the previous row's first cell.
    const quint32 offset = i == 0 ? cellsStart + blockFirstCells_[0] - (rowsStart + kRowRecordSize)
                                  : blockFirstCells_[i] - blockFirstCells_[i - 1];
    le::Put16(cellTable_, quint16(offset));
  }
  EndRecord(cellTable_, at);
  dbcells_.push_back(dbcell);
  blockRows_.resize(0);  // keeps the room for the next block
  blockCells_.resize(0);
  blockFirstCells_.clear();
}

QByteArray XlsWriter::globals(quint32* sheetPositionField) const {
  QByteArray b;
  PutBof(b, 0x0005);
  PutRecord(b, kCodepage, {1200});  // UTF-16
  PutRecord(b, kWindow1, {0, 0, 0x3A98, 0x2328, 0x0038, 0, 0, 1, 0x0258});
  PutRecord(b, kDateMode, {0});
  PutRecord(b, kPrecision, {1});
  for (int i = 0; i < 4; ++i) PutFont(b);
  PutXfs(b);
  PutRecord(b, kStyle, {0x8000, 0xFF00});  // built-in style "Normal" on format 0

  qsizetype at = BeginRecord(b, kBoundSheet);
  *sheetPositionField = quint32(b.size());
  le::Put32(b, 0);  // stream position of the sheet, filled in later
  le::Put8(b, 0);   // visible
  le::Put8(b, 0);   // worksheet
  PutShortString(b, sheetName_);
  EndRecord(b, at);

  if (titleRows_ > 0 || titleColumns_ > 0) putPrintTitles(b);

  // Shared strings, and every eighth-or-so string's position for readers
  // that look strings up without reading the whole table.
  const quint32 unique = quint32(strings_.size());
  const quint32 perBucket = std::max<quint32>(8, unique / 128 + 1);
  std::vector<std::pair<quint32, quint16>> buckets;
  SstWriter sst(b);
  sst.begin(stringRefs_, unique);
  for (quint32 i = 0; i < unique; ++i) {
    const auto where = sst.add(strings_[i]);
    if (i % perBucket == 0) buckets.push_back(where);
  }
  sst.end();
  at = BeginRecord(b, kExtSst);
  le::Put16(b, quint16(perBucket));
  for (const auto& [pos, offset] : buckets) {
    le::Put32(b, pos);
    le::Put16(b, offset);
    le::Put16(b, 0);
  }
  EndRecord(b, at);

  PutRecord(b, kEof, {});
  return b;
}

QByteArray XlsWriter::sheet(quint32 sheetStart) const {
  QByteArray b;
  PutBof(b, 0x0010);
  const bool any = firstRow_ >= 0;

  // INDEX: the used rows and where each row block's DBCELL lies.
  qsizetype at = BeginRecord(b, kIndex);
  le::Put32(b, 0);
  le::Put32(b, any ? quint32(firstRow_) : 0);
  le::Put32(b, any ? quint32(lastRow_ + 1) : 0);
  const qsizetype defColWidthField = b.size();
  le::Put32(b, 0);
  const qsizetype dbcellFields = b.size();
  for (size_t i = 0; i < dbcells_.size(); ++i) le::Put32(b, 0);
  EndRecord(b, at);

  // Printed like the screen: with gridlines, so a mark can be followed
  // along its row.
  PutRecord(b, kPrintGridlines, {1});
  PutRecord(b, kGridSet, {1});
  PutRecord(b, kDefaultRowHeight, {0, kRowHeight});
  putSetup(b);
  le::Set32(b, defColWidthField, sheetStart + quint32(b.size()));
  PutRecord(b, kDefColWidth, {8});
  std::vector<std::pair<int, quint16>> widths = widths_;
  std::sort(widths.begin(), widths.end());
  for (const auto& [column, width] : widths) {
    PutRecord(b, kColInfo, {quint16(column), quint16(column), width, kCellXf, 0, 0});
  }

  at = BeginRecord(b, kDimensions);
  le::Put32(b, any ? quint32(firstRow_) : 0);
  le::Put32(b, any ? quint32(lastRow_ + 1) : 0);
  le::Put16(b, any ? quint16(firstCol_) : 0);
  le::Put16(b, any ? quint16(lastCol_ + 1) : 0);
  le::Put16(b, 0);
  EndRecord(b, at);

  const quint32 tableStart = sheetStart + quint32(b.size());
  for (size_t i = 0; i < dbcells_.size(); ++i) {
    le::Set32(b, dbcellFields + qsizetype(4 * i), tableStart + dbcells_[i]);
  }
  b.append(cellTable_);

  at = BeginRecord(b, kWindow2);
  le::Put16(b, 0x06B6);  // grid, headers, zeros, outline symbols; selected and shown
  le::Put16(b, 0);       // top row
  le::Put16(b, 0);       // left column
  le::Put32(b, 64);      // automatic grid colour
  le::Put16(b, 0);
  le::Put16(b, 0);
  le::Put32(b, 0);
  EndRecord(b, at);

  PutRecord(b, kEof, {});
  return b;
}

void XlsWriter::setPrintTitles(int rows, int columns) {
  titleRows_ = std::clamp(rows, 0, kMaxRows);
  titleColumns_ = std::clamp(columns, 0, kMaxColumns);
}

bool PrintsLandscape(const std::vector<double>& columnWidths) {
  // Column widths in characters of the 12 pt face, about 8 pixels each plus
  // 5 of padding; a portrait A4 page with the default margins prints some
  // 650 pixels across.
  constexpr double kPortraitPixels = 650;
  double pixels = 0;
  for (double chars : columnWidths) pixels += chars * 8 + 5;
  return pixels > kPortraitPixels;
}

bool XlsWriter::printsLandscape() const {
  std::vector<double> used;
  for (int c = 0; c <= lastCol_; ++c) {
    double chars = 8.43;
    for (const auto& [column, width] : widths_)
      if (column == c) chars = width / 256.0;
    used.push_back(chars);
  }
  return PrintsLandscape(used);
}

void XlsWriter::putSetup(QByteArray& b) const {
  const qsizetype at = BeginRecord(b, kSetup);
  le::Put16(b, 9);    // A4
  le::Put16(b, 100);  // scale, per cent
  le::Put16(b, 1);    // first page number
  le::Put16(b, 1);    // fit to one page wide (unused: fit-to-page is off)
  le::Put16(b, 1);    // fit to one page high
  le::Put16(b, printsLandscape() ? 0x0000 : 0x0002);  // orientation; the fields above are valid
  le::Put16(b, 600);                                  // print resolution
  le::Put16(b, 600);
  const double headerMargin = 0.5;  // inches
  quint64 bits = 0;
  static_assert(sizeof(bits) == sizeof(headerMargin));
  std::memcpy(&bits, &headerMargin, sizeof bits);
  for (int i = 0; i < 2; ++i) {  // header and footer margins
    le::Put32(b, quint32(bits));
    le::Put32(b, quint32(bits >> 32));
  }
  le::Put16(b, 1);  // copies
  EndRecord(b, at);
}

void XlsWriter::putPrintTitles(QByteArray& b) const {
  // The built-in name Print_Titles refers to the sheet through the link
  // table: one internal SUPBOOK and one EXTERNSHEET entry for sheet 0.
  PutRecord(b, kSupBook, {1, 0x0401});
  PutRecord(b, kExternSheet, {1, 0, 0, 0});

  // Formula: the title columns and/or the title rows as absolute 3-D areas,
  // joined by a union inside a tMemFunc when both are present.
  QByteArray areas;
  auto area = [&](quint16 firstRow, quint16 lastRow, quint16 firstCol, quint16 lastCol) {
    le::Put8(areas, 0x3B);  // tArea3d
    le::Put16(areas, 0);    // EXTERNSHEET index
    le::Put16(areas, firstRow);
    le::Put16(areas, lastRow);
    le::Put16(areas, firstCol);
    le::Put16(areas, lastCol);
  };
  const bool both = titleRows_ > 0 && titleColumns_ > 0;
  if (titleColumns_ > 0) area(0, quint16(kMaxRows - 1), 0, quint16(titleColumns_ - 1));
  if (titleRows_ > 0) area(0, quint16(titleRows_ - 1), 0, quint16(kMaxColumns - 1));
  QByteArray formula;
  if (both) {
    le::Put8(formula, 0x29);  // tMemFunc
    le::Put16(formula, quint16(areas.size() + 1));
    formula.append(areas);
    le::Put8(formula, 0x10);  // tUnion
  } else {
    formula = areas;
  }

  const qsizetype at = BeginRecord(b, kName);
  le::Put16(b, 0x0020);  // built-in name
  le::Put8(b, 0);        // no shortcut key
  le::Put8(b, 1);        // name length: one built-in code
  le::Put16(b, quint16(formula.size()));
  le::Put16(b, 0);
  le::Put16(b, 1);                             // local to the first sheet (1-based)
  for (int i = 0; i < 4; ++i) le::Put8(b, 0);  // menu, description, help, status texts
  le::Put8(b, 0);                              // compressed characters
  le::Put8(b, 0x07);                           // Print_Titles
  b.append(formula);
  EndRecord(b, at);
}

QByteArray XlsWriter::finish() {
  closeBlock();
  quint32 sheetPositionField = 0;
  QByteArray stream = globals(&sheetPositionField);
  const quint32 sheetStart = quint32(stream.size());
  le::Set32(stream, sheetPositionField, sheetStart);
  stream.append(sheet(sheetStart));
  // Readers stop at the last EOF record; the zeros after it only lift a
  // small workbook over the size below which it would need a mini stream.
  if (stream.size() < kCompoundMinStreamSize)
    stream.append(kCompoundMinStreamSize - stream.size(), '\0');
  return CompoundFileWithStream(QStringLiteral("Workbook"), stream);
}

}  // namespace qm
