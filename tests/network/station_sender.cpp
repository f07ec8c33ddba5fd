// A station that stores ballots and sends each at once, until it is killed
// (the tests kill it mid-send). Prints "stored <n>" after each commit.
// Arguments: file host port election station; the password comes in
// QM_TEST_PASSWORD. With "--send-only" after them it sends what the file
// holds and ends.
#include <QCoreApplication>
#include <cstdio>

#include "network/ballot_exchange.h"
#include "tally/election.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  if (a.size() < 6) return 2;
  const qm::ServerAddress address{a[2], a[3].toInt(), a[4], qm::StationLogin(a[4], a[5])};
  const bool sendOnly = a.size() > 6 && a[6] == QLatin1String("--send-only");
  try {
    qm::Election election(qm::Database::open(a[1]));
    qm::BallotExchange exchange(election);
    qm::ServerConnection server =
        qm::ServerConnection::open(address, qEnvironmentVariable("QM_TEST_PASSWORD"));
    qm::ClaimStation(server, a[5]);
    if (sendOnly) {
      exchange.send(server);
      return 0;
    }
    for (int n = 1;; ++n) {
      election.storeBallots(qm::BallotType::Valid, {1, n % 2 ? 2 : 1, 0}, n % 5 == 0 ? 3 : 1);
      std::printf("stored %d\n", election.ballotCount());
      std::fflush(stdout);
      exchange.send(server);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
