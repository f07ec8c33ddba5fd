/*
 * Reads the candidates with their yes counts, has the majority rule decide on them, and words the
 * result as Chinese report paragraphs. The status of each candidate is matched to its row by
 * position, and the wording step relies on those statuses and on the outcome from the same
 * decision.
 */
#include "documents/elected_rows.h"

#include <QSqlQuery>
#include <algorithm>

namespace qm {

std::vector<ElectedRow> ElectedRows(Database& db, const ElectionRule& rule,
                                    ElectionOutcome* outcome) {
  QSqlQuery q = db.query(QStringLiteral("select id,xm,zc from abc order by id"));
  std::vector<ElectedRow> rows;
  std::vector<int> yes;
  while (q.next()) {
    ElectedRow r;
    r.id = q.value(0).toInt();
    r.name = q.value(1).toString();
    r.yes = q.value(2).toInt();
    rows.push_back(r);
    // Filled in step with rows, since the status at index i is later given to row i.
    yes.push_back(r.yes);
  }
  const ElectionOutcome o = DecideOutcome(yes, rule);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].status = o.status[i];
  if (outcome) *outcome = o;
  return rows;
}

QStringList ElectedParagraphs(const std::vector<ElectedRow>& rows, const ElectionOutcome& outcome) {
  if (outcome.voided) return {QStringLiteral("收回选票多于发出选票，选举无效，无当选人。")};
  const QString seats = QStringLiteral("应选%1名").arg(outcome.seats);
  // This return also guards the dereference of the threshold further down.
  if (!outcome.threshold) return {seats + QStringLiteral("，过半数的基数未知，无法确定当选人。")};
  std::vector<ElectedRow> byVotes = rows;
  // Sorting a copy leaves the caller's order alone, and a stable sort keeps equal counts in the
  // order they came in.
  std::stable_sort(byVotes.begin(), byVotes.end(),
                   [](const ElectedRow& a, const ElectedRow& b) { return a.yes > b.yes; });
  QStringList elected, tied;
  int tiedVotes = 0;
  for (const ElectedRow& r : byVotes) {
    if (r.status == ElectedStatus::Elected) {
      elected << QStringLiteral("%1（%2票）").arg(r.name).arg(r.yes);
    } else if (r.status == ElectedStatus::Tied) {
      tied << r.name;
      tiedVotes = r.yes;
    }
  }
  QStringList out;
  out << QStringLiteral("当选人：") +
             (elected.isEmpty() ? QStringLiteral("无") : elected.join(QStringLiteral("、"))) +
             QStringLiteral("。");
  // Seats nobody won, not even by a tie still to be decided, stay vacant.
  const int vacant = outcome.seats - int(elected.size()) - (tied.isEmpty() ? 0 : outcome.tiedSeats);
  // With 5 seats, 3 elected and a tie over 1 seat, vacant is 5 - 3 - 1 = 1, so one seat is
  // reported as still missing. Without the tie it would be 2.
  QString filled = seats + QStringLiteral("，当选%1名").arg(elected.size());
  if (vacant > 0) filled += QStringLiteral("，尚缺%1名").arg(vacant);
  out << filled + QStringLiteral("；当选须得票过半数（基数%1），即至少%2票。")
                      .arg(outcome.base.value_or(0))
                      .arg(*outcome.threshold);
  if (!tied.isEmpty()) {
    out << QStringLiteral("票数相等：%1（各%2票），应就剩余的%3个名额另行投票。")
               .arg(tied.join(QStringLiteral("、")))
               .arg(tiedVotes)
               .arg(outcome.tiedSeats);
  }
  return out;
}

}  // namespace qm
