#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <stdexcept>
#include <variant>
#include <vector>

namespace qm {

// A sheet that the format cannot hold (too many rows or columns, a text too
// long, a bad sheet name), in either spreadsheet format; nothing has been
// written when it is thrown.
class XlsError : public std::runtime_error {
 public:
  explicit XlsError(const QString& message);
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// One cell: empty, a text or a number.
using XlsCell = std::variant<std::monostate, QString, double>;

// Whether a sheet is printed sideways: when its columns, from the first to
// the last one used, are wider than a portrait A4 page. Widths are in
// characters of the default font.
bool PrintsLandscape(const std::vector<double>& columnWidths);

// Builds an Excel 97-2003 workbook (BIFF8 records in an OLE2 compound file)
// holding one worksheet. Rows are added top to bottom; text goes into the
// shared string table, so a value repeated a million times is stored once.
// Limits are checked as rows come in, before any byte leaves the writer.
class XlsWriter {
 public:
  static constexpr int kMaxRows = 65536;
  static constexpr int kMaxColumns = 256;
  static constexpr int kMaxTextLength = 32767;
  static constexpr int kMaxSheetNameLength = 31;

  // Throws XlsError when the name is empty, too long or holds one of : \ / ? * [ ]
  explicit XlsWriter(const QString& sheetName);

  // Appends the next row; its cells fill columns 0, 1, ... Throws XlsError
  // past the format's limits, leaving the sheet as it was.
  void addRow(const std::vector<XlsCell>& cells);
  int rowCount() const { return rows_; }

  // Column width in characters of the default font (an unset column keeps
  // the sheet's default width).
  void setColumnWidth(int column, double characters);

  // Rows at the top and columns at the left printed again on every page
  // (print titles). Gridlines are always printed, and the page turns
  // sideways when the columns are wider than a portrait page.
  void setPrintTitles(int rows, int columns);
  bool printsLandscape() const;

  // The workbook file's bytes; no row can be added afterwards.
  QByteArray finish();

 private:
  void closeBlock();
  quint32 stringIndex(const QString& s);
  QByteArray globals(quint32* sheetPositionField) const;
  QByteArray sheet(quint32 sheetStart) const;
  void putSetup(QByteArray& b) const;
  void putPrintTitles(QByteArray& b) const;

  QString sheetName_;
  int rows_ = 0;
  // Used range over the rows that hold cells.
  int firstRow_ = -1;
  int lastRow_ = -1;
  int firstCol_ = kMaxColumns;
  int lastCol_ = -1;
  std::vector<std::pair<int, quint16>> widths_;
  int titleRows_ = 0;
  int titleColumns_ = 0;

  std::vector<QString> strings_;
  QHash<QString, quint32> stringIds_;
  quint32 stringRefs_ = 0;

  // Finished row blocks (ROW records, cells, DBCELL) and the offsets of
  // their DBCELL records within cellTable_.
  QByteArray cellTable_;
  std::vector<quint32> dbcells_;
  // The row block being filled: up to 32 rows.
  int block_ = -1;
  QByteArray blockRows_;
  QByteArray blockCells_;
  std::vector<quint32> blockFirstCells_;
};

}  // namespace qm
