/*
 * Writes an election's counting report into a document, strictly from top to bottom. Vote counts
 * come from the database table abc, read once for regular candidates and once for write-ins, while
 * the summary figures come from the caller's input and are not checked against those rows. Text
 * takes whatever font and alignment were set last, so the order of the calls is the layout.
 * Borders and table alignment come last, in one pass.
 */
#include "documents/report.h"

#include <QSqlQuery>
#include <vector>

#include "documents/elected_rows.h"

namespace qm {

namespace {

using Row = std::array<QString, 5>;

// The select list fixes the column order that the table header relies on, so change both together.
std::vector<Row> ResultRows(Database& db, bool writeIns, int order) {
  // A null write-in flag counts as a regular candidate. Equal yes counts keep
  // number order, so the same counts always give the same report.
  QString sql =
      QStringLiteral("select id,xm,zc,bzc,qq from abc where ") +
      (writeIns ? QStringLiteral("coalesce(nxr,0)<>0") : QStringLiteral("coalesce(nxr,0)=0")) +
      (order == 0 ? QStringLiteral(" order by id") : QStringLiteral(" order by zc desc,id"));
  QSqlQuery q = db.query(sql);
  std::vector<Row> rows;
  while (q.next()) {
    Row r;
    // A null column becomes an empty text, so a missing count shows as a blank cell and not as a
    // 0.
    for (int i = 0; i < 5; ++i)
      r[size_t(i)] = q.value(i).isNull() ? QString() : q.value(i).toString();
    rows.push_back(r);
  }
  return rows;
}

void AddResultTable(DocxWriter& doc, const std::vector<Row>& rows) {
  // The extra row is the header; with no rows the table is the header alone. Cells are numbered
  // from 1 and the arrays from 0, so rows[0] lands in table row 2.
  DocxWriter::Table t = doc.addTable(int(rows.size()) + 1, 5);
  const Row header = {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("赞成票数"),
                      QStringLiteral("不赞成票数"), QStringLiteral(" 弃权票数")};
  for (int c = 0; c < 5; ++c) t.setCellText(1, c + 1, header[size_t(c)]);
  int r = 2;
  for (const Row& row : rows) {
    for (int c = 0; c < 5; ++c) t.setCellText(r, c + 1, row[size_t(c)]);
    ++r;
  }
}

}  // namespace

QString ReportDateText(const QDate& date) {
  return QStringLiteral("%1年%2月%3日   ").arg(date.year()).arg(date.month()).arg(date.day());
}

void BuildCountingReport(DocxWriter& doc, Database& db, const ReportInput& in) {
  using A = DocxWriter::Alignment;
  doc.newDocument();
  doc.setTitle(in.titleText + kReportName);

  doc.setFontSize(20);
  doc.setFontName(QStringLiteral("黑体"));
  doc.setAlignment(A::Center);
  doc.typeText(in.titleText);
  doc.typeText(QStringLiteral("选 举 报 告 单"));
  doc.typeParagraph();
  doc.typeParagraph();

  doc.setFontSize(14);
  doc.setFontName(QStringLiteral("宋体"));
  doc.setAlignment(A::Left);
  const BallotCounters& c = in.counters;
  // An unknown number leaves its blank for the pen.
  const auto fact = [](const std::optional<int>& v, const QString& blank) {
    // Zero is a known number: 0 gives " 0 ", and only an unset value gives the blank.
    return v ? QStringLiteral(" %1 ").arg(*v) : blank;
  };
  doc.typeText(
      QStringLiteral("   本次选举应到代表") + fact(in.facts.delegatesDue, QStringLiteral("    ")) +
      QStringLiteral("名，实到代表") + fact(in.facts.delegatesPresent, QStringLiteral("   ")) +
      QStringLiteral("名，发出选票") + fact(in.facts.ballotsIssued, QStringLiteral("   ")) +
      QStringLiteral("张，收回选票") + QString::number(c.total) +
      QStringLiteral(" 张，其中有效票 ") + QString::number(c.valid));
  doc.typeText(QStringLiteral(" 张，废票 ") + QString::number(c.invalid) +
               QStringLiteral(" 张，弃权票 ") + QString::number(c.abstained) +
               QStringLiteral(" 张。"));
  // A void vote only adds this sentence; the tables and the elected paragraphs still follow.
  const bool invalidVote = MoreCollectedThanIssued(in.facts, c.total);
  if (invalidVote) doc.typeText(QStringLiteral("收回选票多于发出选票，本次选举无效。"));
  doc.typeParagraph();
  doc.typeText(QStringLiteral("候选人票数如下:"));
  doc.typeParagraph();

  AddResultTable(doc, ResultRows(db, false, in.order));
  doc.endKey();

  // Fetched before any text is typed, because the heading depends on whether there are write-ins.
  const std::vector<Row> writeIns = ResultRows(db, true, in.order);
  if (writeIns.empty()) {
    doc.typeText(QStringLiteral("本次选举无另选人。"));
    doc.typeParagraph();
  } else {
    doc.typeText(QStringLiteral("另选人票数如下"));
    doc.typeParagraph();
    AddResultTable(doc, writeIns);
  }

  if (in.showElected) {
    doc.endKey();
    ElectionOutcome outcome;
    // This call has to come first: it receives outcome to fill, and the paragraphs are made from
    // both.
    const std::vector<ElectedRow> rows =
        ElectedRows(db, RuleOf(in.seats, in.facts, c.total), &outcome);
    for (const QString& line : ElectedParagraphs(rows, outcome)) {
      doc.typeText(line);
      doc.typeParagraph();
    }
  }

  doc.endKey();
  doc.typeText(QStringLiteral("   计票人：                监票人："));
  doc.typeParagraph();
  doc.setAlignment(A::Right);
  doc.typeText(ReportDateText(in.date));

  using B = DocxWriter::Border;
  // Tables count from 1. Running after the last one is added, the loop covers the write-in table
  // too, when there is one.
  for (int i = 1; i <= doc.tableCount(); ++i) {
    DocxWriter::Table t = doc.table(i);
    for (B b : {B::Left, B::Right, B::Top, B::Bottom, B::InsideH, B::InsideV}) {
      t.setBorder(b, DocxWriter::LineStyle::Single);
    }
    t.select();
    doc.setAlignment(A::Center);
  }
  doc.homeKey();
}

}  // namespace qm
