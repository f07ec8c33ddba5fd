// 核对: two counts of one stack compared ballot by ballot, and the dialogs of
// the merge (the check's result, the record of merged stations).
#include "merge/count_check.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "dialogs/merge_records_dialog.h"
#include "merge/count_check_dialog.h"
#include "merge/merge.h"
#include "session/counting_session.h"
#include "settings/settings.h"
#include "support/scripted_prompter.h"
#include "support/test_util.h"
#include "support/xls_reader.h"
#include "tally/election.h"

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace qm {
namespace {

using test::ProgramFolder;
using test::ScriptedPrompter;

const QStringList kNames = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};

struct Ballot {
  BallotType type;
  std::vector<int> marks;
};

// Ballot k of the stack.
Ballot StackBallot(int k) {
  std::vector<int> marks = {k % 3, (k / 3) % 3, (k / 9) % 3};
  return {CountYes(marks) == 0 ? BallotType::Abstained : BallotType::Valid, marks};
}

struct Counting {
  ProgramFolder folder;
  std::unique_ptr<Election> election;
  explicit Counting(const QStringList& names = kNames) {
    folder.addCandidates(names);
    election = std::make_unique<Election>(folder.open());
    EXPECT_TRUE(election->createDetailTable());
  }
  void store(const Ballot& b) { election->storeBallots(b.type, b.marks, 1); }
};

// Station A counts the stack of 12 as read out (one slip undone on the way,
// and two ballots of another station merged); station B mistypes ballots 3
// and 7 and enters one ballot too many.
struct TwoCounts {
  Counting a, b, c;
  TwoCounts() {
    for (int k = 1; k <= 12; ++k) {
      if (k == 5) {
        a.store({BallotType::Invalid, {MarkYes, MarkYes, MarkYes}});
        a.election->undoLastOwnBallot();
      }
      a.store(StackBallot(k));
      if (k == 3)
        b.store({BallotType::Valid, {MarkNo, MarkYes, MarkBlank}});  // 张三 was blank
      else if (k == 7)
        b.store({BallotType::Invalid, {MarkYes, MarkYes, MarkYes}});
      else
        b.store(StackBallot(k));
    }
    b.store(StackBallot(1));
    c.store(StackBallot(4));
    c.store(StackBallot(4));
    OtherStation other(c.folder.dbPath());
    const QStringList columns = QStringList{QStringLiteral("票类型")} + kNames;
    ApplyMerge(*a.election, PlanMerge(*a.election, other, columns));
  }
};

TEST(CountCheck, FindsTheBallotsThatDifferAndNothingElse) {
  TwoCounts t;
  const CountCheck check = CheckCounts(*t.a.election, t.b.folder.dbPath());
  EXPECT_EQ(check.ownBallots, 12);
  EXPECT_EQ(check.otherBallots, 13);
  EXPECT_EQ(check.candidates, kNames);
  ASSERT_EQ(check.differing.size(), 3u);

  const CheckedBallot& third = check.differing[0];
  EXPECT_EQ(third.position, 3);
  EXPECT_EQ(third.ownNumber, 3);
  EXPECT_EQ(third.otherNumber, 3);
  EXPECT_EQ(MarkDifferenceText(third, check.candidates),
            QStringLiteral("张三：本站弃权，对方不赞成"));

  // After the undone slip, A's numbers run one ahead of the positions.
  const CheckedBallot& seventh = check.differing[1];
  EXPECT_EQ(seventh.position, 7);
  EXPECT_EQ(seventh.ownNumber, 8);
  EXPECT_EQ(seventh.otherNumber, 7);
  EXPECT_EQ(seventh.ownType, kTypeValid);
  EXPECT_EQ(seventh.otherType, kTypeInvalid);

  const CheckedBallot& extra = check.differing[2];
  EXPECT_EQ(extra.position, 13);
  EXPECT_EQ(extra.ownNumber, 0);
  EXPECT_EQ(MarkDifferenceText(extra, check.candidates), QStringLiteral("本站没有这张选票"));

  // 张三: B has no for the blank of 3, nothing on its invalid 7 (yes at A),
  // and yes on the extra ballot.
  const CandidateCheck& zhang = check.candidateCounts[0];
  EXPECT_EQ(zhang.name, kNames[0]);
  EXPECT_EQ(zhang.own[0] - zhang.other[0], 0);
  EXPECT_EQ(zhang.own[1] - zhang.other[1], -1);
  EXPECT_EQ(zhang.own[2] - zhang.other[2], 1);
  EXPECT_TRUE(check.summary().contains(QStringLiteral("有 3 张不一致")));

  // The same stack counted alike agrees, and the check wrote nothing.
  Counting same;
  for (int k = 1; k <= 12; ++k) same.store(StackBallot(k));
  const QByteArray before = test::ReadAll(same.folder.dbPath());
  const CountCheck agree = CheckCounts(*t.a.election, same.folder.dbPath());
  EXPECT_TRUE(agree.same());
  EXPECT_TRUE(agree.summary().contains(QStringLiteral("完全一致")));
  for (const CandidateCheck& c : agree.candidateCounts)
    EXPECT_TRUE(c.same()) << c.name.toStdString();
  EXPECT_EQ(test::ReadAll(same.folder.dbPath()), before);
  EXPECT_EQ(t.a.election->countBallots().total, 14);
}

TEST(CountCheck, RefusesFilesWithOtherCandidates) {
  struct Case {
    const char* name;
    QStringList names;
    QString text;
  } cases[] = {
      {"one missing", {kNames[0], kNames[1]}, QStringLiteral("本站有而对方没有：王五")},
      {"one more", kNames + QStringList{QStringLiteral("赵六")},
       QStringLiteral("对方有而本站没有：赵六")},
  };
  Counting own;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Counting other(c.names);
    try {
      CheckCounts(*own.election, other.folder.dbPath());
      ADD_FAILURE() << "not refused";
    } catch (const DbError& e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("候选人与本站的不一致")));
      EXPECT_TRUE(e.message().contains(c.text)) << e.message().toStdString();
    }
  }
  // Other names in another order are the same candidates.
  Counting reordered({kNames[2], kNames[0], kNames[1]});
  EXPECT_TRUE(CheckCounts(*own.election, reordered.folder.dbPath()).same());
}

TEST(CountCheck, TheDialogShowsAndSavesTheResult) {
  TwoCounts t;
  ScriptedPrompter prompter;
  CountCheckDialog dialog(CheckCounts(*t.a.election, t.b.folder.dbPath()), prompter, nullptr);
  dialog.show();
  EXPECT_EQ(dialog.ballotTable->rowCount(), 3);
  EXPECT_EQ(dialog.ballotTable->item(1, 1)->text(), QStringLiteral("8"));
  EXPECT_EQ(dialog.candidateTable->rowCount(), 3);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("核对.xls"));
  prompter.files = {path};
  QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
  ASSERT_EQ(prompter.messages(), QStringList{QStringLiteral("数据已成功导出!")});
  EXPECT_EQ(prompter.shown.front().file.fileName, kCountCheckFileName);
  const test::ReadWorkbook book = test::ReadXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  EXPECT_EQ(book.sheetName, kCountCheckSheet);
  // The differing ballots under their header, then the candidates.
  ASSERT_GE(book.rows.size(), 12u);
  EXPECT_EQ(book.rows[3][0], test::ReadCell(QStringLiteral("序号")));
  EXPECT_EQ(book.rows[4][0], test::ReadCell(3.0));
  EXPECT_EQ(book.rows[4][5], test::ReadCell(QStringLiteral("张三：本站弃权，对方不赞成")));
  EXPECT_EQ(book.rows[6][0], test::ReadCell(13.0));
  EXPECT_EQ(book.rows[6][1], test::ReadCell());
  EXPECT_EQ(book.rows[9][0], test::ReadCell(kNames[0]));
  EXPECT_EQ(book.rows[9][6], test::ReadCell(-1.0));

  // A folder that does not exist: the reason is told, nothing is written.
  prompter.clear();
  prompter.files = {dir.filePath(QStringLiteral("没有/核对.xls"))};
  QTest::mouseClick(dialog.saveButton, Qt::LeftButton);
  ASSERT_EQ(prompter.messages().size(), 1);
  EXPECT_TRUE(prompter.messages().front().startsWith(QStringLiteral("导出出错!")));
}

TEST(MergeRecords, TheDialogWithdrawsOneStationAfterTheQuestion) {
  TwoCounts t;
  ScriptedPrompter prompter;
  Settings settings(t.a.folder.iniPath());
  CountingSession session(t.a.folder.open(), settings);
  session.reload();
  // Another view of the session: it learns of the withdrawal from the
  // session, not from the dialog.
  std::vector<int> seenTotals;
  QObject::connect(&session, &CountingSession::changed, [&](CountingSession::Changes what) {
    if (what & CountingSession::TallyChanged)
      seenTotals.push_back(session.snapshot().counters.total);
  });
  MergeRecordsDialog dialog(session, prompter, nullptr);
  dialog.show();
  ASSERT_EQ(dialog.table->rowCount(), 1);
  EXPECT_EQ(dialog.table->item(0, 0)->text(), QDir::toNativeSeparators(t.c.folder.dbPath()));
  EXPECT_EQ(dialog.table->item(0, 2)->text(), QStringLiteral("2"));

  prompter.answers = {Prompter::Answer::No};
  QTest::mouseClick(dialog.withdrawButton, Qt::LeftButton);
  ASSERT_EQ(prompter.questions().size(), 1);
  EXPECT_TRUE(prompter.questions().front().contains(QStringLiteral("2 张选票")));
  EXPECT_EQ(prompter.shown.front().defaultAnswer, Prompter::Answer::No);
  EXPECT_EQ(t.a.election->countBallots().total, 14);

  prompter.clear();
  prompter.answers = {Prompter::Answer::Yes};
  EXPECT_TRUE(seenTotals.empty());
  QTest::mouseClick(dialog.withdrawButton, Qt::LeftButton);
  EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("已撤回 2 张选票。")});
  EXPECT_EQ(seenTotals, std::vector<int>{12});
  EXPECT_EQ(t.a.election->countBallots().total, 12);
  EXPECT_EQ(t.a.election->ownBallotCount(), 12);
  EXPECT_TRUE(dialog.table->isHidden());
  EXPECT_FALSE(dialog.emptyLabel->isHidden());
  EXPECT_FALSE(dialog.withdrawButton->isEnabled());
  // The counts follow the ballots left.
  const auto shown = t.a.election->candidates();
  t.a.election->invalidateTally();
  t.a.election->recountCandidates();
  EXPECT_EQ(t.a.election->candidates(), shown);
}

}  // namespace
}  // namespace qm
