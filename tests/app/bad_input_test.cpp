// Bad input fed through the ways a user gives it: the save and open
// dialogs, the settings file found at start-up, the names typed or imported.
// Each answer is a clear Chinese message, and nothing stored changes that
// the input should not change.
#include <gtest/gtest.h>

#include <QDir>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QTest>
#include <QToolButton>

#include "candidates/candidate_list.h"
#include "candidates/candidate_name.h"
#include "candidates/candidate_table_model.h"
#include "dialogs/candidate_editor.h"
#include "dialogs/settings_dialog.h"
#include "support/counting_window.h"
#include "tally/election.h"

namespace qm {
namespace {

using namespace qm::test;

using Answer = Prompter::Answer;
using test::ReadAll;
using test::WriteAll;

// Every row of the candidate and ballot tables, as text.
QString Stored(Database& db) {
  QStringList out;
  for (const char* table : {"abc", "detail"}) {
    if (!db.tableExists(QString::fromLatin1(table))) continue;
    QSqlQuery q = db.query(QStringLiteral("select * from %1 order by rowid").arg(table));
    while (q.next()) {
      QStringList cells;
      for (int i = 0; i < q.record().count(); ++i) cells << q.value(i).toString();
      out << QString::fromLatin1(table) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
    }
  }
  return out.join(QLatin1Char('\n'));
}

QStringList FilesIn(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// --- 1. exports ----------------------------------------------------------

// A name the disks of the files' way refuse, or that the save dialog would
// cut at a ", is refused with the reason; nothing is written anywhere. A
// name that will do is written where asked, and the message names it.
TEST(BadInput, ExportToANameThatCannotBeWrittenIsRefused) {
  CountingWindow win;
  win.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  QTemporaryDir other;
  OperatorConsole& w = win.startHidden();
  const QString stored = Stored(w.session().election().db());
  const QStringList programFiles = FilesIn(win.pf.path());
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"x\"y.xls", "中有不能用的字符 \" ，"}, {"a:*?\"<>|.xls", "中有不能用的字符 : ，"},
      {"a|b.xls", "中有不能用的字符 | ，"},   {"a\\b.xls", "中有不能用的字符 \\ ，"},
      {"tab\there.xls", "中有控制字符，"},    {"end.xls.", "句点结尾"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win.prompter.clear();
    win.prompter.files = {other.filePath(QString::fromUtf8(c.name))};
    Action(w, "exportSummaryByNumberAction")->trigger();
    ASSERT_EQ(win.prompter.messages().size(), 1) << win.prompter.all().join(u'|').toStdString();
    const QString m = win.prompter.messages().front();
    EXPECT_TRUE(m.startsWith(QStringLiteral("导出出错!\n"))) << m.toStdString();
    EXPECT_TRUE(m.contains(QString::fromUtf8(c.reason))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("请换一个文件名"))) << m.toStdString();
    EXPECT_TRUE(FilesIn(other.path()).isEmpty());
    EXPECT_EQ(FilesIn(win.pf.path()), programFiles);
  }
  win.prompter.clear();
  const QString good = other.filePath(QStringLiteral("计票结果 (一).xls"));
  win.prompter.files = {good};
  Action(w, "exportSummaryByNumberAction")->trigger();
  EXPECT_EQ(win.prompter.messages(), QStringList{QStringLiteral("数据已成功导出!\n文件：") +
                                                 QDir::toNativeSeparators(good)});
  EXPECT_TRUE(QFileInfo(good).isFile());
  EXPECT_EQ(Stored(w.session().election().db()), stored);
}

// --- 2. a settings file that cannot be read --------------------------------

// A run left open with 5 ballots, and a qm.ini that does not say so: random
// bytes, a folder, a value of letters, an empty file. The start
// says what became of a damaged file and keeps it aside whole; the run is
// asked about, resuming by default; either answer keeps every ballot.
TEST(BadInput, UnreadableSettingsFileNeverDropsAnOpenRun) {
  QByteArray random;
  for (int i = 0; i < 512; ++i) random += char((i * 7919 + 13) % 256);
  enum Kind { Bytes, Folder };
  const struct {
    const char* name;
    Kind kind;
    QByteArray bytes;
    const char* notice;  // in the error box; null when none
    int seatsResumed;    // the seat count a resumed run judges by
  } cases[] = {
      {"random bytes", Bytes, random, "内容已损坏", 0},
      {"a folder", Folder, {}, "文件夹", 0},
      {"zcjs of letters", Bytes, "[SYSTEM]\r\nzcjs=abc\r\nBDY=2\r\n", nullptr, 2},
      {"empty", Bytes, "", nullptr, 0},
  };
  for (const auto& c : cases) {
    for (const Answer answer : {Answer::Yes, Answer::No}) {
      SCOPED_TRACE(std::string(c.name) + (answer == Answer::Yes ? " / yes" : " / no"));
      CountingWindow win;
      win.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
      {
        Election e(win.pf.open());
        ASSERT_TRUE(e.createDetailTable());
        e.storeBallots(BallotType::Valid, {MarkYes, MarkNo, MarkBlank}, 5);
      }
      if (c.kind == Bytes) {
        win.writeIni(c.bytes);
      }
      if (c.kind == Folder) {
        ASSERT_TRUE(QDir().mkpath(win.pf.iniPath() + QStringLiteral("/x")));
      }
      win.prompter.answers = {answer};
      OperatorConsole& w = win.create();
      const QString stored = Stored(w.session().election().db());
      w.startUp();
      Timer(w, "buttonRebuildTimer")->stop();

      const QStringList aside =
          QDir(win.pf.path())
              .entryList({QStringLiteral("qm.ini.damaged-*")}, QDir::AllEntries | QDir::Hidden);
      if (c.notice) {
        ASSERT_EQ(win.prompter.errors().size(), 1) << win.prompter.all().join(u'|').toStdString();
        EXPECT_TRUE(win.prompter.errors().front().contains(QString::fromUtf8(c.notice)));
        EXPECT_TRUE(win.prompter.errors().front().contains(QStringLiteral("qm.ini")));
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(win.prompter.errors().front().contains(aside.front()));
        if (c.kind == Bytes) {
          EXPECT_EQ(ReadAll(win.pf.path() + aside.front()), c.bytes);
        }
        if (c.kind == Folder) {
          EXPECT_TRUE(QFileInfo(win.pf.path() + aside.front() + "/x").isDir());
        }
      } else {
        EXPECT_TRUE(win.prompter.errors().isEmpty())
            << win.prompter.errors().join(u'|').toStdString();
        EXPECT_TRUE(aside.isEmpty());
      }
      const QStringList asked = win.prompter.questions();
      ASSERT_EQ(asked.size(), 1) << win.prompter.all().join(u'|').toStdString();
      EXPECT_TRUE(asked.front().contains(QStringLiteral("明细表中有 5 张选票")));
      const auto& question = *std::find_if(win.prompter.shown.begin(), win.prompter.shown.end(),
                                           [](const auto& s) { return s.kind == "ask"; });
      EXPECT_EQ(question.defaultAnswer, Answer::Yes);
      EXPECT_EQ(w.session().runOpen(), answer == Answer::Yes);
      EXPECT_EQ(Action(w, "startRunAction")->isVisible(), answer == Answer::No);
      EXPECT_EQ(ConfirmButton(w)->isVisibleTo(&w), answer == Answer::Yes);
      EXPECT_EQ(Label(w, "totalCountLabel")->text(), QStringLiteral("总票数：5"));
      EXPECT_EQ(Stored(w.session().election().db()), stored);
      EXPECT_TRUE(win.prompter.messages().filter(QStringLiteral("已自动恢复")).isEmpty());
      // A resumed run whose seat count was lost with the file judges no
      // ballot by the default: it asks for the count first.
      if (answer == Answer::Yes) {
        EXPECT_EQ(w.session().runState().seats, c.seatsResumed);
        EXPECT_EQ(
            win.prompter.messages().filter(QStringLiteral("请先在“设置”中填写应选人数")).size(),
            c.seatsResumed == 0 ? 1 : 0);
        if (c.seatsResumed == 0) {
          win.prompter.clear();
          w.show();
          win.rebuildButtons();
          Action(w, "confirmAction")->trigger();
          EXPECT_EQ(win.prompter.messages(), QStringList{kSeatsUnsetForBallot});
          EXPECT_EQ(Stored(w.session().election().db()), stored);
          // 设置 takes the count in the resumed run; then the ballot goes in.
          win.prompter.dialogs.push_back([](QDialog& d) {
            auto& settings = dynamic_cast<SettingsDialog&>(d);
            EXPECT_TRUE(settings.seatsBox->isEnabled());
            settings.seatsBox->setValue(2);
            return int(QDialog::Accepted);
          });
          Action(w, "settingsAction")->trigger();
          EXPECT_EQ(w.session().runState().seats, 2);
          win.prompter.answers.push_back(Answer::Yes);  // a ballot without a yes mark
          Action(w, "confirmAction")->trigger();
          EXPECT_EQ(w.session().election().ballotCount(), 6);
        }
      }
    }
  }
}

// A damaged settings file with no ballots stored: the start says so, and
// asks nothing.
TEST(BadInput, DamagedSettingsFileWithoutBallotsIsOnlyReported) {
  CountingWindow win;
  win.pf.addCandidates({QStringLiteral("甲")});
  win.writeIni(QByteArray("\0\1\2\3[SYSTEM]", 12));
  OperatorConsole& w = win.startHidden();
  ASSERT_EQ(win.prompter.errors().size(), 1);
  EXPECT_TRUE(win.prompter.questions().isEmpty());
  EXPECT_FALSE(w.session().runOpen());
  EXPECT_TRUE(Action(w, "startRunAction")->isVisible());
}

// --- 3. settings out of range ----------------------------------------------

// A seat count that cannot be is said at the start with what is used
// instead; below 1 or of letters it is unset, and the start asks for it.
TEST(BadInput, ImpossibleSeatCountIsSaidAndNotTaken) {
  const struct {
    const char* stored;  // null: no key
    int seats;
    const char* said;  // null: nothing said
  } cases[] = {
      {"-5", 0, "应选人数（BDY=-5）不是有效的人数，按未设置处理"},
      {"abc", 0, "应选人数（BDY=abc）不是有效的人数，按未设置处理"},
      {"99999", 999, "应选人数（BDY=99999）超出 1～999 的范围，按 999 人计。"},
      {"0", 0, nullptr},
      {"3", 3, nullptr},
      {nullptr, 5, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "<none>");
    CountingWindow win;
    win.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
    QByteArray ini = "[SYSTEM]\r\nzcjs=1\r\nHeight_btns=40\r\n";
    if (c.stored) ini += QByteArray("BDY=") + c.stored + "\r\n";
    win.writeIni(ini);
    OperatorConsole& w = win.startHidden();
    EXPECT_EQ(w.session().runState().seats, c.seats);
    if (c.said) {
      ASSERT_EQ(win.prompter.messages().size(), 1) << win.prompter.all().join(u'|').toStdString();
      EXPECT_TRUE(win.prompter.messages().front().contains(QString::fromUtf8(c.said)))
          << win.prompter.messages().front().toStdString();
    } else {
      EXPECT_TRUE(win.prompter.messages().isEmpty()) << win.prompter.all().join(u'|').toStdString();
    }
    win.prompter.clear();
    Action(w, "startRunAction")->trigger();
    Timer(w, "buttonRebuildTimer")->stop();
    EXPECT_EQ(w.session().runOpen(), c.seats > 0);
    if (c.seats == 0) {
      EXPECT_EQ(win.prompter.messages(), QStringList{QStringLiteral("请先设置有效票标准！")});
    }
    EXPECT_EQ(ReadAll(win.pf.iniPath()).contains("zcjs=0"), c.seats > 0);
  }
}

// Other ranged settings out of range are named with the value used.
TEST(BadInput, OutOfRangeButtonSettingsAreNamed) {
  CountingWindow win;
  win.writeIni("[SYSTEM]\r\nHeight_btns=5000\r\nTransparentMode=x\r\ndirection=-1\r\n");
  win.startHidden();
  ASSERT_EQ(win.prompter.messages().size(), 1);
  const QString m = win.prompter.messages().front();
  for (const char* part : {"按钮高度（Height_btns=5000）超出 16～120 的范围，使用 120。",
                           "透明模式（TransparentMode=x）不是整数，使用 0。",
                           "背景渐变色方向（direction=-1）超出 0～9 的范围，使用 0。"}) {
    EXPECT_TRUE(m.contains(QString::fromUtf8(part))) << m.toStdString();
  }
}

// --- 4. names, wherever they enter -----------------------------------------

class NameEntry : public ::testing::Test {
 protected:
  CountingWindow win;

  void withEditor(const std::function<void(CandidateEditor&)>& f) {
    win.prompter.dialogs.push_back([f](QDialog& d) {
      f(static_cast<CandidateEditor&>(d));
      return int(QDialog::Rejected);
    });
    Action(*win, "editCandidatesAction")->trigger();
  }
  void importFile(const QByteArray& bytes) {
    const QString path = win.pf.path() + QStringLiteral("名单.txt");
    WriteAll(path, bytes);
    win.prompter.files = {path};
    withEditor([](CandidateEditor& e) { QTest::mouseClick(e.importButton, Qt::LeftButton); });
  }
  // Types a name into a new row of the grid and leaves the editor.
  void typeIntoGrid(const QString& name) {
    withEditor([&](CandidateEditor& e) {
      QTest::mouseClick(e.insertButton, Qt::LeftButton);
      e.candidateModel->setData(
          e.candidateModel->index(e.candidateModel->rowCount() - 1, CandidateTableModel::IdColumn),
          9);
      e.candidateModel->setData(e.candidateModel->index(e.candidateModel->rowCount() - 1,
                                                        CandidateTableModel::NameColumn),
                                name);
      QTest::mouseClick(e.postButton, Qt::LeftButton);
      // What the grid refused is dropped, so that the editor can close.
      e.candidateModel->cancel();
    });
  }
};

// One set of rules: a name with a tab, a quote, ; / ( ) , ? \ , one of
// spaces or beginning with a digit is refused by the grid, by 添加候选人
// and by the import, each saying why; nothing of it is stored.
TEST_F(NameEntry, OneSetOfRulesEverywhereANameEnters) {
  const struct {
    QString name;
    const char* reason;
  } cases[] = {
      {QStringLiteral("张\t三"), "姓名中不能有制表符"},
      {QStringLiteral("张\"三"), "姓名中不能有“\"”"},
      {QStringLiteral("张'三"), "姓名中不能有“'”"},
      {QStringLiteral("张;三"), "姓名中不能有“;”"},
      {QStringLiteral("张/三"), "姓名中不能有“/”"},
      {QStringLiteral("张三(女)"), "姓名中不能有“(”"},
      {QStringLiteral("3号"), "姓名不能以数字开头"},
      {QStringLiteral("ID"), "与明细表固有的列同名"},
  };
  win.pf.addCandidates({QStringLiteral("甲")});
  win.startHidden();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString stored = Stored(win->session().election().db());
    win.prompter.clear();
    typeIntoGrid(c.name);
    ASSERT_EQ(win.prompter.errors().size(), 1) << win.prompter.all().join(u'|').toStdString();
    EXPECT_TRUE(win.prompter.errors().front().contains(QString::fromUtf8(c.reason)))
        << win.prompter.errors().front().toStdString();
    EXPECT_EQ(Stored(win->session().election().db()), stored);
  }

  // The import takes the good lines and names each line it left out.
  ClearCandidates(win->session().election());
  win->session().reload();
  QByteArray file = "甲\r\n\r\n   \r\n";
  for (const auto& c : cases) file += c.name.toUtf8() + "\r\n";
  file += "乙\r\n 甲 \r\n";
  win.prompter.clear();
  importFile(file);
  EXPECT_EQ(Stored(win->session().election().db()),
            QStringLiteral("abc:1|甲|0|0|0|0\nabc:2|乙|0|0|0|0"));
  ASSERT_EQ(win.prompter.messages().size(), 1) << win.prompter.all().join(u'|').toStdString();
  const QString m = win.prompter.messages().front();
  EXPECT_TRUE(
      m.startsWith(QStringLiteral("已导入 2 名候选人。\n第2、3行是空行，已跳过。\n"
                                  "以下各行没有导入：\n")))
      << m.toStdString();
  for (int i = 0; i < int(std::size(cases)); ++i) {
    EXPECT_TRUE(m.contains(QStringLiteral("第%1行“%2”：%3")
                               .arg(i + 4)
                               .arg(TrimName(cases[i].name), QString::fromUtf8(cases[i].reason))))
        << i;
  }
  EXPECT_TRUE(m.contains(QStringLiteral("第%1行“甲”：与第1行重名").arg(int(std::size(cases)) + 5)));

  // 添加候选人 during a run.
  ASSERT_TRUE(win->session().election().createDetailTable());
  win->session().reload();
  win.writeIni("[SYSTEM]\r\nzcjs=0\r\n");
  win.w.reset();
  win.prompter.clear();
  win.startHidden();
  ASSERT_TRUE(win->session().runOpen());
  Timer(*win, "buttonRebuildTimer")->stop();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const QString stored = Stored(win->session().election().db());
    const QStringList columns = win->session().election().db().columns(QStringLiteral("detail"));
    win.prompter.clear();
    win.prompter.inputs = {c.name};
    Action(*win, "addCandidateAction")->trigger();
    ASSERT_EQ(win.prompter.messages().size(), 1) << win.prompter.all().join(u'|').toStdString();
    if (QString::fromUtf8(c.reason) == QStringLiteral("姓名不能以数字开头")) {
      EXPECT_EQ(win.prompter.messages().front(), QStringLiteral("候(另)选人不能以数字开头！"));
    } else if (c.name != QStringLiteral("ID")) {
      EXPECT_TRUE(win.prompter.messages().front().contains(QString::fromUtf8(c.reason)))
          << win.prompter.messages().front().toStdString();
    }
    EXPECT_EQ(Stored(win->session().election().db()), stored);
    EXPECT_EQ(win->session().election().db().columns(QStringLiteral("detail")), columns);
  }
}

// A name of spaces (of any width) that an older list holds is caught by
// the start, which changes nothing.
TEST_F(NameEntry, StartRefusesANameOfSpaces) {
  win.pf.addCandidates({QStringLiteral("甲"), QStringLiteral(" \u3000 ")});
  win.startHidden();
  Action(*win, "startRunAction")->trigger();
  ASSERT_EQ(win.prompter.messages().size(), 1);
  EXPECT_TRUE(win.prompter.messages().front().contains(QStringLiteral("2号：姓名为空")))
      << win.prompter.messages().front().toStdString();
  EXPECT_FALSE(win->session().runOpen());
  EXPECT_FALSE(win->session().election().tableExists(QStringLiteral("detail")));
}

// --- 5. the engine's limit on columns -------------------------------------

// One more name than the ballot table can hold: the import refuses the file
// whole and the start refuses the list, each saying "候选人最多 N 名".
TEST_F(NameEntry, OneNameTooManyIsRefusedAtImportAndAtStart) {
  win.startHidden();
  const int max = MaxCandidates(win->session().election().db());
  EXPECT_EQ(max, 1998);
  QByteArray file;
  for (int i = 1; i <= max + 1; ++i) file += "代表" + QByteArray::number(i) + "\n";
  importFile(file);
  EXPECT_EQ(win.prompter.messages(),
            QStringList{QStringLiteral("候选人最多 1998 名，文件中有 1999 个姓名，"
                                       "没有导入。请分开选举或删减名单。")});
  EXPECT_EQ(Stored(win->session().election().db()), QString());

  QStringList names;
  for (int i = 1; i <= max + 1; ++i) names << QStringLiteral("代表%1").arg(i);
  win.pf.addCandidates(names);
  win->session().reload();
  win.prompter.clear();
  Action(*win, "startRunAction")->trigger();
  EXPECT_EQ(win.prompter.messages(),
            QStringList{QStringLiteral("候选人最多 1998 名，现有 1999 名，"
                                       "无法生成明细表。请在编辑界面删减名单。")});
  EXPECT_FALSE(win->session().runOpen());
  EXPECT_FALSE(win->session().election().tableExists(QStringLiteral("detail")));
}

// At the limit everything works: the start, a ballot, the recount, the
// exports of the details and their statistics.
TEST_F(NameEntry, AFullListCountsAndExports) {
  win.startHidden();
  const int max = MaxCandidates(win->session().election().db());
  QStringList names;
  for (int i = 1; i <= max; ++i) names << QStringLiteral("代表%1").arg(i);
  win.pf.addCandidates(names);
  win->session().reload();
  Action(*win, "startRunAction")->trigger();
  Timer(*win, "buttonRebuildTimer")->stop();
  ASSERT_TRUE(win->session().runOpen()) << win.prompter.all().join(u'|').toStdString();
  std::vector<int> marks(size_t(max), MarkBlank);
  marks[0] = MarkYes;
  marks[size_t(max) - 1] = MarkNo;
  win->session().election().storeBallots(BallotType::Valid, marks, 2);
  win->session().election().recountCandidates();
  EXPECT_EQ(
      win->session().election().db().scalarInt(QStringLiteral("select zc from abc where id=1")), 2);
  QTemporaryDir out;
  win.prompter.clear();
  win.prompter.files = {out.filePath(QStringLiteral("明细.xlsx")),
                        out.filePath(QStringLiteral("统计.xlsx"))};
  Action(*win, "exportBallotDetailsAction")->trigger();
  Action(*win, "exportDetailStatisticsAction")->trigger();
  ASSERT_EQ(win.prompter.messages().size(), 2) << win.prompter.all().join(u'|').toStdString();
  for (const QString& m : win.prompter.messages()) {
    EXPECT_TRUE(m.startsWith(QStringLiteral("数据已成功导出!"))) << m.toStdString();
  }
}

// --- 6. encodings of the imported file -------------------------------------

// UTF-8 and UTF-16 with a byte-order mark are read as what they are; a file
// without names says so and stores nothing.
TEST_F(NameEntry, ImportReadsEveryEncodingAndSaysWhenThereAreNoNames) {
  const QString text = QStringLiteral("张三\r\n李四\r\n");
  auto encoded = [&](QStringConverter::Encoding e) {
    QStringEncoder enc(e, QStringConverter::Flag::WriteBom);
    return QByteArray(enc.encode(text));
  };
  const QByteArray none = "文件“名单.txt”中没有候选人姓名，没有导入。";
  const struct {
    const char* name;
    QByteArray bytes;
    QByteArray said;  // empty: nothing said
  } cases[] = {
      {"utf-8 with mark", encoded(QStringConverter::Utf8), {}},
      {"utf-16le with mark", encoded(QStringConverter::Utf16LE), {}},
      {"utf-16be with mark", encoded(QStringConverter::Utf16BE), {}},
      {"utf-8", text.toUtf8(), {}},
      {"gb18030", "\xD5\xC5\xC8\xFD\r\n\xC0\xEE\xCB\xC4", {}},
      {"empty", "", none},
      {"utf-8 mark alone", "\xEF\xBB\xBF", none},
      {"blank lines", "\r\n \r\n\t\r\n", none + "\n第1、2、3行是空行，已跳过。"},
  };
  win.startHidden();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearCandidates(win->session().election());
    win->session().reload();
    win.prompter.clear();
    importFile(c.bytes);
    EXPECT_EQ(win.prompter.messages(),
              c.said.isEmpty() ? QStringList{} : QStringList{QString::fromUtf8(c.said)});
    EXPECT_EQ(
        Stored(win->session().election().db()),
        c.said.isEmpty() ? QStringLiteral("abc:1|张三|0|0|0|0\nabc:2|李四|0|0|0|0") : QString());
  }
}

}  // namespace
}  // namespace qm
