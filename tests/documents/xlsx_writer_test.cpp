#include "documents/xlsx_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>

namespace qm {
namespace {

// What the format cannot hold is refused before any cell of the row goes
// out; the rows before and after it are kept.
TEST(XlsxWriterTest, refusesWhatTheFormatCannotHoldAndGoesOn) {
  EXPECT_THROW(XlsxWriter(QStringLiteral("a[1]")), XlsError);
  EXPECT_THROW(XlsxWriter(QString(32, QLatin1Char('x'))), XlsError);

  XlsxWriter w(QStringLiteral("<计票明细>"));
  w.addRow({QStringLiteral("id"), QStringLiteral("票类型")});
  const std::vector<XlsCell> refused[] = {
      std::vector<XlsCell>(XlsxWriter::kMaxColumns + 1, 1.0),
      {1.0, QString(XlsxWriter::kMaxTextLength + 1, QLatin1Char('x'))},
      {std::nan(""), QStringLiteral("有效票")},
      {1.0, HUGE_VAL},
  };
  for (const auto& row : refused) EXPECT_THROW(w.addRow(row), XlsError);
  w.addRow({1.0, QStringLiteral("有效票")});
  EXPECT_EQ(w.rowCount(), 2);
  EXPECT_TRUE(w.finish().startsWith("PK"));
}

// An export that fails half-way drops its writer unfinished: nothing may
// stay open, or a day of exports would run out of descriptors.
TEST(XlsxWriterTest, abandonedWriterKeepsNoFileOpen) {
  auto openFiles = [] {
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
        .size();
  };
  const auto before = openFiles();
  for (int i = 0; i < 10; ++i) {
    XlsxWriter w(QStringLiteral("<明细统计>"));
    w.addRow({QStringLiteral("票数")});
    w.addRow({3.0});
  }
  EXPECT_EQ(openFiles(), before);
}

}  // namespace
}  // namespace qm
