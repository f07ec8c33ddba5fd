#include "documents/exports.h"

#include <algorithm>
#include <memory>

#include "db/background_task.h"
#include "db/database.h"
#include "db/file_write.h"
#include "db/statement.h"
#include "documents/elected_rows.h"
#include "documents/xls_writer.h"
#include "documents/xlsx_writer.h"

namespace qm {

namespace {

// Width of a text in columns of the default font: CJK characters take two.
int DisplayWidth(const QString& s) {
  int w = 0;
  for (QChar c : s) w += c.unicode() >= 0x1100 ? 2 : 1;
  return w;
}

QString XlsRowsExceeded() {
  return QStringLiteral("此表超出 .xls 文件 %1 行的上限，请存为 .xlsx 文件。")
      .arg(XlsWriter::kMaxRows);
}

// A sheet in the format its file name asks for, whose columns are made wide
// enough for the texts put into them.
class Sheet {
 public:
  // The header row and the first column (number, ballot or count) print on
  // every page, so a mark on page 3 can be matched to its row.
  Sheet(const QString& name, SheetFormat format) {
    if (format == SheetFormat::Xlsx) {
      xlsx_ = std::make_unique<XlsxWriter>(name);
      xlsx_->setPrintTitles(1, 1);
    } else {
      xls_ = std::make_unique<XlsWriter>(name);
      xls_->setPrintTitles(1, 1);
    }
  }

  void add(const std::vector<XlsCell>& row) {
    if (xlsx_) {
      xlsx_->addRow(row);
    } else {
      if (xls_->rowCount() >= XlsWriter::kMaxRows) throw XlsError(XlsRowsExceeded());
      xls_->addRow(row);
    }
    if (widths_.size() < row.size()) widths_.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) {
      if (const QString* s = std::get_if<QString>(&row[c])) {
        widths_[c] = std::max(widths_[c], DisplayWidth(*s));
      }
    }
  }

  void save(const QString& path, const ExportFileWriter& write) {
    constexpr int kDefaultWidth = 8;
    for (size_t c = 0; c < widths_.size(); ++c) {
      if (widths_[c] + 1 > kDefaultWidth) {
        const int width = std::min(widths_[c] + 1, 60);
        if (xlsx_) {
          xlsx_->setColumnWidth(int(c), width);
        } else {
          xls_->setColumnWidth(int(c), width);
        }
      }
    }
    const QByteArray bytes = xlsx_ ? xlsx_->finish() : xls_->finish();
    QString why;
    if (!(write ? write(path, bytes) : ReplaceFile(path, bytes, &why)))
      throw ExportWriteError(path, why);
  }

 private:
  std::unique_ptr<XlsWriter> xls_;
  std::unique_ptr<XlsxWriter> xlsx_;
  std::vector<int> widths_;
};

// Texts repeat all through a ballot table (marks, ballot types): an equal
// text met before is shared instead of made again for every cell.
class RecentTexts {
 public:
  QString get(const char* utf8, int size) {
    const QByteArrayView bytes(utf8, size);
    for (const auto& [key, text] : recent_) {
      if (key == bytes) return text;
    }
    QString text = QString::fromUtf8(bytes);
    if (recent_.size() < 16) recent_.emplace_back(bytes.toByteArray(), text);
    return text;
  }

 private:
  std::vector<std::pair<QByteArray, QString>> recent_;
};

// How many rows a statement gives, when work shows its progress; 0 when
// no task runs (or the count is not known).
qint64 ExportRowCount(Database& db, const QString& sql) {
  if (!TaskRunning()) return 0;
  return db.scalarInt(QStringLiteral("select count(*) from (") + sql + QStringLiteral(")"));
}

// The column names, then one row per result row, cells typed by value. Read
// through the engine's own interface: a ballot table holds millions of
// values.
void ExportQuery(Database& db, const QString& sql, const QStringList& header,
                 const QString& sheetName, const QString& path, const ExportFileWriter& write) {
  const SheetFormat format = SheetFormatOf(path);
  // Refused before any row is read.
  if (format == SheetFormat::Xls) {
    const QString tooSmall = XlsTooSmall({1, header.size()});
    if (!tooSmall.isEmpty()) throw XlsError(tooSmall);
  }
  Statement st(db, sql);
  Sheet sheet(sheetName, format);
  std::vector<XlsCell> row(header.begin(), header.end());
  sheet.add(row);
  RecentTexts texts;
  sqlite3_stmt* s = st.get();
  // Rows to come, for the progress a worker shows (one cheap count; the
  // statement itself is already prepared).
  const qint64 rowsToWrite = ExportRowCount(db, sql);
  qint64 written = 0;
  while (st.step()) {
    TaskCheckpoint(written++, rowsToWrite);
    for (int i = 0; i < int(row.size()); ++i) {
      switch (sqlite3_column_type(s, i)) {
        case SQLITE_NULL:
          row[i] = {};
          break;
        case SQLITE_INTEGER:
          row[i] = double(sqlite3_column_int64(s, i));
          break;
        case SQLITE_FLOAT:
          row[i] = sqlite3_column_double(s, i);
          break;
        default:
          row[i] = texts.get(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                             sqlite3_column_bytes(s, i));
      }
    }
    sheet.add(row);
  }
  // The last moment to stop: the file is made only after this.
  TaskCheckpoint(written, rowsToWrite);
  sheet.save(path, write);
}

// The columns of detail in table order, under their own names (the query
// layer's field names lose every double quote). Throws DbError when the
// table is missing.
QStringList DetailColumnNames(Database& db) {
  db.query(QStringLiteral("select * from detail limit 0"));
  return db.columns(QStringLiteral("detail"));
}

}  // namespace

SheetFormat SheetFormatOf(const QString& path) {
  return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? SheetFormat::Xlsx
                                                                     : SheetFormat::Xls;
}

QString XlsTooSmall(const SheetSize& size) {
  if (size.columns > XlsWriter::kMaxColumns) {
    return QStringLiteral("此表共 %1 列，超出 .xls 文件 %2 列的上限，请存为 .xlsx 文件。")
        .arg(size.columns)
        .arg(XlsWriter::kMaxColumns);
  }
  if (size.rows > XlsWriter::kMaxRows) {
    return QStringLiteral("此表共 %1 行，超出 .xls 文件 %2 行的上限，请存为 .xlsx 文件。")
        .arg(size.rows)
        .arg(XlsWriter::kMaxRows);
  }
  return {};
}

SheetSize SummarySheetSize(Database& db, bool withElected) {
  return {db.scalarInt(QStringLiteral("select count(*) from abc")) + 1, withElected ? 7 : 6};
}

SheetSize BallotDetailsSheetSize(Database& db) {
  const QStringList columns = db.columns(QStringLiteral("detail"));
  if (columns.isEmpty()) return {1, 0};
  return {db.scalarInt(QStringLiteral("select count(*) from detail")) + 1, columns.size()};
}

SheetSize DetailStatisticsSheetSize(Database& db, const QStringList& candidateColumns) {
  const qint64 columns = candidateColumns.size() + 1;
  const qint64 ballots = db.scalarInt(QStringLiteral("select count(*) from detail"));
  // There are never more kinds of ballot than ballots; counted only when it
  // matters.
  if (ballots + 1 <= XlsWriter::kMaxRows) return {ballots + 1, columns};
  QStringList quoted;
  for (const QString& c : candidateColumns) quoted << QuoteIdent(c);
  const qint64 kinds =
      db.scalarInt(QStringLiteral("select count(*) from (select 1 from detail group by ") +
                   quoted.join(QLatin1Char(',')) + QStringLiteral(")"));
  return {kinds + 1, columns};
}

bool WriteExportFile(const QString& path, const QByteArray& bytes) {
  return ReplaceFile(path, bytes);
}

ExportWriteError::ExportWriteError(const QString& path, const QString& reason)
    : std::runtime_error(
          (reason.isEmpty() ? QStringLiteral("无法写入文件“%1”。").arg(path) : reason)
              .toStdString()),
      message_(reason.isEmpty() ? QStringLiteral("无法写入文件“%1”。").arg(path) : reason) {}

void ExportSummary(Database& db, const QString& path, SummaryOrder order,
                   const ExportFileWriter& write, const std::optional<SummaryElected>& elected) {
  QStringList header = {QStringLiteral("序号"),     QStringLiteral("姓名"),
                        QStringLiteral("赞成票数"), QStringLiteral("不赞成票数"),
                        QStringLiteral("弃权票数"), QStringLiteral("是否另选人")};
  // The outcome by candidate number: only numbers read from abc go into the
  // statement.
  QString electedColumn;
  if (elected) {
    QString cases;
    for (const ElectedRow& r : ElectedRows(db, *elected)) {
      if (r.status == ElectedStatus::NotElected) continue;
      cases += QStringLiteral(" when %1 then '%2'")
                   .arg(r.id)
                   .arg(r.status == ElectedStatus::Elected ? QStringLiteral("是")
                                                           : QStringLiteral("票数相等"));
    }
    electedColumn = cases.isEmpty()
                        ? QStringLiteral(",'否'")
                        : QStringLiteral(",case id") + cases + QStringLiteral(" else '否' end");
    header << QStringLiteral("是否当选");
  }
  // "是" for a nonzero write-in flag.
  const QString sql =
      QStringLiteral("select id,xm,zc,bzc,qq,case when nxr then '是' else '否' end") +
      electedColumn + QStringLiteral(" from abc order by ") +
      (order == SummaryOrder::ById ? QStringLiteral("id") : QStringLiteral("zc desc, id"));
  ExportQuery(db, sql, header, order == SummaryOrder::ById ? kSummaryByIdSheet : kSummaryByYesSheet,
              path, write);
}

void ExportBallotDetails(Database& db, const QString& path, const ExportFileWriter& write) {
  if (!db.tableExists(QStringLiteral("detail")))
    throw DbError(QStringLiteral("还没有选票明细：选票表 detail 不存在，请先开始唱票。"));
  ExportQuery(db, QStringLiteral("select * from detail order by id"), DetailColumnNames(db),
              kDetailsSheet, path, write);
}

QStringList DetailCandidateColumns(Database& db) {
  return DetailColumnNames(db).mid(2);
}

void ExportDetailStatistics(Database& db, const QStringList& candidateColumns, const QString& path,
                            const ExportFileWriter& write) {
  QStringList quoted;
  for (const QString& c : candidateColumns) quoted << QuoteIdent(c);
  const QString columns = quoted.join(QLatin1Char(','));
  const QString sql = QStringLiteral("select count(id) as \"票数\",") + columns +
                      QStringLiteral(" from detail group by ") + columns;
  ExportQuery(db, sql, QStringList{QStringLiteral("票数")} + candidateColumns, kStatisticsSheet,
              path, write);
}

}  // namespace qm
