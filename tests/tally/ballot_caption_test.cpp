// What the hall reads after each ballot: number, type and whom it marked,
// cut to a count where the names do not fit.
#include <gtest/gtest.h>

#include "tally/ballot_caption.h"

namespace qm {
namespace {

// Numbers the names from 1, so index i holds number i + 1: Names(3) gives 候选人1, 候选人2 and 候选人3.
QStringList Names(int n, const char* prefix = "候选人") {
  QStringList out;
  for (int i = 1; i <= n; ++i) out << QString::fromUtf8(prefix) + QString::number(i);
  return out;
}

TEST(BallotCaptionTest, SaysWhatWasStoredOrUndone) {
  const QStringList five = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                            QStringLiteral("赵六"), QStringLiteral("X")};
  struct Case {
    const char* what;
    BallotChange change;
    int maxNames;
    const char* expected;
  };
  // The undone change keeps the marks it was built with, yet its expected caption below gives only
  // the number and the type.
  BallotChange undone = StoredBallots(BallotType::Valid, {1, 1, 2, 0, 0}, five, 37);
  undone.action = BallotChange::Action::Undone;
  // Marks and names pair up by index. In the first row {2, 1, 0, 1, 2} has 1 at indexes 1 and 3,
  // so 李四 and 赵六 are the yes names, 2 at indexes 0 and 4 gives the no names, and the 0 for 王五 puts
  // that name in neither list. A batch of 10 starting at 40 ends at 40 + 10 - 1 = 49.
  const Case cases[] = {
      {"valid, yes and no in candidate order",
       StoredBallots(BallotType::Valid, {2, 1, 0, 1, 2}, five, 37), INT_MAX,
       "第 37 张：有效票　赞成：李四、赵六　不赞成：张三、X"},
      {"valid without a no mark", StoredBallots(BallotType::Valid, {1, 0, 0, 0, 0}, five, 1),
       INT_MAX, "第 1 张：有效票　赞成：张三"},
      {"invalid", StoredBallots(BallotType::Invalid, {1, 1, 1, 2, 1}, five, 38), INT_MAX,
       "第 38 张：废票　赞成：张三、李四、王五、X　不赞成：赵六"},
      // Its marks are not stored, so none are shown.
      {"abstained with no marks", StoredBallots(BallotType::Abstained, {2, 2, 0, 0, 0}, five, 39),
       INT_MAX, "第 39 张：弃权票"},
      {"batch", StoredBallots(BallotType::Valid, {1, 0, 0, 0, 1}, five, 40, 10), INT_MAX,
       "第 40～49 张（共 10 张）：有效票　赞成：张三、X"},
      {"abstained batch", StoredBallots(BallotType::Abstained, {}, five, 50, 3), INT_MAX,
       "第 50～52 张（共 3 张）：弃权票"},
      {"undo", undone, INT_MAX, "已撤销第 37 张：有效票"},
      // Marks beyond the candidate list name nobody.
      {"more marks than names", StoredBallots(BallotType::Valid, {0, 0, 0, 0, 1, 1}, five, 2),
       INT_MAX, "第 2 张：有效票　赞成：X"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BallotCaption(c.change, c.maxNames), QString::fromUtf8(c.expected)) << c.what;
}

TEST(BallotCaptionTest, ManyNamesAreCutToACountSharedByBothLists) {
  // 300 candidates, all preset to yes: an invalid ballot.
  const BallotChange all =
      StoredBallots(BallotType::Invalid, std::vector<int>(300, MarkYes), Names(300), 5);
  // The first ten marks are yes and the last ten no, so the no list starts at 候选人11.
  std::vector<int> mixed(20, MarkNo);
  for (int i = 0; i < 10; ++i) mixed[size_t(i)] = MarkYes;
  const BallotChange half = StoredBallots(BallotType::Invalid, mixed, Names(20), 6);
  // One yes against twenty no marks. With room for 4 names the yes list uses one, and the other
  // three go to the no list.
  std::vector<int> oneYes(21, MarkNo);
  oneYes[0] = MarkYes;
  const BallotChange lopsided = StoredBallots(BallotType::Valid, oneYes, Names(21), 7);
  struct Case {
    const BallotChange& change;
    int maxNames;
    const char* expected;
  };
  // A list cut short ends in 等 and its full count; one that fits, as with room for 20, has no
  // count. At 0 or below the names go and the counts alone remain.
  const Case cases[] = {
      {all, 3, "第 5 张：废票　赞成：候选人1、候选人2、候选人3等 300 人"},
      {all, 0, "第 5 张：废票　赞成 300 人"},
      {half, 4,
       "第 6 张：废票　赞成：候选人1、候选人2等 10 人　不赞成：候选人11、候选人12等 10 人"},
      {half, 0, "第 6 张：废票　赞成 10 人　不赞成 10 人"},
      {half, -1, "第 6 张：废票　赞成 10 人　不赞成 10 人"},
      // Room one list does not need goes to the other.
      {lopsided, 4, "第 7 张：有效票　赞成：候选人1　不赞成：候选人2、候选人3、候选人4等 20 人"},
      {half, 20,
       "第 6 张：废票　赞成：候选人1、候选人2、候选人3、候选人4、候选人5、候选人6、"
       "候选人7、候选人8、候选人9、候选人10　不赞成：候选人11、候选人12、候选人13、"
       "候选人14、候选人15、候选人16、候选人17、候选人18、候选人19、候选人20"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BallotCaption(c.change, c.maxNames), QString::fromUtf8(c.expected)) << c.maxNames;
}

}  // namespace
}  // namespace qm
