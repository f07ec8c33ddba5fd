#pragma once

#include <QDate>
#include <QString>

#include "db/database.h"
#include "documents/docx_writer.h"
#include "tally/elected.h"
#include "tally/election.h"

namespace qm {

inline const QString kReportName = QStringLiteral("唱票报告");

// What the counting report is made of besides the candidate table.
struct ReportInput {
  BallotCounters counters;  // as they stand; the report does not recount
  QString titleText;        // chart title, every line ending with CR LF
  int order = 0;            // 0: by candidate number, otherwise by yes count
  QDate date;
  // Known facts fill the summary's blanks; more ballots collected than
  // issued is stated as voiding the vote.
  ElectionFacts facts;
  // With 显示当选: a paragraph on the elected after the tables.
  bool showElected = false;
  int seats = 0;
};

// The date line of the report: "2026年1月5日   ".
QString ReportDateText(const QDate& date);

// Builds the counting report into doc from the candidate table abc: the
// heading, the summary with the ballot counters, the candidates' table, the
// write-in table (or a line saying there are none), the signature line and
// the date. Throws DbError when a query fails.
void BuildCountingReport(DocxWriter& doc, Database& db, const ReportInput& in);

}  // namespace qm
