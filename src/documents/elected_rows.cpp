#include "documents/elected_rows.h"

#include <QSqlQuery>
#include <algorithm>

namespace qm {

std::vector<ElectedRow> ElectedRows(Database& db, int seats, std::optional<int> base,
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
    yes.push_back(r.yes);
  }
  const ElectionOutcome o = DecideElected(yes, seats, base);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].status = o.status[i];
  if (outcome) *outcome = o;
  return rows;
}

QStringList ElectedParagraphs(const std::vector<ElectedRow>& rows, const ElectionOutcome& outcome) {
  if (!outcome.threshold) return {QStringLiteral("过半数的基数未知，无法确定当选人。")};
  std::vector<ElectedRow> byVotes = rows;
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
  const QString majority =
      QStringLiteral("（当选须得票过半数，即至少%1票）").arg(*outcome.threshold);
  out << (elected.isEmpty() ? QStringLiteral("当选人：无") + majority + QStringLiteral("。")
                            : QStringLiteral("当选人：") + elected.join(QStringLiteral("、")) +
                                  QStringLiteral("。"));
  if (!tied.isEmpty()) {
    out << QStringLiteral("票数相等：%1（各%2票），应就剩余的%3个名额另行投票。")
               .arg(tied.join(QStringLiteral("、")))
               .arg(tiedVotes)
               .arg(outcome.tiedSeats);
  }
  return out;
}

}  // namespace qm
