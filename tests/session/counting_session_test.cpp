// The counting session without any widget: phases and their commands, the
// rules of confirming, and what is stored when.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <stdexcept>

#include "db/schema.h"
#include "documents/docx_reader.h"
#include "documents/docx_writer.h"
#include "session/counting_session.h"
#include "support/xls_reader.h"
#include "tally/run_checks.h"

using namespace qm;
using Kind = Question::Kind;

namespace {

struct Folder {
  QTemporaryDir dir;
  QString db() const { return dir.filePath(QStringLiteral("qm.mdb")); }
  QString ini() const { return dir.filePath(QStringLiteral("qm.ini")); }
  Folder(const QStringList& names, const QByteArray& iniText = {}) {
    EXPECT_TRUE(CreateEmptyElectionDatabase(db()));
    Database d = Database::open(db());
    int id = 1;
    for (const QString& n : names)
      d.exec(QStringLiteral("insert into abc(id,xm,nxr) values(?,?,0)"), {id++, n});
    if (!iniText.isEmpty()) {
      QFile f(ini());
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("[SYSTEM]\r\n" + iniText);
    }
  }
  QByteArray iniText() const {
    QFile f(ini());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

struct Session {
  Folder folder;
  Settings settings;
  CountingSession session;
  explicit Session(const QStringList& names, const QByteArray& ini = {})
      : folder(names, ini), settings(folder.ini()), session(Database::open(folder.db()), settings) {
    session.readSettings();
    session.reload();
  }
  void start() {
    ASSERT_FALSE(session.checkStart(true).refusal);
    ASSERT_FALSE(session.startRun());
    session.newDraft();
  }
  // Stores the draft with every question accepted.
  bool confirm(int n = 1) {
    const auto c = session.prepareConfirmation(n);
    if (!c) return false;
    QString error;
    return session.storeBallots(*c, {}, &error);
  }
};

std::vector<Kind> Kinds(const BallotConfirmation& c) {
  std::vector<Kind> k;
  for (const Question& q : c.questions) k.push_back(q.kind);
  return k;
}

}  // namespace

TEST(CountingSession, EveryPhaseOffersItsCommands) {
  constexpr CommandOffer hidden{false, false}, shown{true, true}, greyed{true, false};
  struct Row {
    Command command;
    CommandOffer notStarted, open, ended;
  };
  const Row table[] = {
      {Command::StartRun, shown, hidden, hidden},
      {Command::CandidatesMenu, shown, shown, hidden},
      {Command::AddCandidate, greyed, shown, hidden},
      {Command::AddWriteIn, greyed, shown, hidden},
      {Command::EditCandidates, shown, hidden, hidden},
      {Command::Settings, shown, shown, shown},
      {Command::ClearCounts, shown, hidden, hidden},
      {Command::UndoLastBallot, hidden, shown, hidden},
      {Command::EndRun, hidden, shown, hidden},
      {Command::ExportMenu, shown, shown, shown},
      {Command::ConfirmBallot, hidden, shown, hidden},
  };
  ASSERT_EQ(std::size(table), std::size(kAllCommands));
  // Each phase reached the way the operator reaches it.
  Session s({QStringLiteral("甲"), QStringLiteral("乙")});
  auto check = [&](RunPhase phase, auto column) {
    ASSERT_EQ(s.session.phase(), phase);
    for (const Row& r : table) EXPECT_EQ(s.session.offer(r.command), r.*column) << int(r.command);
  };
  check(RunPhase::NotStarted, &Row::notStarted);
  s.start();
  check(RunPhase::Open, &Row::open);
  ASSERT_FALSE(s.session.endRun());
  check(RunPhase::Ended, &Row::ended);

  Session resumed({QStringLiteral("甲")}, "zcjs=0\r\n");
  ASSERT_TRUE(Election(Database::open(resumed.folder.db())).createDetailTable());
  EXPECT_TRUE(resumed.session.resumeStoredRun());
  EXPECT_EQ(resumed.session.phase(), RunPhase::Open);
  // A write-in closes the list to regular candidates for the rest of the run.
  EXPECT_FALSE(resumed.session.addCandidate(QStringLiteral("丙"), true));
  EXPECT_EQ(resumed.session.offer(Command::AddCandidate), hidden);
  EXPECT_EQ(resumed.session.offer(Command::AddWriteIn), shown);
}

TEST(CountingSession, ConfirmationNamesItsQuestions) {
  struct Case {
    const char* what;
    QByteArray ini;
    std::vector<int> clicks;  // per candidate: how often its mark is stepped
    int count;
    int storedBefore;
    BallotType type;
    std::vector<Kind> questions;
  };
  const Case cases[] = {
      {"valid", "BDY=2\r\n", {1, 2, 0}, 1, 0, BallotType::Valid, {}},
      {"seats reached", "BDY=2\r\n", {1, 1, 2}, 1, 0, BallotType::Valid, {}},
      {"over the seats", "BDY=2\r\n", {1, 1, 1}, 1, 0, BallotType::Invalid, {Kind::Invalid}},
      {"no yes", "BDY=2\r\n", {2, 0, 2}, 1, 0, BallotType::Abstained, {Kind::Abstained}},
      {"all yes by default", "BDY=3\r\nCheckall=1\r\n", {}, 1, 0, BallotType::Valid, {}},
      {"all yes over seats",
       "BDY=2\r\nCheckall=1\r\n",
       {},
       1,
       0,
       BallotType::Invalid,
       {Kind::Invalid}},
      {"batch at the limit", "BDY=2\r\n", {1}, 1000, 0, BallotType::Valid, {}},
      {"batch over the limit", "BDY=2\r\n", {1}, 1001, 0, BallotType::Valid, {Kind::LargeBatch}},
      {"issued known: no plain limit",
       "BDY=2\r\nBallotsIssued=5000\r\n",
       {1},
       1001,
       0,
       BallotType::Valid,
       {}},
      {"issued reached", "BDY=2\r\nBallotsIssued=3\r\n", {1}, 1, 2, BallotType::Valid, {}},
      {"beyond issued",
       "BDY=2\r\nBallotsIssued=3\r\n",
       {1},
       2,
       2,
       BallotType::Valid,
       {Kind::BeyondIssued}},
      {"beyond issued and void",
       "BDY=1\r\nBallotsIssued=1\r\n",
       {1, 1},
       1,
       1,
       BallotType::Invalid,
       {Kind::BeyondIssued, Kind::Invalid}},
  };
  for (const Case& c : cases) {
    Session s({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}, c.ini);
    s.start();
    for (int i = 0; i < c.storedBefore; ++i) ASSERT_TRUE(s.confirm()) << c.what;
    for (size_t i = 0; i < c.clicks.size(); ++i)
      for (int k = 0; k < c.clicks[i]; ++k) s.session.cycleMark(int(i));
    const auto conf = s.session.prepareConfirmation(c.count);
    ASSERT_TRUE(conf) << c.what;
    EXPECT_EQ(conf->type, c.type) << c.what;
    EXPECT_EQ(Kinds(*conf), c.questions) << c.what;
    EXPECT_EQ(conf->marks.empty(), c.type == BallotType::Abstained) << c.what;
  }
}

TEST(CountingSession, QuestionTextsAndAnswers) {
  Session s({QStringLiteral("甲")}, "BDY=1\r\nBallotsIssued=2\r\n");
  s.start();
  const auto c = s.session.prepareConfirmation(3);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->questions.size(), 2u);
  EXPECT_EQ(c->questions[0],
            (Question{Kind::BeyondIssued,
                      QStringLiteral("发出选票2张，确认后收回选票将达到3张，多于发出选票。\n"
                                     "请核对是否输错了批量数量。仍要确认这3张选票吗？"),
                      false, false}));
  // Asked as 是/否, so that Y and N answer it; 是 is the default.
  EXPECT_EQ(c->questions[1], (Question{Kind::Abstained, kAskAbstained, false, true}));
  // One ballot beyond those issued is more likely entered twice than mistyped.
  Session one({QStringLiteral("甲")}, "BDY=1\r\nBallotsIssued=1\r\n");
  one.start();
  one.session.cycleMark(0);
  ASSERT_TRUE(one.confirm());
  one.session.cycleMark(0);
  const auto single = one.session.prepareConfirmation(1);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->questions,
            (std::vector<Question>{
                {Kind::BeyondIssued,
                 QStringLiteral(
                     "发出选票1张，确认后收回选票将达到2张，多于发出选票。\n"
                     "请核对这张选票是否已经录入过，或发出选票数是否填错。仍要确认这张选票吗？"),
                 false, false}}));
  s.session.cycleMark(0);
  Session u({QStringLiteral("甲")}, "BDY=1\r\n");
  u.start();
  u.session.cycleMark(0);
  const auto large = u.session.prepareConfirmation(1001);
  ASSERT_TRUE(large);
  EXPECT_EQ(large->questions,
            (std::vector<Question>{{Kind::LargeBatch, BatchQuestionText(1001), false, false}}));
  // Without the ballots issued, the question says what was checked.
  EXPECT_EQ(BatchQuestionText(1001),
            QStringLiteral("批量数量为1001张，超过了1000张，请核对是否输错了批量数量。"
                           "确定按1001张相同的选票保存吗？"));
}

TEST(CountingSession, BatchCounts) {
  const struct {
    QString typed;
    std::optional<int> n;
    QString error;
  } cases[] = {
      {QStringLiteral("3"), 3, {}},
      {QStringLiteral(" 12 "), 12, {}},
      {QStringLiteral("0"), std::nullopt, kBatchNotPositive},
      {QStringLiteral("-4"), std::nullopt, kBatchNotPositive},
      {QStringLiteral("3.5"), std::nullopt, QStringLiteral("“3.5”不是有效的整数。")},
      {QStringLiteral(" x "), std::nullopt, QStringLiteral("“x”不是有效的整数。")},
      {QString(), std::nullopt, QStringLiteral("“”不是有效的整数。")},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_EQ(CountingSession::parseBatchCount(c.typed, &error), c.n) << c.typed.toStdString();
    EXPECT_EQ(error, c.error) << c.typed.toStdString();
  }
}

// Nothing is confirmed outside an open run, whatever was applied.
TEST(CountingSession, ConfirmingNeedsAnOpenRun) {
  Session s({QStringLiteral("甲")}, "zcjs=0\r\n");
  s.session.newDraft();
  // The stored flag says "open", but the phase was never read: applying the
  // settings again does not open a run.
  s.session.readSettings();
  EXPECT_FALSE(s.session.phaseKnown());
  EXPECT_EQ(s.session.phase(), RunPhase::NotStarted);
  EXPECT_FALSE(s.session.prepareConfirmation(1));
  s.start();
  EXPECT_TRUE(s.confirm());
  ASSERT_FALSE(s.session.endRun());
  s.session.readSettings();
  EXPECT_EQ(s.session.phase(), RunPhase::Ended);
  EXPECT_FALSE(s.session.prepareConfirmation(1));
}

// zcjs is the stored form of the phase: written by a start (0) and an end
// (1), never by anything else.
TEST(CountingSession, StoredPhase) {
  Session s({QStringLiteral("甲")});
  s.start();
  EXPECT_TRUE(s.folder.iniText().contains("zcjs=0"));
  ASSERT_TRUE(s.confirm());
  s.session.undoLastBallot();
  s.session.readSettings();
  EXPECT_TRUE(s.folder.iniText().contains("zcjs=0"));
  ASSERT_FALSE(s.session.endRun());
  EXPECT_TRUE(s.folder.iniText().contains("zcjs=1"));

  // An end that cannot be stored keeps the run open.
  Session t({QStringLiteral("甲")});
  t.start();
  t.settings.store().setWriter([](const QString&, const QByteArray&) { return false; });
  const SessionMessage m = t.session.endRun();
  EXPECT_TRUE(m.isError);
  EXPECT_TRUE(m.text.startsWith(QStringLiteral("无法写入设置文件，唱票没有结束，可以继续唱票。")));
  EXPECT_EQ(t.session.phase(), RunPhase::Open);
}

// One store: one announcement, the snapshot and the draft follow it.
TEST(CountingSession, StoreAnnouncesOnce) {
  Session s({QStringLiteral("甲"), QStringLiteral("乙")}, "BDY=1\r\nShowElected=1\r\n");
  s.start();
  s.session.cycleMark(1);
  QSignalSpy spy(&s.session, &CountingSession::changed);
  ASSERT_TRUE(s.confirm(3));
  ASSERT_EQ(spy.count(), 1);
  const TallySnapshot& t = s.session.snapshot();
  EXPECT_EQ(t.counters, (BallotCounters{3, 0, 0, 3}));
  EXPECT_EQ(t.candidates[1].yes, 3);
  EXPECT_EQ(t.lastBallotNo, QStringLiteral("3"));
  EXPECT_EQ(t.lastChange.kind, LastChange::Kind::Stored);
  EXPECT_EQ(t.lastChange.firstBallotNo, 1);
  EXPECT_EQ(t.lastChange.count, 3);
  EXPECT_EQ(t.lastChange.marks, (std::vector<int>{MarkBlank, MarkYes}));
  EXPECT_EQ(t.outcome.status,
            (std::vector<ElectedStatus>{ElectedStatus::NotElected, ElectedStatus::Elected}));
  EXPECT_EQ(s.session.draft(), (std::vector<int>{MarkBlank, MarkBlank}));

  spy.clear();
  s.session.undoLastBallot();
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(s.session.snapshot().counters.total, 2);
  EXPECT_EQ(s.session.snapshot().lastChange.kind, LastChange::Kind::Undone);
  EXPECT_EQ(s.session.snapshot().lastChange.firstBallotNo, 3);
}

// More ballots collected than issued: the snapshot's outcome, which the
// chart shows, elects nobody, and the summary and the report say the same.
TEST(CountingSession, VoidVoteElectsNobodyInEveryView) {
  Session s({QStringLiteral("甲"), QStringLiteral("乙")},
            "BDY=1\r\nShowElected=1\r\nBallotsIssued=2\r\n");
  s.start();
  s.session.cycleMark(1);
  ASSERT_TRUE(s.confirm(2));
  EXPECT_EQ(s.session.snapshot().outcome.status[1], ElectedStatus::Elected);
  ASSERT_TRUE(s.confirm(1));  // the third of two issued
  const TallySnapshot& t = s.session.snapshot();
  EXPECT_TRUE(t.overIssued);
  EXPECT_TRUE(t.outcome.voided);
  EXPECT_EQ(t.outcome.status,
            (std::vector<ElectedStatus>{ElectedStatus::NotElected, ElectedStatus::NotElected}));

  const QString xls = s.folder.dir.filePath(QStringLiteral("s.xls"));
  s.session.exportSummary(xls, false);
  const test::ReadWorkbook book = test::ReadXls(xls);
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.rows.size(), 3u);
  for (size_t r = 1; r < 3; ++r)
    EXPECT_EQ(test::Describe(book.rows[r][6]), test::Describe(test::T("否"))) << r;

  DocxWriter doc;
  s.session.buildReport(doc, QStringLiteral("选举\r\n"), 0, QDate(2026, 1, 5));
  const QString docx = s.folder.dir.filePath(QStringLiteral("r.docx"));
  QFile f(docx);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(doc.toDocx());
  f.close();
  bool saysVoid = false;
  for (const test::DocBlock& b : test::ReadDocx(docx).blocks)
    saysVoid |= b.p.text == QStringLiteral("收回选票多于发出选票，选举无效，无当选人。");
  EXPECT_TRUE(saysVoid);
}

// Whatever goes wrong while a ballot is stored, the session is not left
// busy: the next ballot can be confirmed.
TEST(CountingSession, FailedStoreLeavesNothingBusy) {
  Session s({QStringLiteral("甲")});
  s.start();
  s.session.cycleMark(0);
  const auto c = s.session.prepareConfirmation(2);
  ASSERT_TRUE(c);
  EXPECT_THROW(s.session.storeBallots(
                   *c, [](int) -> bool { throw std::runtime_error("interrupted"); }, nullptr),
               std::runtime_error);
  EXPECT_FALSE(s.session.storing());
  EXPECT_EQ(s.session.snapshot().counters.total, 0);
  EXPECT_EQ(s.session.draft(), (std::vector<int>{MarkYes}));  // the marks stay
  EXPECT_TRUE(s.confirm());
  EXPECT_EQ(s.session.snapshot().counters.total, 1);
}

// A candidate added during the run has no button for a moment: a ballot
// confirmed then would carry a mark nobody saw. Nothing is stored, and the
// operator is told to wait and enter it again.
TEST(CountingSession, NoBallotWhileTheButtonsAreStillToCome) {
  Session s({QStringLiteral("甲"), QStringLiteral("乙")}, "BDY=2\r\nCheckall=1\r\n");
  s.start();
  const auto before = s.session.prepareConfirmation(1);  // prepared before the add
  ASSERT_TRUE(before);
  ASSERT_FALSE(s.session.addCandidate(QStringLiteral("丙"), false));
  const auto refused = s.session.prepareConfirmation(1);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->refusal.text, kWaitForNewButton);
  EXPECT_FALSE(refused->refusal.isError);
  EXPECT_TRUE(refused->questions.empty());
  QString error;
  EXPECT_FALSE(s.session.storeBallots(*before, {}, &error));
  EXPECT_EQ(error, kWaitForNewButton);
  EXPECT_FALSE(s.session.storeBallots(*refused, {}, &error));
  EXPECT_EQ(s.session.snapshot().counters.total, 0);
  // The new row of buttons brings a fresh ballot with the new candidate.
  s.session.newDraft();
  ASSERT_TRUE(s.confirm());
  EXPECT_EQ(s.session.snapshot().lastChange.marks, (std::vector<int>{MarkYes, MarkYes, MarkYes}));
  EXPECT_EQ(s.session.snapshot().counters.invalid, 1);

  // Right after a start, before the first row of buttons.
  Session t({QStringLiteral("甲")});
  ASSERT_FALSE(t.session.startRun());
  const auto early = t.session.prepareConfirmation(1);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->refusal.text, kWaitForButtons);
  EXPECT_FALSE(t.session.storeBallots(*early, {}, &error));
  EXPECT_EQ(t.session.snapshot().counters.total, 0);
}

// What the hall reads after each change, from the snapshot.
TEST(CountingSession, LastBallotCaptionFollowsStoresAndUndos) {
  Session s({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}, "BDY=1\r\n");
  s.start();
  const auto caption = [&] {
    const std::optional<BallotChange> c = LastBallotChange(s.session.snapshot());
    return c ? BallotCaption(*c) : QStringLiteral("(none)");
  };
  EXPECT_EQ(caption(), QStringLiteral("(none)"));
  s.session.cycleMark(0);
  s.session.setMark(1, MarkNo);
  ASSERT_TRUE(s.confirm());
  EXPECT_EQ(caption(), QStringLiteral("第 1 张：有效票　赞成：甲　不赞成：乙"));
  s.session.setMark(0, MarkYes);
  s.session.setMark(2, MarkYes);
  ASSERT_TRUE(s.confirm(3));
  EXPECT_EQ(caption(), QStringLiteral("第 2～4 张（共 3 张）：废票　赞成：甲、丙"));
  s.session.setMark(1, MarkNo);
  ASSERT_TRUE(s.confirm());
  EXPECT_EQ(caption(), QStringLiteral("第 5 张：弃权票"));
  s.session.undoLastBallot();
  EXPECT_EQ(caption(), QStringLiteral("已撤销第 5 张：弃权票"));
  s.session.undoLastBallot();
  EXPECT_EQ(caption(), QStringLiteral("已撤销第 4 张：废票"));
  // A new run starts with nothing to show.
  ASSERT_FALSE(s.session.endRun());
  Session t({QStringLiteral("甲")});
  t.start();
  t.session.undoLastBallot();  // nothing to undo
  EXPECT_FALSE(LastBallotChange(t.session.snapshot()));
}

TEST(CountingSession, StartRefusals) {
  struct Case {
    QStringList names;
    QByteArray ini;
    bool firstPage;
    QString refusal;
  };
  const Case cases[] = {
      {{QStringLiteral("甲")}, "BDY=0\r\n", true, QStringLiteral("请先设置有效票标准！")},
      {{}, "", true, QStringLiteral("候选人编号有误，请在编辑界面进行排序！")},
      {{QStringLiteral("甲")}, "", false, QStringLiteral("请先切回柱状图第一页！")},
      {{QStringLiteral("甲"), QStringLiteral("甲")}, "", true, kCreateDetailFailed},
  };
  for (const Case& c : cases) {
    Session s(c.names, c.ini);
    const auto check = s.session.checkStart(c.firstPage);
    EXPECT_TRUE(check.refusal.text.startsWith(c.refusal)) << check.refusal.text.toStdString();
  }
  // Ballots of an earlier run are counted for the question first.
  Session s({QStringLiteral("甲")});
  s.start();
  ASSERT_TRUE(s.confirm(4));
  EXPECT_EQ(s.session.checkStart(true).ballotsToDiscard, 4);
}

// A start that fails half-way (another program holds the file longer than
// the engine waits) opens no run: the stored phase, the old ballots and the
// counts stay as they were, and a start once the file is free goes through.
TEST(CountingSession, AFailedStartLeavesThePhaseAndTheBallots) {
  Session s({QStringLiteral("甲"), QStringLiteral("乙")}, "zcjs=1\r\n");
  s.start();
  s.session.setMark(0, MarkYes);
  ASSERT_TRUE(s.confirm(2));
  ASSERT_FALSE(s.session.endRun());
  {
    Database reader = Database::open(s.folder.db());
    reader.exec(QStringLiteral("BEGIN"));
    ASSERT_EQ(reader.scalarInt(QStringLiteral("select count(*) from detail")), 2);
    const SessionMessage m = s.session.startRun();
    EXPECT_TRUE(m.isError);
    EXPECT_TRUE(m.text.startsWith(QStringLiteral("唱票没有开始："))) << m.text.toStdString();
    EXPECT_TRUE(s.folder.iniText().contains("zcjs=1"));
    EXPECT_NE(s.session.phase(), RunPhase::Open);
    reader.exec(QStringLiteral("COMMIT"));
  }
  Election check(Database::open(s.folder.db()));
  EXPECT_EQ(check.ballotCount(), 2);
  EXPECT_EQ(check.candidates()[0].yes, 2);
  EXPECT_FALSE(s.session.startRun());
  EXPECT_TRUE(s.folder.iniText().contains("zcjs=0"));
  EXPECT_EQ(check.ballotCount(), 0);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
