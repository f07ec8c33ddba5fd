// Several files of one election counted, undone, copied, moved and merged in
// every order: each file holds exactly the paper ballots stored by the files
// it has learned from, minus the withdrawn ones, and its counts are a
// recount of them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "db/fault_vfs.h"
#include "db/schema.h"
#include "db/statement.h"
#include "merge/ballot_union.h"
#include "merge/merge.h"
#include "session/counting_session.h"
#include "support/test_util.h"
#include "tally/ballot_identity.h"
#include "tally/ballot_rows.h"
#include "tally/election.h"

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace qm {
namespace {

const QStringList kNames = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};
constexpr int kSeats = 2;

BallotType TypeOf(const std::vector<int>& marks) {
  const int yes = CountYes(marks);
  return yes == 0 ? BallotType::Abstained : yes > kSeats ? BallotType::Invalid : BallotType::Valid;
}

// One station's program folder and its running program: the session the
// window drives.
struct Station {
  std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
  std::unique_ptr<Settings> settings;
  std::unique_ptr<CountingSession> session;

  QString path() const { return dir->filePath(QStringLiteral("qm.mdb")); }
  Election& election() { return session->election(); }

  // A new station starting its own run with the candidates.
  static std::unique_ptr<Station> Start() {
    static QTemporaryDir templateDir;
    static const QString empty = [] {
      const QString path = templateDir.filePath(QStringLiteral("qm.mdb"));
      EXPECT_TRUE(CreateEmptyElectionDatabase(path));
      Database db = Database::open(path);
      int id = 1;
      for (const QString& n : kNames)
        db.exec(QStringLiteral("insert into abc(id,xm,nxr) values(?,?,0)"), {id++, n});
      Election opened(std::move(db));  // as the program leaves a file it opened
      return path;
    }();
    auto s = std::make_unique<Station>();
    EXPECT_TRUE(QFile::copy(empty, s->path()));
    s->open();
    EXPECT_TRUE(s->election().createDetailTable());
    return s;
  }
  void open() {
    settings = std::make_unique<Settings>(dir->filePath(QStringLiteral("qm.ini")));
    session = std::make_unique<CountingSession>(Database::open(path()), *settings);
    // Thousands of sequences: what is tested is what the files hold, not
    // that the disk has it.
    election().db().exec(QStringLiteral("PRAGMA synchronous=OFF"));
    if (election().tableExists(QStringLiteral("detail"))) election().loadDetailColumns();
  }
  void close() {
    session.reset();
    settings.reset();
  }
  void store(const std::vector<int>& marks, int n = 1) {
    ASSERT_TRUE(election().storeBallots(TypeOf(marks), marks, n));
  }
  // The folder moved elsewhere (another machine, a USB stick and back).
  void move() {
    close();
    auto to = std::make_unique<QTemporaryDir>();
    EXPECT_TRUE(QFile::rename(path(), to->filePath(QStringLiteral("qm.mdb"))));
    dir = std::move(to);
    open();
  }
  // The file copied over another station's (its folder and qm.ini stay).
  void copyFrom(Station& from) {
    close();
    from.close();
    EXPECT_TRUE(QFile::remove(path()));
    EXPECT_TRUE(QFile::copy(from.path(), path()));
    from.open();
    open();
  }
  struct Asked {
    std::vector<Question> questions;
    SessionMessage result;
  };
  // 合并: answers every question with `answer`.
  Asked merge(const QString& file, bool answer) {
    Asked a;
    a.result = session->mergeStation(path(), file, [&](const Question& q) {
      a.questions.push_back(q);
      return answer;
    });
    return a;
  }
  std::vector<QString> uids() {
    std::vector<QString> out;
    for (const TravellingBallot& b : ReadTravellingBallots(election())) out.push_back(b.uid);
    return out;
  }
};

// --- the model: paper ballots, and what each file has learned -------------

struct Paper {
  std::vector<int> marks;
};

struct FileModel {
  std::set<int> learned;    // paper ballots stored by this file or the files it learned from
  std::set<int> withdrawn;  // undone here or there
  std::vector<int> own;     // stored by this file's line, in order
  std::set<int> holds() const {
    std::set<int> h;
    for (int p : learned)
      if (!withdrawn.count(p)) h.insert(p);
    return h;
  }
};

struct Op {
  enum Kind { Count, Batch, Undo, Copy, Move, Restart, Merge } kind;
  int file = 0;
  int other = 0;  // Copy: from; Merge: merged into `file`
  int n = 1;
  std::vector<int> marks;
  std::string text() const {
    const char* names = "ABCDE";
    std::ostringstream s;
    const char f = names[file], o = names[other];
    switch (kind) {
      case Count:
        s << "count " << f << " [" << marks[0] << marks[1] << marks[2] << "]";
        break;
      case Batch:
        s << "batch " << f << " " << n << "x[" << marks[0] << marks[1] << marks[2] << "]";
        break;
      case Undo:
        s << "undo " << f;
        break;
      case Copy:
        s << "copy " << o << " over " << f;
        break;
      case Move:
        s << "move " << f;
        break;
      case Restart:
        s << "restart " << f;
        break;
      case Merge:
        s << "merge " << o << " into " << f;
        break;
    }
    return s.str();
  }
};

std::vector<Op> RandomSequence(quint32 seed, int files, int length) {
  QRandomGenerator rng(seed);
  std::vector<Op> ops;
  for (int i = 0; i < length; ++i) {
    Op op{};
    const int r = int(rng.bounded(100));
    op.kind = r < 30   ? Op::Count
              : r < 38 ? Op::Batch
              : r < 53 ? Op::Undo
              : r < 58 ? Op::Copy
              : r < 63 ? Op::Move
              : r < 67 ? Op::Restart
                       : Op::Merge;
    op.file = int(rng.bounded(files));
    op.other = int(rng.bounded(files));
    if (op.kind == Op::Copy && op.other == op.file) op.other = (op.file + 1) % files;
    op.n = 2 + int(rng.bounded(3));
    for (int k = 0; k < 3; ++k) op.marks.push_back(int(rng.bounded(3)));
    ops.push_back(op);
  }
  return ops;
}

// Runs a sequence against real files and the model; the first disagreement,
// or an empty text.
std::string RunSequence(int files, const std::vector<Op>& ops) {
  std::vector<std::unique_ptr<Station>> st;
  std::vector<FileModel> model(size_t(files), FileModel{});
  std::vector<Paper> papers;
  std::map<QString, int> paperOf;  // uid -> paper ballot
  for (int i = 0; i < files; ++i) st.push_back(Station::Start());

  const auto check = [&](int f, size_t step) -> std::string {
    Election& e = st[size_t(f)]->election();
    std::set<int> held;
    for (const QString& uid : st[size_t(f)]->uids()) {
      const auto it = paperOf.find(uid);
      if (it == paperOf.end()) return "a ballot nobody stored: " + uid.toStdString();
      if (!held.insert(it->second).second) return "a ballot twice: " + uid.toStdString();
    }
    const std::set<int> expected = model[size_t(f)].holds();
    if (held != expected) {
      std::ostringstream s;
      s << "file "
        << "ABCDE"[f] << " after step " << step + 1 << " holds {";
      for (int p : held) s << p << ' ';
      s << "}, the paper ballots say {";
      for (int p : expected) s << p << ' ';
      s << "}";
      return s.str();
    }
    // Counts equal a recount of the paper ballots.
    BallotCounters c;
    std::vector<std::array<int, 3>> counts(kNames.size(), {0, 0, 0});
    for (int p : expected) {
      const std::vector<int>& m = papers[size_t(p)].marks;
      const BallotType t = TypeOf(m);
      ++c.total;
      if (t == BallotType::Invalid) {
        ++c.invalid;
        continue;
      }
      if (t == BallotType::Abstained) {
        ++c.abstained;
        continue;  // stored without marks
      }
      ++c.valid;
      for (size_t k = 0; k < m.size(); ++k)
        ++counts[k][m[k] == MarkYes ? 0 : m[k] == MarkNo ? 1 : 2];
    }
    if (!(e.countBallots() == c)) return "counters differ from a recount";
    const std::vector<Candidate> cand = e.candidates();
    for (size_t k = 0; k < cand.size(); ++k) {
      if (cand[k].yes != counts[k][0] || cand[k].no != counts[k][1] ||
          cand[k].blank != counts[k][2])
        return "candidate counts differ from a recount: " + cand[k].name.toStdString();
    }
    return {};
  };

  for (size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    Station& s = *st[size_t(op.file)];
    FileModel& m = model[size_t(op.file)];
    switch (op.kind) {
      case Op::Count:
      case Op::Batch: {
        const int n = op.kind == Op::Count ? 1 : op.n;
        s.store(op.marks, n);
        const std::vector<QString> uids = s.uids();
        if (uids.size() < size_t(n)) return "stored ballots missing";
        for (size_t k = uids.size() - size_t(n); k < uids.size(); ++k) {
          const int p = int(papers.size());
          papers.push_back({op.marks});
          if (!paperOf.emplace(uids[k], p).second) return "a new ballot with a known identity";
          m.learned.insert(p);
          m.own.push_back(p);
        }
        break;
      }
      case Op::Undo: {
        const std::set<int> holds = m.holds();
        int expected = -1;
        for (auto it = m.own.rbegin(); it != m.own.rend(); ++it) {
          if (holds.count(*it)) {
            expected = *it;
            break;
          }
        }
        const std::vector<QString> before = s.uids();
        s.session->undoLastBallot();
        const std::vector<QString> after = s.uids();
        std::set<QString> gone(before.begin(), before.end());
        for (const QString& u : after) gone.erase(u);
        const int taken = gone.empty() ? -1 : paperOf[*gone.begin()];
        if (gone.size() > 1 || taken != expected) {
          return "undo took paper ballot " + std::to_string(taken) + ", the last own one is " +
                 std::to_string(expected);
        }
        if (expected >= 0) m.withdrawn.insert(expected);
        break;
      }
      case Op::Copy:
        s.copyFrom(*st[size_t(op.other)]);
        m = model[size_t(op.other)];
        break;
      case Op::Move:
        s.move();
        break;
      case Op::Restart:
        s.close();
        s.open();
        break;
      case Op::Merge: {
        Station& from = *st[size_t(op.other)];
        const Station::Asked a = s.merge(from.path(), true);
        if (a.result.isError || a.result.text == kMergeFailed)
          return "the merge failed: " + a.result.text.toStdString();
        for (const Question& q : a.questions) {
          if (q.kind != Question::Kind::MergeUpdate)
            return "a question no file with identities needs: " + q.text.toStdString();
          if (q.defaultAccept) return "a removal defaults to yes";
        }
        const FileModel& o = model[size_t(op.other)];
        m.learned.insert(o.learned.begin(), o.learned.end());
        m.withdrawn.insert(o.withdrawn.begin(), o.withdrawn.end());
        break;
      }
    }
    if (std::string e = check(op.file, i); !e.empty()) return e;
  }
  return {};
}

std::string Describe(const std::vector<Op>& ops) {
  std::string out;
  for (const Op& op : ops) out += "  " + op.text() + "\n";
  return out;
}

// Drops steps one at a time while the sequence still fails.
std::vector<Op> Shrink(int files, std::vector<Op> ops) {
  for (size_t i = 0; i < ops.size();) {
    std::vector<Op> shorter = ops;
    shorter.erase(shorter.begin() + qsizetype(i));
    if (!RunSequence(files, shorter).empty()) {
      ops = std::move(shorter);
    } else {
      ++i;
    }
  }
  return ops;
}

TEST(Stations, EveryOrderOfCountingCopyingAndMergingKeepsEachPaperBallotOnce) {
  const int sequences = qEnvironmentVariableIntValue("QM_MODEL_SEQUENCES") > 0
                            ? qEnvironmentVariableIntValue("QM_MODEL_SEQUENCES")
                            : 1000;
  const quint32 base = quint32(qEnvironmentVariableIntValue("QM_MODEL_SEED"));
  for (int i = 0; i < sequences; ++i) {
    const quint32 seed = base + quint32(i);
    const int files = 3 + int(seed % 3);
    const std::vector<Op> ops = RandomSequence(seed, files, 14);
    const std::string failure = RunSequence(files, ops);
    if (!failure.empty()) {
      const std::vector<Op> shrunk = Shrink(files, ops);
      FAIL() << "seed " << seed << " (" << files << " files): " << RunSequence(files, shrunk)
             << "\nshortest failing sequence:\n"
             << Describe(shrunk) << "(QM_MODEL_SEED=" << seed << " replays it)";
    }
  }
}

// --- the cases of the hall, one row each -----------------------------------

std::vector<int> Marks(int k) {
  return {k % 3, (k / 3) % 3, (k / 9) % 3};
}

// A file as the first version (or another program) writes it: no identity.
// This program does not open it again (that would give it one).
void StripIdentity(Station& s) {
  s.close();
  Database db = Database::open(s.path());
  for (const char* t : {"ballot_identity", "ballot_withdrawal", "ballot_station", "station",
                        "ballot_source", "merge_record"}) {
    db.exec(QStringLiteral("drop table if exists ") + QString::fromLatin1(t));
  }
}

void CountBallots(Station& s, int first, int n) {
  for (int k = first; k < first + n; ++k) s.store(Marks(k));
}

TEST(Stations, CasesOfTheHall) {
  struct Row {
    const char* name;
    // Runs the case; returns the station whose ballots are checked, and the
    // questions of the last merge with the answer given.
    std::function<void(std::vector<std::unique_ptr<Station>>&, Station::Asked&)> run;
    int expectedTotal;
    std::vector<Question::Kind> asked;
  };
  const std::vector<Row> rows = {
      {"a moved station's undo reaches the main station",
       [](auto& st, Station::Asked& last) {
         Station& m = *st[0];
         Station& b = *st[1];
         CountBallots(b, 1, 5);
         m.merge(b.path(), true);
         b.move();  // qm.mdb and qm.ini to the replacement computer
         EXPECT_EQ(b.session->undoLastBallot().text,
                   UndoneText(5, BallotTypeText(TypeOf(Marks(5)))));
         b.store(Marks(6));  // entered again, correctly
         // Enter on the question keeps everything; 是 takes the undo over.
         const Station::Asked declined = m.merge(b.path(), false);
         EXPECT_EQ(m.election().countBallots().total, 5);
         EXPECT_EQ(declined.result.text, QString());
         last = m.merge(b.path(), true);
         EXPECT_TRUE(last.result.text.startsWith(MergeSucceededText(1)));
       },
       5,
       {Question::Kind::MergeUpdate}},
      {"an undone ballot does not come back after a move",
       [](auto& st, Station::Asked& last) {
         Station& a = *st[0];
         Station& b = *st[1];
         CountBallots(a, 1, 3);
         b.merge(a.path(), true);
         a.session->undoLastBallot();
         a.move();
         last = a.merge(b.path(), true);
         EXPECT_TRUE(last.result.text.contains(QStringLiteral("没有新的选票")))
             << last.result.text.toStdString();
         // And B learns the undo from A's file.
         b.merge(a.path(), true);
         EXPECT_EQ(b.election().countBallots().total, 2);
       },
       2,
       {}},
      {"a file without identity matching an earlier one is another station by default",
       [](auto& st, Station::Asked& last) {
         Station& m = *st[0];
         Station& f = *st[1];
         Station& c = *st[2];
         CountBallots(f, 1, 5);
         StripIdentity(f);
         m.merge(f.path(), true);
         // C counts other ballots, two of them equal to F's by number and marks.
         c.store(Marks(1));
         c.store(Marks(2));
         c.store(Marks(10));
         c.store(Marks(11));
         c.store(Marks(12));
         StripIdentity(c);
         last = m.merge(c.path(), false);  // Enter: the default
         ASSERT_EQ(last.questions.size(), 1u);
         EXPECT_FALSE(last.questions[0].defaultAccept);
         EXPECT_TRUE(last.questions[0].text.contains(QStringLiteral("该文件编号为 1、2")))
             << last.questions[0].text.toStdString();
         // F's own file again, answered 是: nothing new.
         const Station::Asked again = m.merge(f.path(), true);
         EXPECT_TRUE(again.result.text.contains(QStringLiteral("没有新的选票")));
       },
       10,
       {Question::Kind::MergeSameStation}},
      {"ballots adopted from an early merge log are asked about, not taken by number",
       [](auto& st, Station::Asked& last) {
         Station& m = *st[0];
         Station& c = *st[1];
         CountBallots(m, 20, 2);
         CountBallots(c, 1, 6);
         c.session->undoLastBallot();  // C's numbers: 1..5 then 7
         c.store(Marks(7));
         // M took C's 6 ballots whole, as the first merge did, and logged it.
         m.close();
         {
           Database db = Database::open(m.path());
           db.exec(QStringLiteral("drop table ballot_identity"));
           db.exec(QStringLiteral("drop table ballot_station"));
           QStringList cols = QStringList{QStringLiteral("票类型")} + kNames;
           const QString list = ColumnList(cols);
           db.exec(QStringLiteral("attach ? as c"), {c.path()});
           db.exec(QStringLiteral("insert into detail(") + list + QStringLiteral(") select ") +
                   list + QStringLiteral(" from c.detail order by id"));
           db.exec(QStringLiteral("detach c"));
           Statement sel(db,
                         QStringLiteral("select ") + list +
                             QStringLiteral(" from detail where id between 3 and 8 order by id"));
           const QByteArray fp = HashRows(sel, cols, nullptr);
           db.exec(
               QStringLiteral("create table merge_log(fingerprint text, file text, ballots "
                              "integer, merged_at text, first_id integer)"));
           db.exec(QStringLiteral("insert into merge_log values(?,?,6,'2026-12-01 10:00:00',3)"),
                   {QString::fromLatin1(fp.toHex()), c.path()});
         }
         m.open();
         EXPECT_EQ(m.election().countBallots().total, 8);
         // Undo here takes M's own ballot, not one of C's.
         EXPECT_EQ(m.election().lastUndoableBallot()->number, 2);
         last = m.merge(c.path(), true);
         ASSERT_EQ(last.questions.size(), 1u);
         EXPECT_TRUE(last.questions[0].text.contains(QStringLiteral("来源不明")));
         // Adopted: C's file later adds only what is new.
         c.store(Marks(8));
         const Station::Asked later = m.merge(c.path(), true);
         EXPECT_TRUE(later.questions.empty());
         EXPECT_TRUE(later.result.text.startsWith(MergeSucceededText(1)));
       },
       9,
       {Question::Kind::MergeSameStation}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::unique_ptr<Station>> st;
    for (int i = 0; i < 3; ++i) st.push_back(Station::Start());
    Station::Asked last;
    row.run(st, last);
    EXPECT_EQ(st[0]->election().countBallots().total, row.expectedTotal);
    std::vector<Question::Kind> kinds;
    for (const Question& q : last.questions) kinds.push_back(q.kind);
    EXPECT_EQ(kinds, row.asked);
  }
}

// --- files of the previous version -------------------------------------------

// The previous version kept a station identity (run and station part), and
// for merged ballots their station and number there; ballots a file held
// when it was copied elsewhere were marked copied.
void MakePreviousVersion(Station& s, const QString& run, const QString& station) {
  s.close();
  {
    Database db = Database::open(s.path());
    db.exec(QStringLiteral("drop table ballot_identity"));
    db.exec(QStringLiteral("drop table ballot_withdrawal"));
    db.exec(QStringLiteral("drop table ballot_station"));
    db.exec(QStringLiteral("delete from station"));
    db.exec(QStringLiteral("insert into station(run_id,station_id,place) values(?,?,'x|/old')"),
            {run, station});
    db.exec(QStringLiteral(
        "create table if not exists ballot_source(id integer primary key, run text not null, "
        "station text not null, number integer not null, via text not null, copied integer not "
        "null default 0)"));
  }
}

TEST(Stations, FilesOfThePreviousVersionAgreeOnTheirBallots) {
  auto b = Station::Start();
  auto m = Station::Start();
  CountBallots(*b, 1, 4);
  CountBallots(*m, 10, 2);
  // B as the previous version left it; M merged B's 4 ballots then, and B
  // was later copied to another place, its ballots then marked copied.
  MakePreviousVersion(*b, QStringLiteral("RB"), QStringLiteral("SB2"));
  {
    Database db = Database::open(b->path());
    db.exec(
        QStringLiteral("insert into ballot_source select id,'RB','run:RB/SB1',id,'run:RB/SB1',1 "
                       "from detail"));
  }
  MakePreviousVersion(*m, QStringLiteral("RM"), QStringLiteral("SM"));
  {
    Database db = Database::open(m->path());
    QStringList cols = QStringList{QStringLiteral("票类型")} + kNames;
    db.exec(QStringLiteral("attach ? as b"), {b->path()});
    db.exec(QStringLiteral("insert into detail(") + ColumnList(cols) + QStringLiteral(") select ") +
            ColumnList(cols) + QStringLiteral(" from b.detail order by id"));
    db.exec(
        QStringLiteral("insert into ballot_source select id,'RM','run:RB/SB1',id-2,"
                       "'run:RB/SB1',0 from detail where id>2"));
    db.exec(QStringLiteral("detach b"));
  }
  b->open();
  m->open();
  // Converted on opening: B's ballots are still its own (undo may take
  // them), M's merged ones are not.
  EXPECT_EQ(b->election().lastUndoableBallot()->number, 4);
  EXPECT_EQ(m->election().lastUndoableBallot()->number, 2);
  ASSERT_EQ(MergedStations(m->election()).size(), 1u);
  EXPECT_EQ(MergedStations(m->election())[0].ballots, 4);
  // Both files name B's ballots alike: merging either way adds nothing twice.
  const Station::Asked into = m->merge(b->path(), true);
  EXPECT_TRUE(into.result.text.contains(QStringLiteral("没有新的选票")))
      << into.result.text.toStdString();
  b->session->undoLastBallot();
  b->store(Marks(5));
  const Station::Asked again = m->merge(b->path(), true);
  EXPECT_EQ(m->election().countBallots().total, 6);  // 2 own, B's 1-3 and 5
  ASSERT_EQ(again.questions.size(), 1u);
  b->merge(m->path(), true);
  EXPECT_EQ(b->election().countBallots().total, 6);
  // Opening again changes nothing.
  m->close();
  m->open();
  EXPECT_EQ(m->merge(b->path(), true).result.text.contains(QStringLiteral("没有新的选票")), true);
}

TEST(Stations, MergeRecordListsAndWithdrawsStations) {
  auto m = Station::Start();
  auto b = Station::Start();
  auto c = Station::Start();
  CountBallots(*m, 1, 1);
  CountBallots(*b, 1, 3);
  CountBallots(*c, 1, 2);
  m->merge(b->path(), true);
  m->merge(c->path(), true);
  const std::vector<MergedStation> stations = MergedStations(m->election());
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_EQ(stations[0].ballots, 3);
  EXPECT_EQ(stations[0].file, QDir::toNativeSeparators(b->path()));
  EXPECT_EQ(stations[1].ballots, 2);
  EXPECT_EQ(WithdrawStation(m->election(), stations[0]), 3);
  EXPECT_EQ(m->election().countBallots().total, 3);
  // Withdrawn from the record, not undone: the station's file brings them again.
  EXPECT_TRUE(m->merge(b->path(), true).result.text.startsWith(MergeSucceededText(3)));
}

// Refusals keep the old words and say what differs.
TEST(Stations, RefusalsSayWhatDiffers) {
  auto m = Station::Start();
  QTemporaryDir other;
  const QString foreign = other.filePath(QStringLiteral("foreign.mdb"));
  {
    Database db = Database::create(foreign);
    db.exec(QStringLiteral("create table detail(id integer primary key, name text)"));
  }
  EXPECT_EQ(m->merge(foreign, true).result.text,
            kMergeIncompatible + QStringLiteral("\r\n") + kNotAnElectionFile);
  auto s = Station::Start();
  s->close();
  {
    Database db = Database::open(s->path());
    db.exec(QStringLiteral("alter table detail rename column \"王五\" to \"孙八\""));
  }
  s->open();
  EXPECT_EQ(m->merge(s->path(), true).result.text,
            kMergeIncompatible + QStringLiteral("\r\n本站有而对方没有的候选人：王五") +
                QStringLiteral("\r\n对方有而本站没有的候选人：孙八"));
  EXPECT_EQ(m->election().countBallots().total, 0);
}

// The disk fails at every point of a merge that adds ballots and takes a
// withdrawal over: each failure leaves the ballots, their identities, the
// withdrawals and the counts exactly as they were, and the merge then
// succeeds in full.
TEST(Stations, AMergeThatFailsChangesNothing) {
  auto m = Station::Start();
  auto c = Station::Start();
  CountBallots(*m, 1, 4);
  CountBallots(*c, 1, 5);
  m->merge(c->path(), true);
  c->session->undoLastBallot();
  CountBallots(*c, 6, 3);
  m->close();
  const QStringList columns = QStringList{QStringLiteral("票类型")} + kNames;
  {
    Election faulty(Database::open(m->path(), Database::Mode::ReadWrite,
                                   QString::fromLatin1(RegisterFaultVfs())));
    faulty.loadDetailColumns();
    auto state = [&] {
      std::vector<QString> uids;
      for (const TravellingBallot& b : ReadTravellingBallots(faulty)) uids.push_back(b.uid);
      QStringList records;
      for (const MergedStation& r : MergedStations(faulty))
        records << r.station + r.file + r.mergedAt + QString::number(r.ballots);
      return std::make_tuple(uids, ReadWithdrawals(faulty).size(), faulty.candidates(), records);
    };
    const auto before = state();
    bool merged = false;
    int failures = 0;
    for (int after = 0; after < 500 && !merged; ++after) {
      SCOPED_TRACE(after);
      OtherStation other(c->path());
      const MergePlan plan = PlanMerge(faulty, other, columns);
      ASSERT_EQ(plan.added, 3);
      ASSERT_EQ(plan.removedNumbers.size(), 1);
      SetWriteFault(WriteFault::DiskFull, -1, after);
      try {
        ApplyMerge(faulty, plan);
        merged = true;
      } catch (const DbError&) {
        SetWriteFault(WriteFault::None);
        ++failures;
        ASSERT_EQ(state(), before);
      }
      SetWriteFault(WriteFault::None);
    }
    EXPECT_TRUE(merged);
    EXPECT_GT(failures, 3);
  }
  m->open();
  EXPECT_EQ(m->election().countBallots().total, 4 + 4 + 3);
  EXPECT_EQ(m->merge(c->path(), true).result.text.contains(QStringLiteral("没有新的选票")), true);
}

}  // namespace
}  // namespace qm
