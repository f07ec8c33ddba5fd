// The stations' row along the info row: every station in sight and readable
// on the smallest screen the program runs on, offline ones marked.
#include <gtest/gtest.h>

#include "display/station_row.h"

namespace qm {
namespace {

StationRowState FiveStations() {
  StationRowState s;
  s.online = true;
  s.stations = {{QStringLiteral("主席台"), 1204, true, true},
                {QStringLiteral("第一计票点"), 987, true, false},
                {QStringLiteral("第二计票点"), 1010, false, false},
                {QStringLiteral("第三计票点"), 45, true, false},
                {QStringLiteral("第四计票点"), 0, true, false}};
  s.unsent = 12;
  return s;
}

TEST(StationRow, FiveStationsFitReadablyAtEveryScreenSize) {
  const struct {
    int width, height;
  } screens[] = {{1024, 768}, {1280, 720}, {1920, 1080}};
  for (const auto& sc : screens) {
    StationRow row;
    row.resize(sc.width, StationRow::heightFor(sc.height));
    row.setState(FiveStations());
    SCOPED_TRACE(sc.width);
    EXPECT_TRUE(row.fitsWidth()) << row.shownText().toStdString();
    // Larger than the least type the row may take: it did not have to shrink
    // to its limit.
    EXPECT_GT(row.rowFont().pixelSize(), StationRow::kLeastPixelSize);
    for (const StationCount& c : FiveStations().stations)
      EXPECT_TRUE(row.shownText().contains(c.name)) << c.name.toStdString();
  }
}

TEST(StationRow, SaysWhatIsShownAndWhoIsOffline) {
  StationRowState s = FiveStations();
  const auto text = [](const StationRowState& st) {
    QStringList t;
    for (const StationRowPiece& p : StationRowPieces(st)) t << p.text;
    return t;
  };
  QStringList t = text(s);
  EXPECT_EQ(t.value(0), QStringLiteral("联网"));
  EXPECT_EQ(t.value(1), QStringLiteral("图表：全部"));
  EXPECT_TRUE(t.contains(QStringLiteral("第二计票点 1010（离线）")));
  EXPECT_TRUE(t.contains(QStringLiteral("★主席台 1204")));
  EXPECT_TRUE(t.contains(QStringLiteral("待发送 12")));
  s.online = false;
  s.ownOnly = true;
  s.unsent = 0;
  t = text(s);
  EXPECT_EQ(t.value(0), QStringLiteral("离线"));
  EXPECT_EQ(t.value(1), QStringLiteral("图表：本站"));
  EXPECT_FALSE(t.join(QString()).contains(QStringLiteral("待发送")));
}

}  // namespace
}  // namespace qm
