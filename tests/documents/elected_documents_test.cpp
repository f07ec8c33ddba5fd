// The report and the summary with the election facts and the elected.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "documents/docx_reader.h"
#include "documents/exports.h"
#include "documents/report.h"
#include "support/test_util.h"
#include "support/xls_reader.h"

namespace qm::test {
namespace {

// Stands for a fact nobody has entered. This differs from zero: the report leaves its place blank,
// and a majority based on it cannot be worked out.
constexpr std::nullopt_t unknown = std::nullopt;

ElectionFacts Facts(std::optional<int> due, std::optional<int> present, std::optional<int> issued,
                    MajorityBase base = MajorityBase::BallotsCollected) {
  ElectionFacts f;
  f.delegatesDue = due;
  f.delegatesPresent = present;
  f.ballotsIssued = issued;
  f.base = base;
  return f;
}

// Each test gets its own program folder with six candidates, whose votes are set directly in the
// table without storing ballots. The ballot counters come separately from Input, so a test that
// changes the votes has to keep the two plausible together.
struct ElectedDocuments : ::testing::Test {
  ProgramFolder folder;
  QTemporaryDir out;

  // 60 ballots, 3 seats, more than half is 31: 甲 and the write-in 戊 are
  // elected, 乙 and 丙 tie for the last seat, 丁 is over half but below them.
  void SetUp() override {
    folder.addCandidates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                          QStringLiteral("丁"), QStringLiteral("己")});
    // Numbers follow the order of adding, so the write-in gets 6 and falls into the else branch of
    // the update below.
    folder.addCandidates({QStringLiteral("戊")}, true);
    folder.open().exec(
        QStringLiteral("update abc set zc = case id when 1 then 40 when 2 then 35 when 3 then 35 "
                       "when 4 then 31 when 5 then 30 else 36 end"));
  }

  static ReportInput Input(const ElectionFacts& facts, bool showElected) {
    ReportInput in;
    // The parts add up to the total, 58 + 1 + 1 = 60. With the ballots collected as the base, a
    // majority is 60 / 2 + 1 = 31.
    in.counters = {.valid = 58, .invalid = 1, .abstained = 1, .total = 60};
    in.titleText = QStringLiteral("第一届职工代表大会\r\n");
    in.order = 1;
    in.date = QDate(2026, 1, 5);
    in.facts = facts;
    in.showElected = showElected;
    in.seats = 3;
    return in;
  }

  // Builds the report from the candidates in the folder and the given input, then reads it back
  // from disk. Calls within one test overwrite the same file, which is fine because the content
  // has been read by then.
  DocxContent Build(const ReportInput& in) {
    DocxWriter doc;
    Database db = folder.open();
    BuildCountingReport(doc, db, in);
    const QString path = out.filePath(QStringLiteral("r.docx"));
    WriteAll(path, doc.toDocx());
    DocxContent c = ReadDocx(path);
    EXPECT_EQ(c.error, QString());
    return c;
  }

  // Paragraph texts between the last table and the signature line.
  static QStringList AfterTables(const DocxContent& c) {
    QStringList texts;
    bool afterTable = false;
    for (const DocBlock& b : c.blocks) {
      if (b.isTable) {
        afterTable = true;
        // Starting again at each table leaves only the text behind the last one. A document
        // without tables gives an empty list.
        texts.clear();
      } else if (afterTable) {
        if (b.p.text.contains(QStringLiteral("计票人"))) break;
        texts << b.p.text;
      }
    }
    return texts;
  }
};

// 甲 with 40 and 戊 with 36 take two of the three seats. 乙 and 丙 are over the needed 31 as well, but
// with 35 votes each they compete for one seat, so neither is listed as elected.
TEST_F(ElectedDocuments, reportFillsTheKnownFactsAndListsTheElectedAndTheTie) {
  ElectionFacts facts;
  facts.delegatesDue = 65;
  facts.delegatesPresent = 62;
  facts.ballotsIssued = 60;
  const DocxContent c = Build(Input(facts, true));
  EXPECT_EQ(
      c.blocks[2].p.text,
      QStringLiteral("   本次选举应到代表 65 名，实到代表 62 名，发出选票 60 张，收回选票60 张，"
                     "其中有效票 58 张，废票 1 张，弃权票 1 张。"));
  EXPECT_EQ(
      AfterTables(c),
      (QStringList{QStringLiteral("当选人：甲（40票）、戊（36票）。"),
                   QStringLiteral("应选3名，当选2名；当选须得票过半数（基数60），即至少31票。"),
                   QStringLiteral("票数相等：乙、丙（各35票），应就剩余的1个名额另行投票。")}));
}

TEST_F(ElectedDocuments, reportByBaseAndValidity) {
  // The votes stay the same while the base moves the threshold. A base of 70 needs 36 votes: 戊
  // just makes it, 乙 and 丙 with 35 drop out, and the tie turns into an unfilled seat. A base of
  // 100 needs 51, more than the best result of 40. With 59 issued against 60 collected the vote is
  // void before any majority is looked at.
  const struct {
    const char* what;
    ElectionFacts facts;
    QString summaryEnd;
    QStringList elected;
  } cases[] = {
      {"one fact known, the others stay blank",
       Facts(unknown, 62, unknown),
       QStringLiteral("应到代表    名，实到代表 62 名，发出选票   张，"),
       {QStringLiteral("当选人：甲（40票）、戊（36票）。"),
        QStringLiteral("应选3名，当选2名；当选须得票过半数（基数60），即至少31票。"),
        QStringLiteral("票数相等：乙、丙（各35票），应就剩余的1个名额另行投票。")}},
      {"more collected than issued voids the vote",
       Facts(unknown, unknown, 59),
       QStringLiteral("弃权票 1 张。收回选票多于发出选票，本次选举无效。"),
       {QStringLiteral("收回选票多于发出选票，选举无效，无当选人。")}},
      {"base of the delegates due: 36 votes needed",
       Facts(70, unknown, unknown, MajorityBase::DelegatesDue),
       QStringLiteral("应到代表 70 名，"),
       {QStringLiteral("当选人：甲（40票）、戊（36票）。"),
        QStringLiteral("应选3名，当选2名，尚缺1名；当选须得票过半数（基数70），即至少36票。")}},
      {"base of the delegates present, unknown",
       Facts(unknown, unknown, unknown, MajorityBase::DelegatesPresent),
       QStringLiteral("弃权票 1 张。"),
       {QStringLiteral("应选3名，过半数的基数未知，无法确定当选人。")}},
      {"nobody over half of a large base",
       Facts(100, unknown, unknown, MajorityBase::DelegatesDue),
       QStringLiteral("应到代表 100 名，"),
       {QStringLiteral("当选人：无。"),
        QStringLiteral("应选3名，当选0名，尚缺3名；当选须得票过半数（基数100），即至少51票。")}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const DocxContent c = Build(Input(k.facts, true));
    // Despite its name, summaryEnd is looked for anywhere in the sentence, as some cases test its
    // beginning. The paragraphs about the elected are compared in full.
    EXPECT_TRUE(c.blocks[2].p.text.contains(k.summaryEnd)) << c.blocks[2].p.text.toStdString();
    EXPECT_EQ(AfterTables(c), k.elected);
  }
}

TEST_F(ElectedDocuments, reportNamesAnUnfilledSeat) {
  // 3 seats, only two over the majority of 11 ballots.
  Database db = folder.open();
  db.exec(QStringLiteral("update abc set zc = case id when 2 then 10 when 5 then 9 else 2 end"));
  ReportInput in = Input(Facts(unknown, unknown, 11), true);
  // The base is the number of ballots collected, so the counters must shrink along with the votes:
  // 11 / 2 + 1 = 6, which only 乙 and 己 reach. Issued and collected are both 11, so the vote is
  // valid.
  in.counters = {.valid = 11, .invalid = 0, .abstained = 0, .total = 11};
  EXPECT_EQ(
      AfterTables(Build(in)),
      (QStringList{
          QStringLiteral("当选人：乙（10票）、己（9票）。"),
          QStringLiteral("应选3名，当选2名，尚缺1名；当选须得票过半数（基数11），即至少6票。")}));
}

TEST_F(ElectedDocuments, voidVoteGivesTheSameAnswerInReportAndSummary) {
  // One ballot more than issued: the report says so and the summary, with
  // the same counts that would elect 甲 and 戊, marks nobody.
  const ElectionFacts facts = Facts(unknown, unknown, 59);
  EXPECT_EQ(AfterTables(Build(Input(facts, true))),
            QStringList{QStringLiteral("收回选票多于发出选票，选举无效，无当选人。")});
  Database db = folder.open();
  const QString path = out.filePath(QStringLiteral("void.xls"));
  // RuleOf gets the same seats, facts and 60 collected ballots as the report, so both outputs
  // judge the same election.
  ExportSummary(db, path, SummaryOrder::ById, WriteExportFile, RuleOf(3, facts, 60));
  const ReadWorkbook book = ReadXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  // The header and six candidates. Without this check a short sheet would let the loop below pass
  // on too few rows, or none.
  ASSERT_EQ(book.rows.size(), 7u);
  for (size_t r = 1; r < book.rows.size(); ++r)
    EXPECT_EQ(Describe(book.rows[r][6]), Describe(T("否"))) << r;
}

TEST_F(ElectedDocuments, reportWithoutShowElectedHasNoParagraphButStillSaysInvalid) {
  ElectionFacts facts;
  facts.ballotsIssued = 50;
  const DocxContent c = Build(Input(facts, false));
  // The sentence on the void vote belongs to the summary paragraph, so it does not depend on
  // showElected; only the paragraphs after the tables do.
  EXPECT_TRUE(c.blocks[2].p.text.endsWith(QStringLiteral("收回选票多于发出选票，本次选举无效。")));
  EXPECT_EQ(AfterTables(c), QStringList());
}

TEST_F(ElectedDocuments, summaryGetsTheElectedColumnInBothOrders) {
  Database db = folder.open();
  const QString path = out.filePath(QStringLiteral("s.xls"));
  // Passing the seats and the base adds the seventh column. It has three values: elected, not
  // elected, and tied for a seat that the votes cannot settle.
  ExportSummary(db, path, SummaryOrder::ByYesCount, WriteExportFile, SummaryElected{3, 60});
  ReadWorkbook book = ReadXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  const ReadRows expected = {
      {T("序号"), T("姓名"), T("赞成票数"), T("不赞成票数"), T("弃权票数"), T("是否另选人"),
       T("是否当选")},
      {N(1), T("甲"), N(40), N(0), N(0), T("否"), T("是")},
      {N(6), T("戊"), N(36), N(0), N(0), T("是"), T("是")},
      {N(2), T("乙"), N(35), N(0), N(0), T("否"), T("票数相等")},
      {N(3), T("丙"), N(35), N(0), N(0), T("否"), T("票数相等")},
      {N(4), T("丁"), N(31), N(0), N(0), T("否"), T("否")},
      {N(5), T("己"), N(30), N(0), N(0), T("否"), T("否")},
  };
  EXPECT_EQ(Describe(book.rows), Describe(expected));

  // By number, with a base nobody passes half of: a column of "否".
  ExportSummary(db, path, SummaryOrder::ById, WriteExportFile, SummaryElected{3, 100});
  book = ReadXls(path);
  ASSERT_EQ(book.error, FREEXL_OK);
  ASSERT_EQ(book.rows.size(), 7u);
  for (size_t r = 1; r < book.rows.size(); ++r) {
    EXPECT_EQ(Describe(book.rows[r][0]), Describe(N(double(r))));
    EXPECT_EQ(Describe(book.rows[r][6]), Describe(T("否")));
  }
}

}  // namespace
}  // namespace qm::test
