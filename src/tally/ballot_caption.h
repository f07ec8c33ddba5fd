#pragma once

#include <QString>
#include <QStringList>
#include <climits>
#include <vector>

#include "tally/ballot.h"

namespace qm {

// What the last confirmation stored, or the last undo took away: shown to
// the hall so that the scrutineers can check every ballot as it is entered.
struct BallotChange {
  enum class Action { Stored, Undone };
  Action action = Action::Stored;
  qint64 firstNumber = 0;  // ballot number (detail.id) of the first row
  int count = 1;           // identical rows of a batch
  BallotType type = BallotType::Valid;
  // Names marked yes and no, in candidate order; empty for an abstained
  // ballot, whose marks are not stored.
  QStringList yes;
  QStringList no;
  bool operator==(const BallotChange&) const = default;
};

// The change for ballots stored from marks (index i is candidate i+1 of
// names). Marks beyond the names are ignored.
BallotChange StoredBallots(BallotType type, const std::vector<int>& marks, const QStringList& names,
                           qint64 firstNumber, int count = 1);

// A piece of the caption, so that the screen can colour the ballot type.
struct CaptionPart {
  enum class Role { Plain, Type };
  Role role = Role::Plain;
  QString text;
  bool operator==(const CaptionPart&) const = default;
};

// "第 37 张：有效票　赞成：张三、李四　不赞成：王五"; after an undo
// "已撤销第 37 张：有效票". At most maxNames names are listed in all; a list
// that is cut ends in "等 12 人", and with no room at all it reads
// "赞成 12 人".
std::vector<CaptionPart> BallotCaptionParts(const BallotChange& change, int maxNames = INT_MAX);
QString BallotCaption(const BallotChange& change, int maxNames = INT_MAX);

// How many names the caption can list: the total of both lists.
inline int NamesInChange(const BallotChange& c) {
  return int(c.yes.size() + c.no.size());
}

}  // namespace qm
