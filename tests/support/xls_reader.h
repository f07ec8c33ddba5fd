/*
 * Loads the first sheet of an .xls file into plain rows that tests can compare with expected ones,
 * and turns cells and rows into text. ReadXls opens the file, copies the workbook's details and
 * cells out of the library's handle and closes it, so the result stands on its own. T, N and E
 * build expected cells of the same variant type, so rows compare with ==.
 */
#pragma once

// Reads .xls files back with libfreexl, a reader independent of our writer.
#include <freexl.h>

#include <QString>
#include <variant>
#include <vector>

namespace qm::test {

// Empty, a text or a number, as the reader returned it.
using ReadCell = std::variant<std::monostate, QString, double>;
using ReadRows = std::vector<std::vector<ReadCell>>;

struct ReadWorkbook {
  // When this is not FREEXL_OK, the other fields keep their defaults.
  int error = FREEXL_OK;  // of opening the file
  unsigned biffVersion = 0;
  unsigned codepage = 0;
  unsigned sheetCount = 0;
  QString sheetName;  // of the first sheet
  ReadRows rows;      // the first sheet's used range, row by row
};

inline ReadWorkbook ReadXls(const QString& path) {
  ReadWorkbook out;
  const void* h = nullptr;
  out.error = freexl_open(path.toUtf8().constData(), &h);
  if (out.error != FREEXL_OK) {
    // The library can hand out a handle even when opening fails, and it must be released too.
    if (h) freexl_close(h);
    return out;
  }
  freexl_get_info(h, FREEXL_BIFF_VERSION, &out.biffVersion);
  freexl_get_info(h, FREEXL_BIFF_CODEPAGE, &out.codepage);
  freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &out.sheetCount);
  const char* name = nullptr;
  if (out.sheetCount > 0 && freexl_get_worksheet_name(h, 0, &name) == FREEXL_OK && name) {
    // Copied into a QString because the name belongs to the handle and is gone after freexl_close.
    out.sheetName = QString::fromUtf8(name);
  }
  unsigned rows = 0;
  unsigned short columns = 0;
  if (out.sheetCount > 0 && freexl_select_active_worksheet(h, 0) == FREEXL_OK &&
      freexl_worksheet_dimensions(h, &rows, &columns) == FREEXL_OK) {
    // Every cell starts out empty, which is why FREEXL_CELL_NULL below has nothing to store.
    out.rows.assign(rows, std::vector<ReadCell>(columns));
    for (unsigned r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) {
          // A marker text instead of an empty cell, so that a failed read cannot pass for a blank
          // one.
          out.rows[r][c] = QStringLiteral("<unreadable>");
          continue;
        }
        switch (v.type) {
          case FREEXL_CELL_INT:
            // Integers become doubles, so N(3) matches whichever way the file stores the number.
            out.rows[r][c] = double(v.value.int_value);
            break;
          case FREEXL_CELL_DOUBLE:
            out.rows[r][c] = v.value.double_value;
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            out.rows[r][c] = QString::fromUtf8(v.value.text_value);
            break;
          case FREEXL_CELL_NULL:
            break;
          default:
            // Dates, times and whatever else is not handled above share this marker; their values
            // are not kept.
            out.rows[r][c] = QStringLiteral("<date>");
            break;
        }
      }
    }
  }
  freexl_close(h);
  return out;
}

// Short forms for expected rows.
inline ReadCell T(const char* utf8) {
  return QString::fromUtf8(utf8);
}
inline ReadCell N(double v) {
  return v;
}
inline const ReadCell E{};

inline std::string Describe(const ReadCell& c) {
  if (const QString* s = std::get_if<QString>(&c)) return "\"" + s->toStdString() + "\"";
  // to_string prints six decimals, so 3 appears as 3.000000 and differences smaller than that do
  // not show.
  if (const double* d = std::get_if<double>(&c)) return std::to_string(*d);
  return "<empty>";
}

inline std::string Describe(const ReadRows& rows) {
  std::string out;
  for (const auto& r : rows) {
    for (const auto& c : r) out += Describe(c) + " ";
    out += "\n";
  }
  return out;
}

}  // namespace qm::test
