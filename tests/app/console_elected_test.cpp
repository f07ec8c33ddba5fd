// Who is elected, through the window: the facts dialog, the chart's marks
// after every ballot, the question beyond the ballots issued, the report
// and the summary.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <random>

#include "app/operator_console.h"
#include "dialogs/election_facts_dialog.h"
#include "dialogs/settings_dialog.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "documents/docx_reader.h"
#include "settings/election_facts.h"
#include "support/counting_window.h"
#include "support/xls_reader.h"

using namespace qm;
using namespace qm::test;
using Answer = Prompter::Answer;

namespace {

// Must equal BDY in the first test's settings. Expected() counts seats with it, and the random
// ballots are capped by it so that no ballot carries more yes marks than there are seats.
constexpr int kSeats = 3;

// The rule as the meeting states it, candidate by candidate.
ElectedStatus Expected(const std::vector<int>& yes, size_t i, int total) {
  // More than half, without a division that would round: of 60 ballots 30 votes fail (60 > 60) and
  // 31 pass; of 61 ballots 31 pass (62 > 61).
  const auto over = [&](int v) { return 2 * v > total; };
  if (!over(yes[i])) return ElectedStatus::NotElected;
  // Only candidates over half are counted. `same` includes the candidate itself, so it is at least
  // 1 after the loop.
  int more = 0, same = 0;
  for (int v : yes) {
    if (!over(v)) continue;
    more += v > yes[i];
    same += v == yes[i];
  }
  // With 40, 35, 33, 33 and 32 votes of 60 and 3 seats: 35 has more=1, same=1 and is elected; each
  // 33 has more=2, same=2, which is 4 for 3 seats but starts below the limit, so both are tied; 32
  // has more=4 and is out.
  if (more + same <= kSeats) return ElectedStatus::Elected;
  return more < kSeats ? ElectedStatus::Tied : ElectedStatus::NotElected;
}

// The fixture derives from the window helper too, so test bodies use pf, prompter and w directly.
// Start() has to run before Confirm() or ChartImage(), which both dereference w.
struct ElectedWindow : ::testing::Test, CountingWindow {
  // A test that ends before Start() has no window to close.
  void TearDown() override {
    if (w) close();
  }
  // Eleven candidates and the write-in 另选, with the settings given.
  OperatorConsole& Start(const QByteArray& ini) {
    // Candidates and settings are written before open(), so the window starts up with them. The
    // write-in is added last and gets index 11.
    pf.addCandidates(Numbered(11, QStringLiteral("候选")));
    pf.addCandidates({QStringLiteral("另选")}, true);
    writeIni(ini);
    return open();
  }
  // Expects a blank draft and distinct indexes: a repeated index would click the same button
  // twice.
  void Confirm(const std::vector<size_t>& yes) {
    for (size_t i : yes) MarkButtons(*w)[i]->click();  // blank -> yes
    ConfirmButton(*w)->click();
  }
  // Paints the chart alone at its own size, so a position from the chart's layout is the same
  // pixel in the image.
  QImage ChartImage() const {
    QImage img(Chart(*w)->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    Chart(*w)->paintChart(p);
    return img;
  }
};

TEST_F(ElectedWindow, marksFollowEveryBallotAndTheDocumentsListTheElected) {
  // 60 issued ballots equal the length of the loop below, so the 61st is the first one beyond
  // them.
  OperatorConsole& win = Start("[SYSTEM]\r\nBDY=3\r\nShowElected=1\r\nBallotsIssued=60\r\n");
  startRun();
  ASSERT_EQ(MarkButtons(win).size(), 12u);

  // Three favourites (one of them the write-in) and a field; at most three
  // marks a ballot.
  std::mt19937 rng(19);
  // The engine's seed is fixed, but how a distribution uses it is left to the standard library.
  // The checks therefore compare with Expected() and not with fixed vote counts.
  const std::vector<double> weight = {0.7, 0.55, 0.2, 0.2, 0.2, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.6};
  std::vector<int> yes(12, 0);
  int elected = 0;
  for (int ballot = 1; ballot <= 60; ++ballot) {
    std::vector<size_t> marks;
    // Candidates are visited in ballot order, so the write-in at index 11 is considered only when
    // fewer than three marks were given before it.
    for (size_t i = 0; i < 12 && marks.size() < kSeats; ++i)
      if (std::bernoulli_distribution(weight[i])(rng)) marks.push_back(i);
    Confirm(marks);
    for (size_t i : marks) ++yes[i];
    ASSERT_EQ(win.session().election().counters().total, ballot);
    const ChartElected& shown = Chart(win)->elected();
    // The integer division gives the smallest number above half: 7 ballots need 4, 60 need 31.
    // This is the same limit as 2 * v > total in Expected().
    ASSERT_EQ(shown.threshold, ballot / 2 + 1) << "ballot " << ballot;
    ASSERT_EQ(shown.status.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
      ASSERT_EQ(shown.status[i], Expected(yes, i, ballot)) << "ballot " << ballot << " bar " << i;
    elected = int(std::count(shown.status.begin(), shown.status.end(), ElectedStatus::Elected));
  }
  // Keeps the run from passing with hardly anyone elected, which would leave the badge, report and
  // summary checks below with little to compare.
  EXPECT_GE(elected, 2);
  EXPECT_TRUE(prompter.shown.empty()) << "no question within the ballots issued";
  // isVisibleTo() asks whether the label would show if the window did, so the answer does not
  // depend on the window being on screen.
  EXPECT_FALSE(Label(win, "overIssuedLabel")->isVisibleTo(&win));

  // The badges stand where the layout puts them.
  const QImage img = ChartImage();
  const ChartLayout& l = Chart(win)->layout();
  const QFont font = BadgeFont(Chart(win)->look().marksFont);
  for (int k = 0; k < l.count; ++k) {
    const ElectedStatus s = Chart(win)->elected().status[size_t(k)];
    if (s == ElectedStatus::NotElected) continue;
    const QRect r = BadgeRect(l, k, BadgeSize(font, s));
    // A point three pixels inside the left edge at half height, where the badge's own colour is
    // expected: red for elected, orange for tied.
    const QColor c = img.pixelColor(r.left() + 3, r.center().y());
    EXPECT_EQ(c, s == ElectedStatus::Elected ? QColor(0xD0, 0x10, 0x10) : QColor(0xE0, 0x80, 0x00))
        << "bar " << k;
  }

  // A 61st ballot asks first; kept back, nothing is stored.
  prompter.answers.push_back(Answer::No);
  // The answer is queued first because the question is asked inside this click.
  Confirm({0});
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("发出选票60张")));
  EXPECT_EQ(win.session().election().counters().total, 60);
  EXPECT_EQ(win.session().draft()[0], MarkYes);  // the marks stay for a second try
  prompter.answers.push_back(Answer::Yes);
  // Pressed directly and not through Confirm(), which would click the first mark button again and
  // change the mark that was kept.
  ConfirmButton(win)->click();
  EXPECT_EQ(win.session().election().counters().total, 61);
  EXPECT_TRUE(Label(win, "overIssuedLabel")->isVisibleTo(&win));
  EXPECT_EQ(Label(win, "overIssuedLabel")->text(), QStringLiteral("收回选票多于发出选票"));
  // Clear of the other labels and inside the row.
  for (const QLabel* l :
       {Label(win, "seatsLabel"), Label(win, "validCountLabel"), Label(win, "invalidCountLabel"),
        Label(win, "abstainedCountLabel"), Label(win, "totalCountLabel")})
    EXPECT_FALSE(Label(win, "overIssuedLabel")->geometry().intersects(l->geometry()))
        << l->text().toStdString();
  EXPECT_LE(Label(win, "overIssuedLabel")->geometry().right(), win.width());
  // The one warning the hall must not miss is no smaller than the counts.
  EXPECT_GE(QFontInfo(Label(win, "overIssuedLabel")->font()).pixelSize(),
            QFontInfo(Label(win, "totalCountLabel")->font()).pixelSize());
  // Taking back the 61st ballot brings the stored votes in line with `yes` again, which never
  // counted that ballot. The report and summary checks rely on this.
  Action(win, "undoLastBallotAction")->trigger();
  ASSERT_EQ(win.session().election().counters().total, 60);
  EXPECT_FALSE(Label(win, "overIssuedLabel")->isVisibleTo(&win));

  // The report and the summary, read back.
  const std::vector<int> finalYes(yes);
  QStringList electedNames;
  {
    std::vector<size_t> order(12);
    for (size_t i = 0; i < 12; ++i) order[i] = i;
    // Stable, so candidates with equal votes stay in ballot order, as the report's sentence is
    // expected to list them.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return finalYes[a] > finalYes[b]; });
    for (size_t i : order)
      if (Expected(finalYes, i, 60) == ElectedStatus::Elected)
        electedNames << QStringLiteral("%1（%2票）")
                            .arg(win.session().snapshot().candidates[i].name)
                            .arg(finalYes[i]);
  }
  prompter.clear();
  Action(win, "reportByVotesAction")->trigger();
  ASSERT_EQ(prompter.openedExternally.size(), 1);
  const DocxContent doc = ReadDocx(prompter.openedExternally.first());
  ASSERT_EQ(doc.error, QString());
  EXPECT_TRUE(doc.blocks[2].p.text.contains(QStringLiteral("发出选票 60 张，收回选票60 张")));
  bool listed = false;
  // The sentence may stand in any paragraph outside a table, but it has to be the whole text of
  // that paragraph.
  for (const DocBlock& b : doc.blocks)
    listed |= !b.isTable && b.p.text == QStringLiteral("当选人：") +
                                            electedNames.join(QStringLiteral("、")) +
                                            QStringLiteral("。");
  EXPECT_TRUE(listed) << electedNames.join(QStringLiteral("、")).toStdString();

  const QString xls = pf.path() + QStringLiteral("s.xls");
  prompter.files.push_back(xls);
  Action(win, "exportSummaryByNumberAction")->trigger();
  const ReadWorkbook book = ReadXls(xls);
  ASSERT_EQ(book.error, FREEXL_OK);
  // A header row and twelve candidates.
  ASSERT_EQ(book.rows.size(), 13u);
  EXPECT_EQ(Describe(book.rows[0][6]), Describe(T("是否当选")));
  // Candidate i is in row i + 1, below the header, because this export goes by number and not by
  // votes.
  for (size_t i = 0; i < 12; ++i) {
    const ElectedStatus s = Expected(finalYes, i, 60);
    const char* text = s == ElectedStatus::Elected ? "是"
                       : s == ElectedStatus::Tied  ? "票数相等"
                                                   : "否";
    EXPECT_EQ(Describe(book.rows[i + 1][6]), Describe(T(text))) << "row " << i + 1;
  }
}

TEST_F(ElectedWindow, offByDefaultNothingIsShownNorWritten) {
  OperatorConsole& win = Start("[SYSTEM]\r\nBDY=3\r\n");
  startRun();
  // One ballot with two yes marks gives both candidates 1 of 1, over half, so there would be
  // someone to mark if the setting were on.
  Confirm({0, 1});
  EXPECT_EQ(Chart(win)->elected(), ChartElected{});
  EXPECT_FALSE(Label(win, "overIssuedLabel")->isVisibleTo(&win));
  EXPECT_EQ(ReadAll(pf.iniPath()).contains("ShowElected"), false);
}

TEST_F(ElectedWindow, factsDialogRefusesWhatIsNotANumberAndStoresTheRest) {
  OperatorConsole& win = Start("[SYSTEM]\r\nBDY=1\r\nShowElected=1\r\n");
  startRun();
  Confirm({0});
  Confirm({0});
  Confirm({1});
  ASSERT_EQ(Chart(win)->elected().status[0], ElectedStatus::Elected);  // 2 of 3

  // A word, one above the upper limit, a negative number, and a good value. The good one comes
  // last, so the file checks after the loop see its result.
  const struct {
    const char* due;
    bool accepted;
  } entries[] = {{"八十", false}, {"1000001", false}, {"-5", false}, {"5", true}};
  for (const auto& e : entries) {
    SCOPED_TRACE(e.due);
    prompter.clear();
    prompter.dialogs.push_back([&](QDialog& d) {
      // Casting to a reference throws if a different dialog is opened, which fails the test at
      // once.
      auto& f = dynamic_cast<ElectionFactsDialog&>(d);
      EXPECT_EQ(f.windowTitle(), QStringLiteral("选举信息"));
      f.delegatesDueEdit->setText(QString::fromUtf8(e.due));
      // Left empty means not known; it is read back below as nullopt.
      f.delegatesPresentEdit->clear();
      f.ballotsIssuedEdit->setText(QStringLiteral("2"));
      // The enum value serves as the index, so the box must list its entries in the order of
      // MajorityBase.
      f.baseBox->setCurrentIndex(int(MajorityBase::DelegatesDue));
      f.accept();
      // Passes on what accept() decided, where a fixed Accepted would hide a refusal.
      return f.result();
    });
    Action(win, "electionFactsAction")->trigger();
    EXPECT_EQ(prompter.errors().size(), e.accepted ? 0 : 1);
    if (!e.accepted) {
      // value(0) gives an empty string when the list is empty, so a missing error fails the
      // comparison and does not index out of range.
      EXPECT_EQ(prompter.errors().value(0),
                QStringLiteral("“应到代表”必须是0到1000000之间的整数，不知道时请留空。"));
    }
  }
  const ElectionFacts stored = ReadElectionFacts(Settings(pf.iniPath()));
  EXPECT_EQ(stored.delegatesDue, 5);
  EXPECT_EQ(stored.delegatesPresent, std::nullopt);
  EXPECT_EQ(stored.ballotsIssued, 2);
  EXPECT_EQ(stored.base, MajorityBase::DelegatesDue);
  // The views follow at once: 3 ballots of 2 issued void the vote, so the
  // chart has no majority line and marks nobody; it says 选举无效.
  EXPECT_TRUE(Chart(win)->elected().voided);
  EXPECT_EQ(Chart(win)->elected().threshold, std::nullopt);
  EXPECT_TRUE(Chart(win)->elected().status.empty());
  EXPECT_TRUE(Label(win, "overIssuedLabel")->isVisibleTo(&win));
}

TEST_F(ElectedWindow, settingsDialogSwitchesShowElected) {
  OperatorConsole& win = Start("[SYSTEM]\r\nBDY=2\r\n");
  for (bool on : {true, false}) {
    prompter.dialogs.push_back([&](QDialog& d) {
      auto& s = dynamic_cast<SettingsDialog&>(d);
      // The first round finds the default, off; the second finds what the first one stored.
      EXPECT_EQ(s.showElectedBox->isChecked(), !on);
      s.showElectedBox->setChecked(on);
      return int(QDialog::Accepted);
    });
    Action(win, "settingsAction")->trigger();
    EXPECT_EQ(Settings(pf.iniPath()).read(keys::ShowElected), on);
    // No run has been started here, yet the majority line is already set while the option is on.
    EXPECT_EQ(Chart(win)->elected().threshold.has_value(), on);
  }
}

}  // namespace
