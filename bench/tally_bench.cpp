// Recount and ballot-confirmation costs at election sizes, each against a
// baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <random>

#include "app/operator_console.h"
#include "db/schema.h"
#include "session/counting_session.h"
#include "settings/election_facts.h"
#include "tally/election.h"

using namespace qm;

namespace {

// Fills a database file and keeps only its path; the connection used for filling is gone when the
// constructor returns, and each benchmark opens its own.
struct Fixture {
  QTemporaryDir dir;
  QString path;
  int candidates;
  Fixture(int c, int ballots) : candidates(c) {
    path = dir.path() + QStringLiteral("/qm.mdb");
    CreateEmptyElectionDatabase(path);
    Election e(Database::open(path));
    Database& db = e.db();
    // SQLite keeps this setting per connection, so it speeds up the filling without relaxing the
    // commits measured later. It must come before the transaction, since it cannot be changed
    // inside one.
    db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    {
      Transaction tx(db);
      for (int i = 0; i < c; ++i)
        db.exec(QStringLiteral("insert into abc(id,xm) values(?,?)"),
                {i + 1, QStringLiteral("候选人%1").arg(i + 1)});
      tx.commit();
    }
    e.createDetailTable();
    // The fixed seed gives the same ballots on every run, so timings stay comparable.
    std::mt19937 rng(1);
    Transaction tx(db);
    QSqlQuery q(db.handle());
    QStringList cols, qs;
    // The first column is the ballot type and the candidates follow in order, which is why
    // candidate i is bound at i + 1 below. Two candidates make three placeholders.
    for (const QString& col : e.detailColumns()) cols << QuoteIdent(col), qs << QStringLiteral("?");
    q.prepare(QStringLiteral("insert into detail(") + cols.join(QLatin1Char(',')) +
              QStringLiteral(") values(") + qs.join(QLatin1Char(',')) + QLatin1Char(')'));
    // Blank, yes and no, spelled exactly as NaiveRecount looks for them.
    const QString letters[3] = {QStringLiteral(" "), QStringLiteral("O"), QStringLiteral("X")};
    for (int b = 0; b < ballots; ++b) {
      // Ballots 0, 10, 20 and so on are invalid, 1,000 out of 10,000.
      q.bindValue(0, b % 10 == 0 ? kTypeInvalid : kTypeValid);
      for (int i = 0; i < c; ++i) q.bindValue(i + 1, letters[rng() % 3]);
      q.exec();
    }
    tx.commit();
  }
};

// The straightforward recount: three counting statements and three updates
// per candidate.
void NaiveRecount(Database& db) {
  // One transaction around all updates, so they share a single commit: 200 candidates mean 600
  // counts and 600 updates.
  Transaction tx(db);
  // All names are read before the first update, so the query is not still stepping through abc
  // while its rows change.
  QStringList names;
  QSqlQuery q = db.query(QStringLiteral("select xm from abc order by id"));
  while (q.next()) names << q.value(0).toString();
  for (const QString& n : names) {
    // A name serves here as a column name, which SQL cannot take as a bound parameter, so it is
    // quoted into the text; in the updates it is a value and is bound.
    const QString c = QuoteIdent(n);
    const qint64 yes = db.scalarInt(
        QStringLiteral("select count(id) as cnt from detail where 票类型='有效票' and ") + c +
        QStringLiteral("='O'"));
    db.exec(QStringLiteral("update abc set zc=? where xm=?"), {yes, n});
    const qint64 no = db.scalarInt(
        QStringLiteral("select count(id) as cnt from detail where 票类型='有效票' and ") + c +
        QStringLiteral("='X'"));
    db.exec(QStringLiteral("update abc set bzc=? where xm=?"), {no, n});
    // Blanks count on abstained ballots as well as valid ones, while yes and no count on valid
    // ones only. A blank on an invalid ballot counts nowhere.
    const qint64 blank = db.scalarInt(
        QStringLiteral(
            "select count(id) as cnt from detail where (票类型='有效票' or 票类型='弃权票') and ") +
        c + QStringLiteral("=' '"));
    db.exec(QStringLiteral("update abc set qq=? where xm=?"), {blank, n});
  }
  tx.commit();
}

void BM_RecountNaive(benchmark::State& st) {
  Fixture f(int(st.range(0)), int(st.range(1)));
  Database db = Database::open(f.path);
  for (auto _ : st) NaiveRecount(db);
}
void BM_RecountOnePass(benchmark::State& st) {
  Fixture f(int(st.range(0)), int(st.range(1)));
  Election e(Database::open(f.path));
  for (auto _ : st) e.recountCandidates();
}
// At 200 candidates and 10,000 ballots the 600 counts scan 6 million rows per iteration, so the
// iterations are fixed at three.
BENCHMARK(BM_RecountNaive)
    ->Args({100, 3000})
    ->Args({200, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RecountOnePass)->Args({100, 3000})->Args({200, 10000})->Unit(benchmark::kMillisecond);

// A bare durable one-row insert into the same table.
void BM_BareDurableInsert(benchmark::State& st) {
  Fixture f(200, 10000);
  Election e(Database::open(f.path));
  e.loadDetailColumns();
  QStringList cols;
  // The type comes first, then 200 marks: 201 values, which must match the number of columns in
  // cols.
  QVariantList values{kTypeValid};
  for (const QString& c : e.detailColumns()) cols << QuoteIdent(c);
  for (int i = 0; i < 200; ++i) values << QStringLiteral("O");
  QStringList qs;
  for (int i = 0; i < values.size(); ++i) qs << QStringLiteral("?");
  const QString sql = QStringLiteral("insert into detail(") + cols.join(QLatin1Char(',')) +
                      QStringLiteral(") values(") + qs.join(QLatin1Char(',')) + QLatin1Char(')');
  // No transaction surrounds the insert, so each one is committed by itself; that commit is the
  // cost being measured.
  for (auto _ : st) e.db().exec(sql, values);
}
BENCHMARK(BM_BareDurableInsert)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One confirmation: store, recount, counters, last ballot number.
void BM_ConfirmBallot(benchmark::State& st) {
  Fixture f(200, 10000);
  Election e(Database::open(f.path));
  std::vector<int> marks(200);
  std::mt19937 rng(3);
  // Counts the 10,000 stored ballots before the timing starts, so the loop measures confirmations
  // alone.
  e.countBallots();
  for (auto _ : st) {
    for (int& m : marks) m = int(rng() % 3);
    e.storeBallots(BallotType::Valid, marks, 1);
    benchmark::DoNotOptimize(e.countBallots());
    benchmark::DoNotOptimize(ValidLabelText(e.counters().valid) +
                             LastBallotLabelText(e.lastBallotNo()));
  }
}
BENCHMARK(BM_ConfirmBallot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same through the counting session, as F9 takes it: the confirmation's
// rules, the store, and the snapshot the window renders from.
void BM_ConfirmThroughSession(benchmark::State& st) {
  Fixture f(200, 10000);
  Settings settings(f.dir.path() + QStringLiteral("/qm.ini"));
  // Both settings are written before the session reads them, and the stored run is resumed before
  // the first draft is made.
  settings.write(keys::RunEnded, false);
  settings.write(keys::ShowElected, true);
  CountingSession session(Database::open(f.path), settings);
  session.readSettings();
  session.reload();
  session.resumeStoredRun();
  session.newDraft();
  std::mt19937 rng(3);
  for (auto _ : st) {
    for (int i = 0; i < 200; ++i) session.setMark(i, int(rng() % 3));
    const auto c = session.prepareConfirmation(1);
    QString error;
    // The test of c comes first, so an empty confirmation is never dereferenced and nothing is
    // stored for it.
    if (!c || !session.storeBallots(*c, {}, &error)) st.SkipWithError("not stored");
  }
  // Takes off the 10,000 ballots of the fixture, leaving those confirmed here: a total of 10,050
  // reports 50.
  st.counters["stored"] = session.snapshot().counters.total - 10000;
}
BENCHMARK(BM_ConfirmThroughSession)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A batch of 100,000 identical ballots, then undo one.
void BM_Batch100k(benchmark::State& st) {
  Fixture f(25, 100);
  Election e(Database::open(f.path));
  std::vector<int> marks(25, MarkNo);
  marks[0] = MarkYes;
  for (auto _ : st) e.storeBallots(BallotType::Valid, marks, 100000);
  // Runs once, after the loop, and is therefore not part of the reported time. By then two
  // iterations have added 200,000 ballots to the first 100.
  e.undoLastBallot();
}
BENCHMARK(BM_Batch100k)->Unit(benchmark::kMillisecond)->Iterations(2);

// Start-up of the main window with 200 candidates and 10,000 ballots.
class NoDialogs : public QtPrompter {
 public:
  // Does nothing, so no message box waits for a user and stalls the run.
  void message(const QString&) override {}
};
void BM_Startup(benchmark::State& st) {
  Fixture f(200, 10000);
  NoDialogs p;
  for (auto _ : st) {
    // The window is never shown, so painting is not included, but its destruction at the end of
    // each iteration is.
    OperatorConsole w(f.dir.path() + QLatin1Char('/'), p);
    w.startUp();
    benchmark::DoNotOptimize(w.session().election().counters().total);
  }
}
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Must be set before QApplication is constructed, which picks the platform plugin; it replaces a
  // value from the environment, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
