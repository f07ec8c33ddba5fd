#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "documents/xls_writer.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace qm {

// Builds an Excel workbook (.xlsx) holding one worksheet, laid out like the
// ones XlsWriter makes: the same cells, the face 宋体 12 pt, column widths,
// gridlines printed, A4 turned sideways for wide sheets, print titles.
// libxlsxwriter does the writing. Rows stream through a scratch folder of
// their own, so a ballot table of any size costs little memory; the
// finished file's bytes are handed back to be stored like every export.
// Throws XlsError past the format's limits or when the scratch folder fails.
class XlsxWriter {
 public:
  static constexpr int kMaxRows = 1048576;
  static constexpr int kMaxColumns = 16384;
  static constexpr int kMaxTextLength = 32767;

  explicit XlsxWriter(const QString& sheetName);
  ~XlsxWriter();
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Appends the next row; its cells fill columns 0, 1, ... Throws XlsError
  // past the format's limits.
  void addRow(const std::vector<XlsCell>& cells);
  int rowCount() const { return rows_; }

  // Column width in characters of the default font.
  void setColumnWidth(int column, double characters);

  // Rows at the top and columns at the left printed on every page.
  void setPrintTitles(int rows, int columns);

  // The workbook file's bytes; no row can be added afterwards.
  QByteArray finish();

 private:
  // False for an empty cell, which is left out.
  bool writeCell(int row, int column, const XlsCell& cell);

  QTemporaryDir scratch_;
  QByteArray bookPath_;
  QByteArray scratchPath_;
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  lxw_format* cellFormat_ = nullptr;
  int rows_ = 0;
  qint64 rowsWithCells_ = 0;
  int lastCol_ = -1;  // the last column holding a cell
  std::vector<std::pair<int, double>> widths_;
  int titleRows_ = 0;
  int titleColumns_ = 0;
  // Marks and ballot types repeat in every row: their UTF-8 is kept.
  std::vector<std::pair<QString, QByteArray>> recentTexts_;
};

}  // namespace qm
