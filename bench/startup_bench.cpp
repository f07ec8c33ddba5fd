// Start-up at the size of a large election (300 candidates, 100,000 ballots):
// the time from nothing to the first painted window, against the bare count
// of the stored ballots (one pass over detail) measured in the same run, and
// the parts of the start-up one by one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "app/operator_console.h"
#include "db/schema.h"
#include "display/results_chart.h"
#include "session/counting_session.h"
#include "tally/election.h"

using namespace qm;

namespace {

constexpr int kCandidates = 300;
constexpr int kBallots = 100000;

// Built once: 1,000 varied ballots, doubled by copying until there are
// enough, as a real count's file would hold them.
struct Folder {
  QTemporaryDir dir;
  QString path() const { return dir.path() + QLatin1Char('/'); }
  Folder() {
    const QString db = path() + QString::fromLatin1(kDatabaseFileName);
    CreateEmptyElectionDatabase(db);
    Election e(Database::open(db));
    Database& d = e.db();
    d.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    {
      Transaction tx(d);
      for (int i = 0; i < kCandidates; ++i)
        d.exec(QStringLiteral("insert into abc(id,xm) values(?,?)"),
               {i + 1, QStringLiteral("候选人%1").arg(i + 1)});
      tx.commit();
    }
    e.createDetailTable();
    for (int b = 0; b < 1000; ++b) {
      std::vector<int> marks(kCandidates);
      for (int i = 0; i < kCandidates; ++i) marks[size_t(i)] = (b * 7 + i * 13) % 3;
      e.storeBallots(b % 10 == 0 ? BallotType::Invalid : BallotType::Valid, marks, 1);
    }
    QStringList cols;
    for (const QString& c : e.detailColumns()) cols << QuoteIdent(c);
    const QString list = cols.join(QLatin1Char(','));
    while (e.ballotCount() < kBallots) {
      d.exec(QStringLiteral("insert into detail(") + list + QStringLiteral(") select ") + list +
                 QStringLiteral(" from detail limit ?"),
             {kBallots - e.ballotCount()});
    }
    e.recountCandidates();
  }
};

Folder& TheFolder() {
  static Folder f;
  return f;
}

class NoDialogs : public QtPrompter {
 public:
  void message(const QString&) override {}
};

// Shows the window and returns once its chart has been painted.
void ShowAndPaint(OperatorConsole& w) {
  bool painted = false;
  QObject::connect(w.findChild<ResultsChart*>(QStringLiteral("resultsChart")), &ResultsChart::afterDraw, &w, [&] { painted = true; });
  w.resize(1920, 1080);
  w.show();
  while (!painted) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The baseline: counting the stored ballots on a fresh connection.
void BM_BareRecount(benchmark::State& st) {
  const QString db = TheFolder().path() + QString::fromLatin1(kDatabaseFileName);
  for (auto _ : st) {
    Election e(Database::open(db));
    benchmark::DoNotOptimize(e.countBallots().total);
  }
}
BENCHMARK(BM_BareRecount)->Unit(benchmark::kMillisecond)->Iterations(5);

// From nothing to the first painted window, as the program starts; the
// full count of the stored ballots then runs on a worker, and the time until
// it has ended (from the first paint, not timed) is a counter of its own.
void BM_FirstWindow(benchmark::State& st) {
  NoDialogs p;
  double construct = 0, startUp = 0, paint = 0, counted = 0;
  for (auto _ : st) {
    QElapsedTimer t;
    t.start();
    OperatorConsole w(TheFolder().path(), p);
    construct += double(t.nsecsElapsed()) / 1e6;
    t.restart();
    w.startUp();
    startUp += double(t.nsecsElapsed()) / 1e6;
    t.restart();
    ShowAndPaint(w);
    paint += double(t.nsecsElapsed()) / 1e6;
    st.PauseTiming();
    t.restart();
    while (w.session().countingStoredBallots())
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    counted += double(t.nsecsElapsed()) / 1e6;
    w.hide();
    QApplication::processEvents();
    st.ResumeTiming();
  }
  // Where the time goes, per start (ms).
  const double n = double(st.iterations());
  st.counters["construct_ms"] = construct / n;
  st.counters["startUp_ms"] = startUp / n;
  st.counters["showAndPaint_ms"] = paint / n;
  st.counters["countAfterPaint_ms"] = counted / n;
}
BENCHMARK(BM_FirstWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TheFolder();  // built before anything is timed
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
