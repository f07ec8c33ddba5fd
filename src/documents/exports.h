#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "tally/elected.h"

namespace qm {

class Database;

// The spreadsheet exports of the results: every one writes a one-sheet
// workbook whose first row holds the column names, as .xlsx when the file
// name ends so, else as .xls. Each throws (DbError, XlsError or
// ExportWriteError) when it cannot, and then the target is left as it was:
// the file is replaced only once it is complete.

// Puts the finished bytes at the path; false on failure. Unset (the default),
// the export writes through ReplaceFile (temporary file, every step checked,
// renamed over the target) and reports its reason. Tests pass one that fails.
using ExportFileWriter = std::function<bool(const QString& path, const QByteArray& bytes)>;
bool WriteExportFile(const QString& path, const QByteArray& bytes);

class ExportWriteError : public std::runtime_error {
 public:
  explicit ExportWriteError(const QString& path, const QString& reason = QString());
  // In Chinese, naming the file and why it could not be written.
  const QString& message() const { return message_; }

 private:
  QString message_;
};

enum class SheetFormat { Xls, Xlsx };
// .xlsx in any letter case is Xlsx; every other name is written as .xls.
SheetFormat SheetFormatOf(const QString& path);

// Rows (the header row included) and columns of an export's sheet.
struct SheetSize {
  qint64 rows = 0;
  qint64 columns = 0;
};
// Why a sheet of this size cannot be an .xls file, a sentence that names
// the limit and advises .xlsx; empty when it fits.
QString XlsTooSmall(const SheetSize& size);

// The sizes of the sheets below, without reading the rows. A missing ballot
// table is a sheet of one empty row: the export itself reports it.
SheetSize SummarySheetSize(Database& db, bool withElected);
SheetSize BallotDetailsSheetSize(Database& db);
SheetSize DetailStatisticsSheetSize(Database& db, const QStringList& candidateColumns);

enum class SummaryOrder { ById, ByYesCount };

inline const QString kSummaryByIdSheet = QStringLiteral("<计票结果_序号>");
inline const QString kSummaryByYesSheet = QStringLiteral("<计票结果_票数>");
inline const QString kDetailsSheet = QStringLiteral("<计票明细>");
inline const QString kStatisticsSheet = QStringLiteral("<明细统计>");

// The candidate list: 序号, 姓名, 赞成票数, 不赞成票数, 弃权票数, 是否另选人 ("是"/"否"),
// by number, or by yes count (most first, equal counts by number).
// With elected given (显示当选), a last column 是否当选: "是", "否", or "票数相等"
// for those tied at the last seat; "否" throughout for a void vote.
using SummaryElected = ElectionRule;
void ExportSummary(Database& db, const QString& path, SummaryOrder order,
                   const ExportFileWriter& write = {},
                   const std::optional<SummaryElected>& elected = std::nullopt);

// Every stored ballot, every column of detail under its own name, by ballot
// number; a mark never stored stays an empty cell.
void ExportBallotDetails(Database& db, const QString& path, const ExportFileWriter& write = {});

// The candidate columns of detail (every column after id and 票类型), in
// table order. Throws DbError when detail is missing.
QStringList DetailCandidateColumns(Database& db);

// 票数 and the given candidate columns: one row per distinct combination of
// marks, counting the ballots of every type that carry it.
void ExportDetailStatistics(Database& db, const QStringList& candidateColumns, const QString& path,
                            const ExportFileWriter& write = {});

}  // namespace qm
