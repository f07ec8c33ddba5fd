// Two program windows on one server, through the real 联网计票 dialog and the
// real menu: the organiser creates the election and adds a station; a wrong
// password leaves the station's computer as it was; a ballot confirmed at the
// station reaches the organiser's chart and row; the organiser's 本站 view
// and withdrawing the station.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "display/mark_button.h"
#include "display/station_row.h"
#include "network/pg_test_server.h"
#include "support/counting_window.h"
#include "support/test_util.h"
#include "support/window_parts.h"

namespace qm {
namespace {

using namespace qm::test;

using test::PgTestServer;

const QString kElection = QStringLiteral("hall");
const QString kStationPassword = QStringLiteral("station-secret-1");

struct Form {
  int role;  // 0: a station joins; 1: the organiser creates
  QString station;
  QString password;
};

// Fills the dialog's fields as an operator would and presses its button;
// the status line it then shows.
QString Connect(QDialog& d, const PgTestServer& server, const Form& f) {
  d.findChild<QComboBox*>(QStringLiteral("roleBox"))->setCurrentIndex(f.role);
  d.findChild<QLineEdit*>(QStringLiteral("hostEdit"))->setText(server.host());
  d.findChild<QSpinBox*>(QStringLiteral("portBox"))->setValue(server.port());
  d.findChild<QLineEdit*>(QStringLiteral("electionEdit"))->setText(kElection);
  d.findChild<QLineEdit*>(QStringLiteral("stationEdit"))->setText(f.station);
  QLineEdit* password = d.findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
  QTest::keyClicks(password, f.password);
  QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("connectButton")), Qt::LeftButton);
  EXPECT_TRUE(password->text().isEmpty());  // never kept in the field
  return d.findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
}

struct Window : CountingWindow {
  void start() { open(QSize(1024, 768)); }
  QString row() const {
    auto* r = qobject_cast<StationRow*>(Widget(*w, "stationRow"));
    return r && r->isVisible() ? r->shownText() : QString();
  }
  QAction* action(const char* name) const {
    return w->findChild<QAction*>(QString::fromLatin1(name));
  }
  // The total the info row shows (the whole election, or the station's own).
  int shownTotal() const {
    return Label(*w, "totalCountLabel")->text().section(QStringLiteral("："), 1).toInt();
  }
};

TEST(NetworkWindow, OrganiserCreatesStationJoinsAndBallotsAndWithdrawalFollow) {
  PgTestServer server;
  QString error;
  ASSERT_TRUE(server.start(&error)) << error.toStdString();

  Window org;
  org.pf.addCandidates({QStringLiteral("张三"), QStringLiteral("李四")});
  org.start();
  QString status;
  org.prompter.dialogs.push_back([&](QDialog& d) {
    status = Connect(d, server, {1, QStringLiteral("主席台"), server.organiserPassword()});
    d.findChild<QLineEdit*>(QStringLiteral("newStationEdit"))->setText(QStringLiteral("甲"));
    QTest::keyClicks(d.findChild<QLineEdit*>(QStringLiteral("newStationPasswordEdit")),
                     kStationPassword);
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("addStationButton")),
                      Qt::LeftButton);
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
              QStringLiteral("已添加计票点“甲”。"));
    return int(QDialog::Rejected);
  });
  Action(*org.w, "networkAction")->trigger();
  EXPECT_FALSE(status.contains(QStringLiteral("无法"))) << status.toStdString();
  EXPECT_TRUE(org.w->session().runOpen());
  const QByteArray orgIni = test::ReadAll(org.pf.iniPath());
  EXPECT_FALSE(orgIni.contains(server.organiserPassword().toUtf8()));

  // A station with an empty list: a wrong password changes nothing here.
  Window st;
  st.start();
  const QByteArray iniBefore = test::ReadAll(st.pf.iniPath());
  st.prompter.dialogs.push_back([&](QDialog& d) {
    status = Connect(d, server, {0, QStringLiteral("甲"), QStringLiteral("wrong-password")});
    return int(QDialog::Rejected);
  });
  Action(*st.w, "networkAction")->trigger();
  EXPECT_EQ(status, kServerLoginFailed);
  EXPECT_EQ(test::ReadAll(st.pf.iniPath()), iniBefore);
  EXPECT_TRUE(st.w->session().snapshot().candidates.empty());
  EXPECT_FALSE(st.w->session().runOpen());
  EXPECT_TRUE(st.row().isEmpty());

  // The right one: the server's list and an open run.
  st.prompter.dialogs.push_back([&](QDialog& d) {
    status = Connect(d, server, {0, QStringLiteral("甲"), kStationPassword});
    return int(QDialog::Rejected);
  });
  Action(*st.w, "networkAction")->trigger();
  ASSERT_EQ(st.w->session().snapshot().candidates.size(), 2u) << status.toStdString();
  EXPECT_TRUE(st.w->session().runOpen());
  EXPECT_FALSE(test::ReadAll(st.pf.iniPath()).contains(kStationPassword.toUtf8()));

  // A ballot confirmed at the station by its keys reaches the organiser.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !MarkButtons(*st.w).empty(); }, 5000));
  QTest::keyClick(st.w.get(), Qt::Key_F9, Qt::ControlModifier);
  QTest::keyClick(ConfirmButton(*st.w), Qt::Key_1);
  QTest::keyClick(ConfirmButton(*st.w), Qt::Key_Plus, Qt::ShiftModifier);
  QTest::keyClick(ConfirmButton(*st.w), Qt::Key_F9);
  ASSERT_EQ(st.w->session().election().counters().total, 1)
      << st.prompter.all().join('|').toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return org.shownTotal() == 1; }, 10000));
  EXPECT_EQ(org.w->session().snapshot().candidates[0].yes, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return org.row().contains(QStringLiteral("甲 1")); }, 10000))
      << org.row().toStdString();
  EXPECT_TRUE(org.row().startsWith(QStringLiteral("联网")));

  // 本站 at the organiser: its own ballots alone, remembered; 全部 again.
  QAction* ownOnly = org.action("networkOwnOnlyAction");
  ASSERT_TRUE(ownOnly && ownOnly->isVisible());
  ownOnly->trigger();
  EXPECT_EQ(org.shownTotal(), 0);
  EXPECT_EQ(org.w->session().election().counters().total,
            1);  // counting itself is the whole file's
  EXPECT_TRUE(org.row().contains(QStringLiteral("图表：本站")));
  const QByteArray remembered = test::ReadAll(org.pf.iniPath()).toLower();
  EXPECT_TRUE(remembered.contains("netownonly=true") || remembered.contains("netownonly=1"))
      << remembered.toStdString();
  ownOnly->trigger();
  EXPECT_EQ(org.shownTotal(), 1);

  // Only the organiser withdraws a station; after the question naming it
  // and its ballots, every chart follows.
  EXPECT_FALSE(st.action("networkWithdrawAction")->isVisible());
  QAction* withdraw = org.action("networkWithdrawAction");
  ASSERT_TRUE(withdraw->isVisible());
  org.prompter.inputs.push_back(QStringLiteral("甲"));
  org.prompter.answers.push_back(Prompter::Answer::Yes);
  withdraw->trigger();
  EXPECT_TRUE(org.prompter.errors().isEmpty()) << org.prompter.errors().join('|').toStdString();
  const QStringList asked = org.prompter.questions();
  ASSERT_FALSE(asked.isEmpty());
  EXPECT_TRUE(asked.last().contains(QStringLiteral("“甲”")) && asked.last().contains(QStringLiteral("1 张")))
      << asked.last().toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] { return org.shownTotal() == 0; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !org.row().contains(QStringLiteral("甲")); }, 10000))
      << org.row().toStdString();
  // 甲's own file still holds the ballot it counted: withdrawn from the
  // election, not from the station's record of its own count.
  QTest::qWait(2500);
  EXPECT_EQ(st.pf.open().scalarInt(QStringLiteral("select count(*) from detail")), 1);
}

}  // namespace
}  // namespace qm
