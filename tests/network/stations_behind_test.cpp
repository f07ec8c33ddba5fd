// The organiser's question before ending the run names every station that
// may still hold ballots the server has not received, with the numbers.
#include <gtest/gtest.h>

#include "network/network_station.h"

namespace qm {
namespace {

// Builds the server's station list by hand and checks the text made from it, so neither a server
// nor a connection is needed. Each case puts some of the six stations into a NetworkStatus, and
// StationsBehindText must return an empty text when nothing is outstanding.
TEST(StationsBehind, NamesEachStationThatMayNotHaveSentEverything) {
  const ServerStation self{QStringLiteral("主席台"), 50, true, false, 50, QStringLiteral("10:00:00")};
  const ServerStation done{QStringLiteral("甲"), 40, true, false, 40, QStringLiteral("10:00:01")};
  const ServerStation behind{QStringLiteral("乙"), 30, true, false, 33, QStringLiteral("10:00:01")};
  // The server holds all 20 ballots this station told of, yet it is named, because an offline
  // station may have stored more since its last contact.
  const ServerStation away{QStringLiteral("丙"), 20, false, false, 20, QStringLiteral("09:58:12")};
  const ServerStation never{QStringLiteral("丁"), 0, false, false, -1, QString()};
  // With 0 ballots held and 7 told it would look 7 behind, but it is withdrawn and so left out.
  const ServerStation gone{QStringLiteral("戊"), 0, false, true, 7, QString()};
  const struct {
    const char* what;
    NetworkStatus status;
    QStringList named;      // stations the question names
    QStringList fragments;  // numbers it gives
  } cases[] = {
      {"every station sent everything", {true, QStringLiteral("主席台"), {self, done, gone}, 0, {}},
       {},
       {}},
      {"one told more than the server holds",
       {true, QStringLiteral("主席台"), {self, done, behind}, 0, {}},
       {QStringLiteral("乙")},
       {QStringLiteral("服务器收到 30 张"), QStringLiteral("该站记录 33 张"),
        QStringLiteral("还差 3 张")}},
      {"offline stations, one never connected",
       {true, QStringLiteral("主席台"), {self, away, never}, 0, {}},
       {QStringLiteral("丙"), QStringLiteral("丁")},
       {QStringLiteral("最后联系 09:58:12"), QStringLiteral("从未连接")}},
      {"this station has not sent everything",
       {true, QStringLiteral("主席台"), {self, done}, 4, {}},
       {QStringLiteral("本站（主席台）")},
       {QStringLiteral("4 张")}},
      {"this station is offline",
       {false, QStringLiteral("主席台"), {self, done}, 0, {}},
       {},
       {QStringLiteral("本站没有连接服务器")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = StationsBehindText(c.status);
    // Both lists must be empty. The case of this station being offline names no station but still
    // expects a sentence.
    if (c.named.isEmpty() && c.fragments.isEmpty()) {
      EXPECT_TRUE(text.isEmpty()) << text.toStdString();
      continue;
    }
    // The colon ties the match to the place where a station's own entry begins.
    for (const QString& n : c.named) EXPECT_TRUE(text.contains(n + QStringLiteral("："))) << text.toStdString();
    for (const QString& f : c.fragments) EXPECT_TRUE(text.contains(f)) << text.toStdString();
    // Stations up to date, and withdrawn ones, are not named.
    EXPECT_FALSE(text.contains(QStringLiteral("甲：")));
    EXPECT_FALSE(text.contains(QStringLiteral("戊")));
  }
}

}  // namespace
}  // namespace qm
