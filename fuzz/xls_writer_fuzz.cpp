// The spreadsheet writer fed with random sheet names, texts, numbers and
// empty cells; what it writes is read back with libfreexl, a reader that
// shares no code with it, and must hold exactly the cells that went in.
#include <freexl.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <limits>

#include "documents/xls_writer.h"
#include "fuzz_support.h"

namespace {

using Grid = std::vector<std::vector<qm::XlsCell>>;

constexpr qsizetype kLongestText = 4000;

// Characters from the ranges names come in: ASCII, Latin-1 (stored in the
// compressed form), CJK and a character outside the BMP (a surrogate pair).
// No NUL: the reader hands texts over as C strings.
QString Text(FuzzedDataProvider& in) {
  static const char32_t palette[] = {
      U'a',      U'Z',      U'0',      U' ',      U'\'',     U'"',          U'\t',     U'\u00e9',
      U'\u00ff', U'\u5f20', U'\u4e09', U'\u3000', U'\uff01', U'\U00020000', U'\uffff', U'\u0001'};
  QString fragment;
  const int n = in.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < n; ++i) {
    const char32_t c = palette[in.ConsumeIntegralInRange<size_t>(0, std::size(palette) - 1)];
    fragment += QString::fromUcs4(&c, 1);
  }
  // Now and then a long text, so that strings cross the string table's
  // record boundaries. The reader loses a text that runs on over more than
  // one CONTINUE record (the file holds it whole: a plain parse of the
  // string table reads it back), so texts stay within two records.
  const int repeat = in.ConsumeBool() ? in.ConsumeIntegralInRange(1, 3000) : 1;
  QString s = fragment.repeated(repeat);
  if (s.size() > kLongestText) s.truncate(kLongestText);
  if (s.isEmpty() || !s.back().isHighSurrogate()) return s;
  s.chop(1);
  return s;
}

double Number(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return in.ConsumeIntegralInRange(-1000, 100000);
    case 1:
      return double(in.ConsumeIntegral<qint32>());
    case 2:
      return in.ConsumeFloatingPoint<double>();
    default:
      return in.ConsumeProbability<double>() * 1e-300;
  }
}

using Read = std::variant<std::monostate, QString, double, int>;  // int: an unreadable cell

Read ReadCell(const void* h, unsigned row, unsigned short col) {
  FreeXL_CellValue v;
  if (freexl_get_cell_value(h, row, col, &v) != FREEXL_OK) return -1;
  switch (v.type) {
    case FREEXL_CELL_NULL:
      return std::monostate{};
    case FREEXL_CELL_INT:
      return double(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
      return v.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      return QString::fromUtf8(v.value.text_value);
    default:
      return int(v.type);
  }
}

bool Same(const qm::XlsCell& want, const Read& got) {
  if (const QString* s = std::get_if<QString>(&want); s && !s->isEmpty()) {
    const QString* g = std::get_if<QString>(&got);
    return g && *g == *s;
  }
  if (const double* d = std::get_if<double>(&want)) {
    const double* g = std::get_if<double>(&got);
    return g && *g == *d;
  }
  return std::holds_alternative<std::monostate>(got);
}

template <typename Cell>
QString Describe(const Cell& cell) {
  return std::visit(
      [](const auto& v) -> QString {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, QString>) {
          return QStringLiteral("text of %1 units \"%2\"").arg(v.size()).arg(v.left(40));
        } else if constexpr (std::is_same_v<V, double>) {
          return QStringLiteral("number %1").arg(v, 0, 'g', 17);
        } else if constexpr (std::is_same_v<V, int>) {
          return QStringLiteral("unreadable (%1)").arg(v);
        } else {
          return QStringLiteral("empty");
        }
      },
      cell);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qm::fuzz::InitApplication(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  // No NUL here either: the reader gives the name as a C string.
  QString sheetName = QString::fromUtf8(in.ConsumeRandomLengthString(40)).remove(QChar(0));
  std::optional<qm::XlsWriter> writer;
  try {
    writer.emplace(sheetName);
  } catch (const qm::XlsError& e) {
    QM_FUZZ_CHECK(!e.message().isEmpty());
    sheetName = QStringLiteral("统计");
    writer.emplace(sheetName);
  }

  Grid grid;
  const int rows = in.ConsumeIntegralInRange(0, 120);
  for (int r = 0; r < rows && in.remaining_bytes() > 0; ++r) {
    if (in.ConsumeIntegralInRange(0, 15) == 0) {
      const int column = in.ConsumeIntegralInRange(-2, 300);
      const double width = in.ConsumeIntegralInRange(0, 7) == 0
                               ? std::numeric_limits<double>::quiet_NaN()
                               : in.ConsumeFloatingPoint<double>();
      writer->setColumnWidth(column, width);
    }
    const int columns = in.ConsumeIntegralInRange(0, 40) == 0 ? in.ConsumeIntegralInRange(0, 260)
                                                              : in.ConsumeIntegralInRange(0, 12);
    std::vector<qm::XlsCell> cells(size_t(columns), qm::XlsCell{});
    bool invalid = columns > qm::XlsWriter::kMaxColumns;
    for (qm::XlsCell& cell : cells) {
      switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:
        case 1:
          break;
        case 2:
          cell = QString();
          break;
        case 3:
        case 4:
        case 5:
          cell = Text(in);
          break;
        case 6:
          invalid = true;
          cell = in.ConsumeBool() ? std::numeric_limits<double>::quiet_NaN()
                                  : -std::numeric_limits<double>::infinity();
          break;
        default:
          cell = Number(in);
          break;
      }
    }
    // An invalid cell turns up rarely, else few rows would get through.
    if (invalid && in.ConsumeIntegralInRange(0, 7) != 0) {
      for (qm::XlsCell& cell : cells) {
        if (const double* d = std::get_if<double>(&cell); d && !std::isfinite(*d)) cell = 0.0;
      }
      if (columns > qm::XlsWriter::kMaxColumns) cells.resize(qm::XlsWriter::kMaxColumns);
      invalid = false;
    }
    const int before = writer->rowCount();
    try {
      writer->addRow(cells);
      QM_FUZZ_CHECK(!invalid);
      grid.push_back(std::move(cells));
    } catch (const qm::XlsError& e) {
      QM_FUZZ_CHECK(invalid && !e.message().isEmpty());
      QM_FUZZ_CHECK(writer->rowCount() == before);
    }
  }
  const QByteArray bytes = writer->finish();

  const QString path = qm::fuzz::ScratchFile(QStringLiteral("sheet.xls"));
  qm::fuzz::WriteFile(path, bytes);
  const void* h = nullptr;
  const int opened = freexl_open(path.toUtf8().constData(), &h);
  QM_FUZZ_CHECK(opened == FREEXL_OK);
  unsigned info = 0;
  QM_FUZZ_CHECK(freexl_get_info(h, FREEXL_BIFF_VERSION, &info) == FREEXL_OK &&
                info == FREEXL_BIFF_VER_8);
  QM_FUZZ_CHECK(freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &info) == FREEXL_OK && info == 1);
  const char* name = nullptr;
  QM_FUZZ_CHECK(freexl_get_worksheet_name(h, 0, &name) == FREEXL_OK && name);
  if (QString::fromUtf8(name) != sheetName) {
    std::fprintf(stderr, "sheet name: wrote %s, read %s\n",
                 qPrintable(Describe(qm::XlsCell(sheetName))),
                 qPrintable(Describe(qm::XlsCell(QString::fromUtf8(name)))));
  }
  QM_FUZZ_CHECK(QString::fromUtf8(name) == sheetName);
  unsigned readRows = 0;
  unsigned short readColumns = 0;
  QM_FUZZ_CHECK(freexl_select_active_worksheet(h, 0) == FREEXL_OK);
  QM_FUZZ_CHECK(freexl_worksheet_dimensions(h, &readRows, &readColumns) == FREEXL_OK);

  // Every cell written reads back the same; nothing reads back that was
  // not written.
  for (unsigned r = 0; r < readRows; ++r) {
    for (unsigned short c = 0; c < readColumns; ++c) {
      const bool inGrid = r < grid.size() && c < grid[r].size();
      const qm::XlsCell& want = inGrid ? grid[r][c] : qm::XlsCell{};
      const Read got = ReadCell(h, r, c);
      if (!Same(want, got)) {
        std::fprintf(stderr, "cell %u,%u: wrote %s, read %s\n", r, c, qPrintable(Describe(want)),
                     qPrintable(Describe(got)));
      }
      QM_FUZZ_CHECK(Same(want, got));
    }
  }
  for (size_t r = 0; r < grid.size(); ++r) {
    for (size_t c = 0; c < grid[r].size(); ++c) {
      if (r < readRows && c < readColumns) continue;
      QM_FUZZ_CHECK(Same(grid[r][c], std::monostate{}));
    }
  }
  freexl_close(h);
  return 0;
}
