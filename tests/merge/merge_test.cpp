/*
 * Drives merges of one station's ballot file into another through the main window's menu command
 * and checks what the user is told and what both files hold afterwards. MakeStation fills a
 * program folder on disk, OwnStation opens one in a window and feeds the scripted prompter, and
 * the tests compare rows, counters and raw bytes. The own folder has to be filled before create()
 * builds the window on it. The merged file is compared byte by byte, because a merge may read it
 * but not change it. The last test skips the window and calls the column check directly on damaged
 * files.
 */
#include "merge/merge.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <array>
#include <functional>
#include <map>

#include "support/counting_window.h"
#include "support/test_util.h"
#include "support/window_parts.h"
#include "tally/election.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace qm {
namespace {

using namespace qm::test;

using test::ProgramFolder;
using test::ReadAll;
using test::WriteAll;

// The order matters: marks[i] of a ballot belongs to the i-th name here, and a file with the same
// names in another order is refused.
const QStringList kNames = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};

// n identical ballots. Abstained batches leave marks empty.
struct Batch {
  BallotType type;
  std::vector<int> marks;
  int n;
};

// A station's database: its candidates, a ballot table made for them and
// the given ballots.
void MakeStation(ProgramFolder& f, const QStringList& names, const std::vector<Batch>& ballots,
                 bool withDetail = true) {
  // Without a ballot table the folder holds candidates only, and the ballots argument is ignored.
  f.addCandidates(names);
  if (!withDetail) return;
  Election e(f.open());
  // ASSERT needs a function returning void, which is why the folder is passed in and filled. A
  // failure leaves only this helper, not the calling test.
  ASSERT_TRUE(e.createDetailTable());
  for (const Batch& b : ballots) e.storeBallots(b.type, b.marks, b.n);
}

// Every ballot as one text, in number order.
QStringList BallotRows(Database& db, const QString& where = QString()) {
  QStringList cols = db.columns(QStringLiteral("detail"));
  // The number is left out because a merged ballot gets a new one; the order of the rows still
  // shows the sequence.
  cols.removeFirst();
  QStringList quoted;
  for (const QString& c : cols) quoted << QuoteIdent(c);
  QSqlQuery q = db.query(QStringLiteral("select ") + quoted.join(QLatin1Char(',')) +
                         QStringLiteral(" from detail ") + where + QStringLiteral(" order by id"));
  QStringList out;
  while (q.next()) {
    QStringList row;
    // A null field is written as "-", so it can't pass for an empty text.
    for (int i = 0; i < cols.size(); ++i)
      row << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
    out << row.join(QLatin1Char('|'));
  }
  return out;
}

// Hidden files are listed too, so a leftover file beside the database shows up when two listings
// are compared.
QStringList Listing(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

// The own station, driven through its main window (built, not started up)
// and the menu command.
struct OwnStation : CountingWindow {
  void merge(const QString& file, std::deque<Prompter::Answer> answers = {}) {
    // Clearing first means the messages checked afterwards come from this merge alone. The file
    // answers the open dialog and the answers serve any questions; they must be set before the
    // command is triggered.
    prompter.clear();
    prompter.files = {file};
    prompter.answers = std::move(answers);
    Action(*w, "mergeStationAction")->trigger();
  }
  Election& election() { return w->session().election(); }
  // The rows of the file's ballot table.
  int ballots() {
    // Read from the table itself, so a test can hold it against the totals in counters(), which
    // are a separate record.
    return int(election().db().scalarInt(QStringLiteral("select count(*) from detail")));
  }
};

// 100 + 12 + 8 = 120 ballots, so the first merged ballot should get number 121.
const std::vector<Batch> kOwnBallots = {{BallotType::Valid, {MarkYes, MarkNo, MarkBlank}, 100},
                                        {BallotType::Invalid, {MarkYes, MarkYes, MarkYes}, 12},
                                        {BallotType::Abstained, {}, 8}};
// 30 + 4 + 3 = 37 ballots. The valid ones are marked differently from the own ones, so each
// candidate's counts show which station they came from.
const std::vector<Batch> kOtherBallots = {{BallotType::Valid, {MarkNo, MarkYes, MarkYes}, 30},
                                          {BallotType::Invalid, {MarkYes, MarkYes, MarkNo}, 4},
                                          {BallotType::Abstained, {}, 3}};

TEST(StationMerge, AppendsEveryBallotAboveOwnAndRecountsByName) {
  OwnStation own;
  MakeStation(own.pf, kNames, kOwnBallots);
  {
    // Here the candidates are numbered the other way round: counts must
    // follow the names, not the numbers.
    Database db = own.pf.open();
    // With numbers 1 to 3, the first and last candidates trade numbers and the middle one keeps 2.
    db.exec(QStringLiteral("update abc set id = 4 - id"));
  }
  ProgramFolder other;
  MakeStation(other, kNames, kOtherBallots);
  QStringList otherRows;
  {
    // The inner scope closes the connection before the file's bytes are read for the later
    // comparison.
    Database db = other.open();
    otherRows = BallotRows(db);
  }
  const QByteArray otherBytes = ReadAll(other.dbPath());
  const QStringList otherFiles = Listing(other.path());

  own.create();
  own.merge(other.dbPath());

  ASSERT_EQ(own.prompter.messages(), QStringList{QStringLiteral("已成功导入选票37张!")});
  EXPECT_TRUE(own.prompter.errors().isEmpty());
  // The open dialog is the first thing shown, before the result message.
  const auto& dialog = own.prompter.shown.front().file;
  EXPECT_EQ(dialog.defaultExt, QStringLiteral("mdb"));
  EXPECT_EQ(dialog.filter, QStringLiteral("access数据库文件|*.mdb"));

  // Valid 100 + 30, invalid 12 + 4, abstained 8 + 3, total 120 + 37.
  EXPECT_EQ(own.election().counters(), (BallotCounters{130, 16, 11, 157}));
  Database& db = own.election().db();
  // The new ballots follow the own ones without a gap, and apart from their numbers they equal the
  // other station's rows in the same order.
  EXPECT_EQ(db.scalarInt(QStringLiteral("select min(id) from detail where id > 120")), 121);
  EXPECT_EQ(BallotRows(db, QStringLiteral("where id > 120")), otherRows);

  std::map<QString, std::array<int, 3>> counts;
  // Yes, no and blank, from valid ballots only. If the 12 invalid ones counted, the first
  // candidate would have 112 yes; if the 8 abstained ones counted as blank, the third would have
  // more than 100 blanks.
  for (const Candidate& c : own.election().candidates()) counts[c.name] = {c.yes, c.no, c.blank};
  EXPECT_EQ(counts[QStringLiteral("张三")], (std::array<int, 3>{100, 30, 0}));
  EXPECT_EQ(counts[QStringLiteral("李四")], (std::array<int, 3>{30, 100, 0}));
  EXPECT_EQ(counts[QStringLiteral("王五")], (std::array<int, 3>{30, 0, 100}));
  // The chart shows the reloaded list.
  EXPECT_EQ(own.w->session().snapshot().candidates, own.election().candidates());

  // The other file was only read.
  EXPECT_EQ(ReadAll(other.dbPath()), otherBytes);
  // The same listing as before means no journal or other file was left in the other station's
  // folder.
  EXPECT_EQ(Listing(other.path()), otherFiles);
}

TEST(StationMerge, ReportsTheBallotsActuallyAppendedOrTheFailure) {
  // Both cases end with no ballots, but the texts must differ: a merge that worked and found
  // nothing reports 0, while missing tables are a failure.
  struct Case {
    const char* name;
    bool detailHere;
    bool detailThere;
    int ballotsThere;
    QString message;
  } cases[] = {
      {"compatible, no ballots", true, true, 0, QStringLiteral("已成功导入选票0张!")},
      {"no ballot table at either", false, false, 0, QStringLiteral("导入时发生错误！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnStation own;
    MakeStation(own.pf, kNames, {}, c.detailHere);
    ProgramFolder other;
    // A batch of 0 leaves an empty ballot table, and without a table the batch isn't stored at
    // all.
    MakeStation(other, kNames, {{BallotType::Abstained, {}, c.ballotsThere}}, c.detailThere);
    own.create();
    own.merge(other.dbPath());
    EXPECT_EQ(own.prompter.messages(), QStringList{c.message});
    EXPECT_TRUE(own.prompter.errors().isEmpty());
    EXPECT_EQ(own.election().counters().total, 0);
  }
}

// The own file under any name merges like a backup of it: nothing new.
const QString kNothingNew = QStringLiteral("没有新的选票");

TEST(StationMerge, RefusesFilesItCannotMergeAndMergesNothing) {
  enum Shown { Message, Error };
  struct Case {
    const char* name;
    // Builds the file to choose; gets the own folder and a scratch folder.
    std::function<QString(ProgramFolder& own, QTemporaryDir& scratch)> make;
    // Tells an ordinary message from an error box; the loop reads only the list of that kind.
    Shown shown;
    QString text;  // part of the text shown
  };
  // The names are captured by value because the returned function runs later, in the loop. The 5
  // ballots make a wrongly accepted file visible: the own total would become 125.
  auto station = [](const QStringList& names, bool withDetail = true) {
    return [names, withDetail](ProgramFolder&, QTemporaryDir& scratch) {
      ProgramFolder f;
      MakeStation(f, names, {{BallotType::Abstained, {}, 5}}, withDetail);
      // The folder f goes away when this function returns, so the file is copied to the scratch
      // folder, which lasts for the whole case.
      const QString path = scratch.filePath(QStringLiteral("other.mdb"));
      EXPECT_TRUE(QFile::copy(f.dbPath(), path));
      return path;
    };
  };
  auto bytes = [](QByteArray content) {
    return [content](ProgramFolder&, QTemporaryDir& scratch) {
      const QString path = scratch.filePath(QStringLiteral("other.mdb"));
      WriteAll(path, content);
      return path;
    };
  };
  QByteArray oldFormat(2048, '\0');
  // Puts the signature of a Jet database at offset 4. It replaces 15 bytes with 15, so the size
  // stays 2048.
  oldFormat.replace(4, 15, "Standard Jet DB");
  // The length 16 takes in the terminating zero, which is part of SQLite's signature. The file
  // therefore looks like a SQLite database at its start, but the rest of its header is nonsense.
  QByteArray damaged = QByteArray("SQLite format 3", 16) + QByteArray(4000, '\x5a');

  std::vector<Case> cases = {
      {"name with an extra space", station({kNames[0], kNames[1] + QLatin1Char(' '), kNames[2]}),
       Message, kMergeIncompatible},
      {"name with another character", station({kNames[0], QStringLiteral("李思"), kNames[2]}),
       Message,
       kMergeIncompatible + QStringLiteral("\r\n本站有而对方没有的候选人：李四\r\n"
                                           "对方有而本站没有的候选人：李思")},
      {"candidates in another order", station({kNames[1], kNames[0], kNames[2]}), Message,
       kMergeIncompatible + QStringLiteral("\r\n两边的候选人相同，但顺序不同。")},
      {"letter case differs", station({kNames[0], kNames[1], QStringLiteral("Wang")}), Message,
       kMergeIncompatible},
      {"one candidate more", station(kNames + QStringList{QStringLiteral("赵六")}), Message,
       kMergeIncompatible},
      {"no ballot table there", station(kNames, false), Message,
       kMergeIncompatible + QStringLiteral("\r\n") + kNotAnElectionFile},
      {"a text file", bytes("张三\r\n李四\r\n"), Error, QStringLiteral("不是本程序的数据库文件")},
      {"an empty file", bytes({}), Error, QStringLiteral("不是本程序的数据库文件")},
      {"an old-format database", bytes(oldFormat), Error, QStringLiteral("旧格式")},
      {"a damaged database", bytes(damaged), Error, QStringLiteral("other.mdb")},
      {"the own file", [](ProgramFolder& own, QTemporaryDir&) { return own.dbPath(); }, Message,
       kNothingNew},
      {"the own file by ..",
       [](ProgramFolder& own, QTemporaryDir&) -> QString {
         // The folder must exist, or the system can't resolve the path through "sub/..".
         QDir(own.path()).mkdir(QStringLiteral("sub"));
         return own.path() + QStringLiteral("sub/../qm.mdb");
       },
       Message, kNothingNew},
      {"the own file by a symbolic link",
       [](ProgramFolder& own, QTemporaryDir& scratch) {
         const QString link = scratch.filePath(QStringLiteral("link.mdb"));
         EXPECT_TRUE(QFile::link(own.dbPath(), link));
         return link;
       },
       Message, kNothingNew},
#ifdef Q_OS_UNIX
      {"the own file by a hard link",
       [](ProgramFolder& own, QTemporaryDir& scratch) {
         // A hard link is a second name for the same file, so resolving the path doesn't lead back
         // to the own name. It can be made only within one file system, hence the check of the
         // result.
         const QString link = scratch.filePath(QStringLiteral("hard.mdb"));
         EXPECT_EQ(::link(QFile::encodeName(own.dbPath()).constData(),
                          QFile::encodeName(link).constData()),
                   0);
         return link;
       },
       Message, kNothingNew},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnStation own;
    MakeStation(own.pf, kNames, kOwnBallots);
    QTemporaryDir scratch;
    const QString file = c.make(own.pf, scratch);
    // Read after make() has built the file and before the window opens, as the state the refusal
    // must preserve.
    const QByteArray before = ReadAll(file);
    own.create();
    // Counted before the merge, so the total of 120 expected below doesn't depend on a refused
    // merge recounting.
    own.election().countBallots();
    own.merge(file);
    const QStringList shown = c.shown == Message ? own.prompter.messages() : own.prompter.errors();
    ASSERT_EQ(shown.size(), 1) << own.prompter.all().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown.front().contains(c.text)) << shown.front().toStdString();
    EXPECT_EQ(own.prompter.all().size(), 2);  // the open dialog and that one box
    // For the cases that choose the own file, taking its ballots again would give 240.
    EXPECT_EQ(own.ballots(), 120);
    EXPECT_EQ(own.election().counters().total, 120);
    EXPECT_EQ(ReadAll(file), before);
  }
}

// Merging the same file twice normally adds nothing. Once the table starts over, the file's
// ballots are no longer in it, so all 37 must come in again without a question.
TEST(StationMerge, ForgetsEarlierMergesWhenTheBallotTableStartsOver) {
  struct Case {
    const char* name;
    std::function<void(Election&)> startOver;
  } cases[] = {
      {"new counting run", [](Election& e) { ASSERT_TRUE(e.createDetailTable()); }},
      {"counts cleared", [](Election& e) { e.clearCounts(); }},
      // The new run holds the very ballots of the other station, under
      // other numbers: they were counted here, not merged.
      {"new run with the same ballots",
       [](Election& e) {
         ASSERT_TRUE(e.createDetailTable());
         for (const Batch& b : kOtherBallots) e.storeBallots(b.type, b.marks, b.n);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnStation own;
    MakeStation(own.pf, kNames, kOwnBallots);
    ProgramFolder other;
    MakeStation(other, kNames, kOtherBallots);
    own.create();
    own.merge(other.dbPath());
    ASSERT_EQ(own.ballots(), 157);
    c.startOver(own.election());
    // Read rather than assumed, since the cases leave different numbers of ballots. In the third,
    // the 37 stored here and the 37 merged make 74.
    const int before = own.ballots();
    own.merge(other.dbPath());  // a question here fails the test
    EXPECT_EQ(own.prompter.messages(), QStringList{QStringLiteral("已成功导入选票37张!")});
    EXPECT_EQ(own.ballots(), before + 37);
  }
}

// A file copied while its station was writing carries a rollback journal;
// reading it as it stands would take half a transaction.
TEST(StationMerge, RefusesAFileLeftInTheMiddleOfAWrite) {
  ProgramFolder other;
  MakeStation(other, kNames, kOtherBallots);
  QTemporaryDir scratch;
  const QString copy = scratch.filePath(QStringLiteral("other.mdb"));
  {
    // A raw handle keeps a transaction open while the files are copied. With a cache of one page,
    // SQLite can write changed pages to the file before the commit, keeping their old content in
    // the journal.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(other.dbPath()).constData(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h,
                           "pragma cache_size=1; begin; update detail set \"票类型\"='废票';"
                           "insert into detail(\"票类型\") select \"票类型\" from detail;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFile::copy(other.dbPath(), copy));
    // The journal must keep the database's name plus "-journal", as SQLite finds it by that name.
    ASSERT_TRUE(QFile::copy(other.dbPath() + QStringLiteral("-journal"),
                            copy + QStringLiteral("-journal")));
    // The original goes back to its old state; only the copy stays half written.
    sqlite3_exec(h, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(h);
  }
  const QByteArray fileBytes = ReadAll(copy);
  // Opening the copy for writing could make SQLite roll it back and delete the journal, so both
  // files are compared afterwards.
  const QByteArray journalBytes = ReadAll(copy + QStringLiteral("-journal"));

  OwnStation own;
  MakeStation(own.pf, kNames, kOwnBallots);
  own.create();
  own.merge(copy);
  ASSERT_EQ(own.prompter.errors().size(), 1);
  EXPECT_TRUE(own.prompter.errors().front().contains(QStringLiteral("-journal")));
  EXPECT_EQ(own.ballots(), 120);
  EXPECT_EQ(ReadAll(copy), fileBytes);
  EXPECT_EQ(ReadAll(copy + QStringLiteral("-journal")), journalBytes);
}

// Any bytes at all: the column check answers and leaves the file as it was.
TEST(CompareDetailColumns, SurvivesArbitraryBytes) {
  ProgramFolder station;
  MakeStation(station, kNames, kOtherBallots);
  const QStringList expected = QStringList{QStringLiteral("id"), QStringLiteral("票类型")} + kNames;
  EXPECT_EQ(CompareDetailColumns(station.dbPath(), expected), DetailColumnsCheck::Same);
  // The first three columns are the number, the type and one candidate; the two missing candidates
  // make the file differ.
  EXPECT_EQ(CompareDetailColumns(station.dbPath(), expected.mid(0, 3)),
            DetailColumnsCheck::Different);
  QString problem;
  EXPECT_EQ(
      CompareDetailColumns(station.path() + QStringLiteral("missing.mdb"), expected, &problem),
      DetailColumnsCheck::Unreadable);
  EXPECT_FALSE(problem.isEmpty());

  const QByteArray good = ReadAll(station.dbPath());
  QTemporaryDir scratch;
  const QString path = scratch.filePath(QStringLiteral("fuzz.mdb"));
  // The fixed seed gives the same 300 files on every run, so the round number printed on failure
  // identifies the bytes.
  QRandomGenerator rng(20240607);
  for (int round = 0; round < 300; ++round) {
    QByteArray bytes = good;
    // Every tenth round also cuts the file to a random length, from 0 to one byte short of the
    // whole.
    if (round % 10 == 0) bytes.truncate(int(rng.bounded(quint32(good.size()))));
    // Overwrites 1 to 8 random bytes. The check for empty is needed because a file cut to length 0
    // has no byte to index.
    for (int k = 0, n = 1 + int(rng.bounded(8u)); k < n && !bytes.isEmpty(); ++k) {
      bytes[int(rng.bounded(quint32(bytes.size())))] = char(rng.bounded(256u));
    }
    WriteAll(path, bytes);
    // The answer is ignored: a changed byte may or may not touch what the check reads. What counts
    // is that it returns, keeps the bytes and leaves no journal.
    CompareDetailColumns(path, expected);
    ASSERT_EQ(ReadAll(path), bytes) << "round " << round;
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
  }
}

}  // namespace
}  // namespace qm
