// Stores ballots in a loop and prints the number of every ballot whose
// store has returned, so that a test can kill it at any moment.
#include <QCoreApplication>
#include <cstdio>

#include "tally/election.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) return 2;
  qm::Election e(qm::Database::open(QString::fromLocal8Bit(argv[1])));
  e.loadDetailColumns();
  const int n = int(e.detailColumns().size()) - 1;
  for (int b = 0;; ++b) {
    std::vector<int> marks(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) marks[size_t(i)] = (b + i) % 3;
    e.storeBallots(qm::ClassifyBallot(qm::CountYes(marks), 5), marks, 1 + b % 2);
    std::printf("%s\n", qPrintable(e.lastBallotNo()));
    std::fflush(stdout);
  }
}
