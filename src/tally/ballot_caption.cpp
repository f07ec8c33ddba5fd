/*
 * Turns confirmed marks into a BallotChange, and a BallotChange into its caption. StoredBallots
 * sorts the marked names into yes and no; BallotCaptionParts shares the name limit between the two
 * lists and words them through NameList; BallotCaption joins those parts, so both forms read the
 * same.
 */
#include "tally/ballot_caption.h"

#include <algorithm>

namespace qm {

BallotChange StoredBallots(BallotType type, const std::vector<int>& marks, const QStringList& names,
                           qint64 firstNumber, int count) {
  BallotChange c;
  c.action = BallotChange::Action::Stored;
  c.firstNumber = firstNumber;
  c.count = count;
  c.type = type;
  if (type == BallotType::Abstained) return c;
  // The shorter side bounds the loop, so names without a mark are skipped too.
  const size_t n = std::min(marks.size(), size_t(names.size()));
  for (size_t i = 0; i < n; ++i) {
    if (marks[i] == MarkYes) c.yes << names.at(qsizetype(i));
    if (marks[i] == MarkNo) c.no << names.at(qsizetype(i));
  }
  return c;
}

namespace {

// "赞成：张三、李四", "赞成：张三、李四等 12 人" or "赞成 12 人".
QString NameList(const QString& label, const QStringList& names, int shown) {
  const int total = int(names.size());
  if (shown <= 0) return QStringLiteral("%1 %2 人").arg(label).arg(total);
  QString text = label + QStringLiteral("：") + names.mid(0, shown).join(QStringLiteral("、"));
  if (shown < total) text += QStringLiteral("等 %1 人").arg(total);
  return text;
}

// The range includes its last number: first 37 with count 3 reads 37～39.
QString Numbers(const BallotChange& c) {
  if (c.count <= 1) return QStringLiteral("第 %1 张").arg(c.firstNumber);
  return QStringLiteral("第 %1～%2 张（共 %3 张）")
      .arg(c.firstNumber)
      .arg(c.firstNumber + c.count - 1)
      .arg(c.count);
}

}  // namespace

std::vector<CaptionPart> BallotCaptionParts(const BallotChange& c, int maxNames) {
  using Role = CaptionPart::Role;
  std::vector<CaptionPart> parts;
  const bool undone = c.action == BallotChange::Action::Undone;
  parts.push_back({Role::Plain, (undone ? QStringLiteral("已撤销") : QString()) + Numbers(c) +
                                    QStringLiteral("：")});
  parts.push_back({Role::Type, BallotTypeText(c.type)});
  if (undone || c.type == BallotType::Abstained) return parts;

  // Each list gets half of the room, and what one leaves goes to the other.
  const int budget = std::max(0, maxNames);
  const int yesCount = int(c.yes.size());
  const int noCount = int(c.no.size());
  // With room for 5, 1 yes and 6 no names: noShown starts at 2, yesShown becomes 1, and the last
  // step raises noShown to 4.
  int noShown = std::min(noCount, budget / 2);
  const int yesShown = std::min(yesCount, budget - noShown);
  noShown = std::min(noCount, budget - yesShown);

  // The yes list is written even when empty, as "赞成 0 人"; an empty no list is left out.
  QString marks = QStringLiteral("　") + NameList(QStringLiteral("赞成"), c.yes, yesShown);
  if (noCount > 0)
    marks += QStringLiteral("　") + NameList(QStringLiteral("不赞成"), c.no, noShown);
  parts.push_back({Role::Plain, marks});
  return parts;
}

QString BallotCaption(const BallotChange& change, int maxNames) {
  QString text;
  for (const CaptionPart& p : BallotCaptionParts(change, maxNames)) text += p.text;
  return text;
}

}  // namespace qm
