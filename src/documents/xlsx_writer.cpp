#include "documents/xlsx_writer.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <string_view>

#include "db/file_write.h"

#if defined(Q_OS_UNIX)
#include <locale.h>
#endif

namespace qm {

namespace {

// The same face as the .xls files, so both look alike when printed.
constexpr const char* kFontFace = "宋体";
constexpr double kFontSize = 12;
constexpr quint8 kFontCharset = 134;  // GB2312
constexpr double kRowHeight = 14.25;  // points, as the .xls rows
constexpr double kDefaultWidth = LXW_DEF_COL_WIDTH;
constexpr quint8 kPaperA4 = 9;

// The library prints numbers with the C runtime, whose decimal point
// follows the user's locale ("1,5" in many). While a row is formatted
// the thread uses the C locale's numbers.
class CLocaleNumbers {
 public:
#if defined(Q_OS_UNIX)
  CLocaleNumbers() {
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (c) previous_ = uselocale(c);
  }
  ~CLocaleNumbers() {
    if (previous_) uselocale(previous_);
  }

 private:
  locale_t previous_ = static_cast<locale_t>(nullptr);
#endif
};

// Why the library failed, in the words the other file errors use.
QString LibraryFailure(int errorNumber, lxw_error error) {
  if (errorNumber != 0) return FileErrorText(errorNumber);
  switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
      return QStringLiteral("临时文件写入失败，磁盘可能已满");
    default:
      return QString::fromUtf8(lxw_strerror(error));
  }
}

QString ScratchFailure(const QString& folder, const QString& why) {
  return QStringLiteral("无法在临时文件夹“%1”中生成 .xlsx 文件：%2。")
      .arg(QDir::toNativeSeparators(folder), why);
}

// Whether the finished file holds the whole sheet: its XML is complete and
// has one row element for each row written. The library does not check its
// writes into the scratch files, so a disk that filled up on the way would
// otherwise give a cut-off sheet that is reported as written.
bool SheetIsComplete(const QByteArray& book, qint64 rowsWithCells) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_buffer_create(book.constData(), zip_uint64_t(book.size()), 0, &error);
  if (!source) return false;
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive) {
    zip_source_free(source);
    return false;
  }
  bool complete = false;
  if (zip_file_t* f = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0)) {
    constexpr std::string_view kRow = "<row ";
    constexpr std::string_view kEnd = "</worksheet>";
    std::vector<char> buffer(1 << 16);
    // Each chunk is searched after the last bytes of the one before, too
    // few to hold a whole "<row " already counted.
    std::string window;
    std::string tail;
    qint64 rows = 0;
    zip_int64_t n;
    bool failed = false;
    while ((n = zip_fread(f, buffer.data(), buffer.size())) != 0) {
      if (n < 0) {  // unreadable, or a wrong checksum
        failed = true;
        break;
      }
      const std::string_view chunk(buffer.data(), size_t(n));
      window.append(chunk);
      const std::string_view text(window);
      for (size_t at = text.find(kRow); at != std::string_view::npos;
           at = text.find(kRow, at + kRow.size()))
        ++rows;
      window.erase(0, window.size() - std::min(window.size(), kRow.size() - 1));
      tail.append(chunk.substr(chunk.size() - std::min(chunk.size(), kEnd.size())));
      tail.erase(0, tail.size() - std::min(tail.size(), kEnd.size()));
    }
    zip_fclose(f);
    complete = !failed && rows == rowsWithCells && std::string_view(tail).ends_with(kEnd);
  }
  zip_close(archive);  // read-only: frees the source
  return complete;
}

}  // namespace

XlsxWriter::XlsxWriter(const QString& sheetName)
    : scratch_(QDir::tempPath() + QStringLiteral("/qm-xlsx-XXXXXX")) {
  if (!scratch_.isValid()) {
    throw XlsError(
        ScratchFailure(QDir::tempPath(), LibraryFailure(errno, LXW_ERROR_CREATING_TMPFILE)));
  }
  scratchPath_ = QFile::encodeName(scratch_.path());
  bookPath_ = QFile::encodeName(scratch_.filePath(QStringLiteral("book.xlsx")));
  // Rows go to a scratch file as they come: a sheet of any size costs the
  // memory of one row.
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = scratchPath_.data();
  book_ = workbook_new_opt(bookPath_.constData(), &options);
  if (!book_)
    throw XlsError(
        ScratchFailure(scratch_.path(), LibraryFailure(0, LXW_ERROR_MEMORY_MALLOC_FAILED)));
  const QByteArray name = sheetName.toUtf8();
  if (workbook_validate_sheet_name(book_, name.constData()) != LXW_NO_ERROR) {
    lxw_workbook_free(book_);
    throw XlsError(QStringLiteral("工作表名称“%1”不可用。").arg(sheetName));
  }
  errno = 0;
  sheet_ = workbook_add_worksheet(book_, name.constData());
  if (!sheet_) {
    const int e = errno;
    lxw_workbook_free(book_);
    throw XlsError(ScratchFailure(scratch_.path(), LibraryFailure(e, LXW_ERROR_CREATING_TMPFILE)));
  }
  cellFormat_ = workbook_add_format(book_);
  format_set_font_name(cellFormat_, kFontFace);
  format_set_font_size(cellFormat_, kFontSize);
  format_set_font_charset(cellFormat_, kFontCharset);
  worksheet_set_default_row(sheet_, kRowHeight, LXW_FALSE);
}

XlsxWriter::~XlsxWriter() {
  // Not finished (an export that failed on the way): nothing is written.
  // Freeing the workbook leaves the rows' scratch file open; it is closed
  // here, or every failed export would keep a descriptor.
  if (!book_) return;
  if (sheet_->optimize_tmpfile) {
    fclose(sheet_->optimize_tmpfile);
    sheet_->optimize_tmpfile = nullptr;
  }
  lxw_workbook_free(book_);
}

void XlsxWriter::addRow(const std::vector<XlsCell>& cells) {
  if (rows_ >= kMaxRows) {
    throw XlsError(QStringLiteral("超过 .xlsx 文件 %1 行的上限。").arg(kMaxRows));
  }
  if (int(cells.size()) > kMaxColumns) {
    throw XlsError(QStringLiteral("超过 .xlsx 文件 %1 列的上限。").arg(kMaxColumns));
  }
  // Checked before the first cell goes out, so a refused row leaves no part
  // of itself behind.
  for (const XlsCell& cell : cells) {
    if (const QString* s = std::get_if<QString>(&cell)) {
      if (s->size() > kMaxTextLength) {
        throw XlsError(QStringLiteral("文字超过 %1 个字符的上限。").arg(kMaxTextLength));
      }
    } else if (const double* d = std::get_if<double>(&cell)) {
      if (!std::isfinite(*d)) throw XlsError(QStringLiteral("数值无效。"));
    }
  }
  const CLocaleNumbers numbers;
  const int row = rows_++;
  bool any = false;
  for (int c = 0; c < int(cells.size()); ++c) any |= writeCell(row, c, cells[size_t(c)]);
  if (any) ++rowsWithCells_;
}

bool XlsxWriter::writeCell(int row, int column, const XlsCell& cell) {
  lxw_error result = LXW_NO_ERROR;
  if (const QString* s = std::get_if<QString>(&cell)) {
    if (s->isEmpty()) return false;
    const QByteArray* utf8 = nullptr;
    for (const auto& [text, bytes] : recentTexts_) {
      if (text == *s) {
        utf8 = &bytes;
        break;
      }
    }
    QByteArray converted;
    if (!utf8) {
      converted = s->toUtf8();
      if (recentTexts_.size() < 16) recentTexts_.emplace_back(*s, converted);
      utf8 = &converted;
    }
    result = worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(column), utf8->constData(),
                                    cellFormat_);
  } else if (const double* d = std::get_if<double>(&cell)) {
    result = worksheet_write_number(sheet_, lxw_row_t(row), lxw_col_t(column), *d, cellFormat_);
  } else {
    return false;
  }
  if (result != LXW_NO_ERROR) {
    throw XlsError(
        QStringLiteral("无法写入 .xlsx 表格：%1。").arg(QString::fromUtf8(lxw_strerror(result))));
  }
  lastCol_ = std::max(lastCol_, column);
  return true;
}

void XlsxWriter::setColumnWidth(int column, double characters) {
  if (column < 0 || column >= kMaxColumns || std::isnan(characters)) return;
  characters = std::clamp(characters, 0.0, 255.0);
  for (auto& [c, w] : widths_) {
    if (c == column) {
      w = characters;
      return;
    }
  }
  widths_.emplace_back(column, characters);
}

void XlsxWriter::setPrintTitles(int rows, int columns) {
  titleRows_ = std::clamp(rows, 0, kMaxRows);
  titleColumns_ = std::clamp(columns, 0, kMaxColumns);
}

QByteArray XlsxWriter::finish() {
  if (!book_) throw XlsError(QStringLiteral("表格已经生成。"));
  std::vector<double> used(size_t(lastCol_ + 1), kDefaultWidth);
  for (const auto& [column, width] : widths_) {
    worksheet_set_column(sheet_, lxw_col_t(column), lxw_col_t(column), width, nullptr);
    if (column <= lastCol_) used[size_t(column)] = width;
  }
  // Printed like the .xls files: gridlines, A4, sideways when wide, the
  // header row and the first column on every page.
  worksheet_gridlines(sheet_, LXW_SHOW_ALL_GRIDLINES);
  worksheet_set_paper(sheet_, kPaperA4);
  // The margins an .xls sheet without margin records prints with, in inches.
  worksheet_set_margins(sheet_, 0.75, 0.75, 1.0, 1.0);
  if (PrintsLandscape(used)) {
    worksheet_set_landscape(sheet_);
  } else {
    worksheet_set_portrait(sheet_);
  }
  if (titleRows_ > 0) worksheet_repeat_rows(sheet_, 0, lxw_row_t(titleRows_ - 1));
  if (titleColumns_ > 0) worksheet_repeat_columns(sheet_, 0, lxw_col_t(titleColumns_ - 1));

  lxw_error result;
  int closeErrno;
  {
    const CLocaleNumbers numbers;  // the last row is formatted now
    errno = 0;
    result = workbook_close(book_);  // frees the workbook, also on failure
    closeErrno = errno;
  }
  book_ = nullptr;
  if (result != LXW_NO_ERROR)
    throw XlsError(ScratchFailure(scratch_.path(), LibraryFailure(closeErrno, result)));
  QFile f(QFile::decodeName(bookPath_));
  if (!f.open(QIODevice::ReadOnly)) {
    throw XlsError(
        ScratchFailure(scratch_.path(), LibraryFailure(ENOENT, LXW_ERROR_CREATING_XLSX_FILE)));
  }
  const QByteArray bytes = f.readAll();
  const bool readAll = bytes.size() == f.size();
  f.close();
  f.remove();
  if (!readAll || !SheetIsComplete(bytes, rowsWithCells_)) {
    throw XlsError(
        ScratchFailure(scratch_.path(), QStringLiteral("生成的文件不完整，磁盘可能已满")));
  }
  return bytes;
}

}  // namespace qm
