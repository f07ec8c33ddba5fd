// Whatever the numbering of the list (gaps, a first number of 2, numbers
// two candidates share), the button under a bar, the name on it, the digit
// shortcut of its place and the number a clerk types all name the same
// candidate, and that candidate's column receives the mark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSqlQuery>
#include <QTest>

#include "app/operator_console.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "support/counting_window.h"

using namespace qm;
using namespace qm::test;

namespace {

struct Row {
  QVariant id;  // null: posted without a number
  QString name;
};

struct Counting : qm::test::CountingWindow {
  // resumed: a run left open on this list (a start would refuse it).
  Counting(const std::vector<Row>& rows, bool resumed = false) {
    {
      Database db = pf.open();
      for (const Row& r : rows)
        db.exec(QStringLiteral("insert into abc(id,xm) values (?,?)"), {r.id, r.name});
    }
    qm::test::WriteAll(pf.iniPath(), QByteArray(kCountingIni) + (resumed ? "zcjs=0\r\n" : ""));
    if (resumed) {
      EXPECT_TRUE(Election(pf.open()).createDetailTable());
    }
    open(kFullHd);
    if (resumed)
      rebuildButtons();
    else
      startRun();
  }
  QStringList captions() const {
    QStringList out;
    for (const MarkButton* b : MarkButtons(*w)) out << b->text();
    return out;
  }
  void type(const QString& keys) {
    for (QChar c : keys) {
      const int key =
          c == QLatin1Char('+') ? int(Qt::Key_Plus) : int(Qt::Key_0) + (c.unicode() - '0');
      QTest::keyClick(w.get(), Qt::Key(key));
    }
  }
  // The candidates marked yes on the ballot stored last.
  QStringList yesOnLastBallot() {
    QStringList out;
    Database& db = w->session().election().db();
    for (const Candidate& c : w->session().snapshot().candidates) {
      const QString mark = db.scalarText(QStringLiteral("select ") + QuoteIdent(c.name) +
                                         QStringLiteral(" from detail order by id desc limit 1"));
      if (mark == QStringLiteral("O")) out << c.name;
    }
    return out;
  }
};

const QString kJia = QStringLiteral("甲"), kYi = QStringLiteral("乙"), kBing = QStringLiteral("丙"),
              kDing = QStringLiteral("丁");

TEST(CandidateNumbers, ButtonShortcutAndTypedNumberNameTheSameCandidate) {
  const struct {
    const char* what;
    std::vector<Row> rows;
    QStringList captions;  // in bar order
    const char* nobody;    // a number no candidate has
  } lists[] = {
      {"乙 deleted without renumbering",
       {{1, kJia}, {3, kBing}, {4, kDing}},
       {kJia, kBing, kDing},
       "2"},
      {"numbers begin at 2", {{2, kYi}, {3, kBing}, {4, kDing}}, {kYi, kBing, kDing}, "1"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(list.what);
    Counting c(list.rows);
    ASSERT_EQ(c.captions(), list.captions);
    for (size_t i = 0; i < list.rows.size(); ++i) {
      const QString name = list.rows[i].name;
      SCOPED_TRACE(name.toStdString());
      // The button under the bar stands under that bar.
      MarkButton* b = MarkButtons(*c.w)[i];
      EXPECT_EQ(b->x(), Chart(*c.w)->barLeft(int(i)) - 2);
      QTest::mouseClick(b, Qt::LeftButton);
      QTest::keyClick(c.w.get(), Qt::Key_F9);
      EXPECT_EQ(c.yesOnLastBallot(), QStringList{name}) << "button";
      QTest::keyClick(c.w.get(), Qt::Key(Qt::Key_1 + int(i)), Qt::ControlModifier);
      QTest::keyClick(c.w.get(), Qt::Key_F9);
      EXPECT_EQ(c.yesOnLastBallot(), QStringList{name}) << "shortcut";
      c.type(QString::number(list.rows[i].id.toInt()) + QLatin1Char('+'));
      QTest::keyClick(c.w.get(), Qt::Key_F9);
      EXPECT_EQ(c.yesOnLastBallot(), QStringList{name}) << "typed number";
    }
    // A number nobody has marks nobody: the next F9 asks about an abstained ballot.
    c.type(QString::fromLatin1(list.nobody) + QLatin1Char('+'));
    c.prompter.answers = {Prompter::Answer::No};
    QTest::keyClick(c.w.get(), Qt::Key_F9);
    EXPECT_EQ(c.prompter.shown.back().text, kAskAbstained);
    EXPECT_EQ(c.w->session().snapshot().counters.total, 9);
  }
}

TEST(CandidateNumbers, MissingOrSharedNumbersAreRefusedAtTheStart) {
  const std::vector<Row> lists[] = {
      {{1, kJia}, {2, kYi}, {2, kBing}, {3, kDing}},
      {{1, kJia}, {QVariant(), kYi}, {2, kBing}},
  };
  for (const auto& rows : lists) {
    Counting c(rows);
    EXPECT_EQ(c.prompter.messages(),
              QStringList{QStringLiteral("候选人编号有误，请在编辑界面进行排序！")});
    EXPECT_FALSE(c.w->session().runOpen());
    EXPECT_TRUE(MarkButtons(*c.w).empty());
  }
}

// A run resumed on a list with a shared number (a file changed elsewhere):
// the buttons and shortcuts go by place; the shared number types nobody.
TEST(CandidateNumbers, ASharedNumberInAResumedRunMarksNobody) {
  Counting c({{1, kJia}, {2, kYi}, {2, kBing}, {3, kDing}}, true);
  ASSERT_TRUE(c.w->session().runOpen());
  ASSERT_EQ(c.captions(), (QStringList{kJia, kYi, kBing, kDing}));
  QTest::mouseClick(MarkButtons(*c.w)[2], Qt::LeftButton);
  QTest::keyClick(c.w.get(), Qt::Key_F9);
  EXPECT_EQ(c.yesOnLastBallot(), QStringList{kBing});
  c.type(QStringLiteral("2+3+"));
  QTest::keyClick(c.w.get(), Qt::Key_F9);
  EXPECT_EQ(c.yesOnLastBallot(), QStringList{kDing});
}

// The table view shows each candidate's own number, the one a clerk types.
TEST(CandidateNumbers, TheTableViewShowsTheCandidatesOwnNumbers) {
  Counting c({{1, kJia}, {3, kBing}, {4, kDing}});
  std::vector<std::optional<int>> shown;
  for (const ChartBar& b : Chart(*c.w)->bars()) shown.push_back(b.number);
  EXPECT_EQ(shown, (std::vector<std::optional<int>>{1, 3, 4}));
  EXPECT_EQ(Chart(*c.w)->bars()[1].numberText(1), QStringLiteral("3"));
}

}  // namespace
