// Presenter mode on two screens: the projector view alone on the projector's
// screen, the operator's window with the buttons under a miniature of it; a
// projector unplugged mid-count and plugged in again. The test runs on Qt's
// offscreen platform with two screens (see two_screens.json); screens are
// taken away and given back through the platform's own configuration.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <qpa/qplatformnativeinterface.h>

#include "display/mark_button.h"
#include "display/projector_miniature.h"
#include "display/projector_view.h"
#include "support/counting_window.h"

namespace qm::test {
namespace {

const QByteArray kPresenterIni = "PresenterMode=1\r\nProjectorScreen=PROJECTOR\r\n";

QScreen* ScreenNamed(const QString& name) {
  for (QScreen* s : QGuiApplication::screens())
    if (s->name() == name) return s;
  return nullptr;
}

// The offscreen platform's screens, changed as a cable would change them.
class Screens {
 public:
  Screens() {
    auto* ni = qApp->platformNativeInterface();
    get_ = reinterpret_cast<QJsonObject (*)(QPlatformNativeInterface*)>(
        ni->nativeResourceForIntegration("configuration"));
    set_ = reinterpret_cast<void (*)(QJsonObject, QPlatformNativeInterface*)>(
        ni->nativeResourceForIntegration("setConfiguration"));
    if (get_) original_ = get_(ni);
  }
  ~Screens() { restore(); }
  bool usable() const { return get_ && set_ && QGuiApplication::screens().size() == 2; }
  void unplug(const QString& name) {
    QJsonObject c = original_;
    QJsonArray kept;
    for (const QJsonValue& v : original_.value(QStringLiteral("screens")).toArray())
      if (v.toObject().value(QStringLiteral("name")).toString() != name) kept.append(v);
    c[QStringLiteral("screens")] = kept;
    set_(c, qApp->platformNativeInterface());
    settle();
  }
  void restore() {
    if (!set_ || QGuiApplication::screens().size() == 2) return;
    set_(original_, qApp->platformNativeInterface());
    settle();
  }

 private:
  static void settle() {
    // The window follows on the next turn of the event loop.
    for (int i = 0; i < 5; ++i) QTest::qWait(10);
  }
  QJsonObject (*get_)(QPlatformNativeInterface*) = nullptr;
  void (*set_)(QJsonObject, QPlatformNativeInterface*) = nullptr;
  QJsonObject original_;
};

ProjectorView* Projector(OperatorConsole& w) {
  // The view belongs to the operator's window wherever it stands.
  return w.findChild<ProjectorView*>(QStringLiteral("projectorView"));
}

std::vector<MarkButton*> Buttons(QWidget* under) {
  std::vector<MarkButton*> out;
  for (int i = 0;; ++i) {
    auto* b = under->findChild<MarkButton*>(QStringLiteral("btn%1").arg(i));
    if (!b) return out;
    out.push_back(b);
  }
}

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!screens.usable()) GTEST_SKIP() << "the offscreen platform gives no two screens here";
  }
  Screens screens;
};

TEST_F(PresenterTest, ProjectorStandsAloneOnItsScreenAndTheOperatorKeepsTheControls) {
  CountingWindow cw(CountingWindow::Numbered(5), kPresenterIni);
  OperatorConsole& w = cw.open();
  cw.startRun();
  ProjectorView* projector = Projector(w);
  ASSERT_TRUE(projector);
  QWidget* projectorWindow = projector->window();
  ASSERT_NE(projectorWindow, &w);
  EXPECT_EQ(projectorWindow->geometry(), ScreenNamed(QStringLiteral("PROJECTOR"))->geometry());
  EXPECT_EQ(w.geometry(), ScreenNamed(QStringLiteral("LAPTOP"))->geometry());
  // The hall's screen: the chart, the info row, the strip; no control of the
  // operator's, no menu.
  EXPECT_TRUE(Buttons(projectorWindow).empty());
  EXPECT_FALSE(projectorWindow->findChild<MarkButton*>(QStringLiteral("confirmButton")));
  EXPECT_TRUE(projectorWindow->findChildren<QMenu*>().isEmpty());
  EXPECT_FALSE(projectorWindow->isActiveWindow());
  // The operator's screen: every button, 确定, a live miniature.
  const std::vector<MarkButton*> buttons = Buttons(&w);
  ASSERT_EQ(buttons.size(), 5u);
  auto* miniature = w.findChild<ProjectorMiniature*>(QStringLiteral("projectorMiniature"));
  ASSERT_TRUE(miniature);
  EXPECT_TRUE(miniature->isVisible());
  // Each button stands under its bar as the miniature shows it.
  for (size_t i = 0; i < buttons.size(); ++i) {
    const QPoint centre = buttons[i]->mapTo(&w, buttons[i]->rect().center());
    const double barCentre = miniature->pictureRect().left() +
                             (projector->barLeft(int(i)) + projector->barWidth() / 2.0) *
                                 miniature->scale();
    EXPECT_NEAR(centre.x(), barCentre, 3.0) << "button " << i;
  }

  // A mark set on the operator's screen shows on the projector's.
  QTest::mouseClick(buttons[1], Qt::LeftButton);
  EXPECT_EQ(w.session().draft(), (std::vector<int>{0, 1, 0, 0, 0}));
  auto* shown = projectorWindow->findChild<MarkButton*>(QStringLiteral("shownMark1"));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->glyph(), 1);
  QTRY_VERIFY(!miniature->picture().isNull());
  // With QM_SHOTS_DIR set, both screens are kept as pictures to look at.
  if (const QString dir = qEnvironmentVariable("QM_SHOTS_DIR"); !dir.isEmpty()) {
    miniature->refresh();
    w.grab().save(dir + QStringLiteral("/presenter_operator.png"));
    projectorWindow->grab().save(dir + QStringLiteral("/presenter_projector.png"));
  }

  // The keys go to the operator's window: F9 stores the ballot.
  QTest::keyClick(&w, Qt::Key_F9);
  EXPECT_EQ(cw.ballots(), 1);
  EXPECT_EQ(projector->chart()->barCount(), 5);
  cw.close();
}

TEST_F(PresenterTest, UnpluggedProjectorComesBackIntoTheWindowWithTheBallotBeingEntered) {
  CountingWindow cw(CountingWindow::Numbered(6), kPresenterIni);
  OperatorConsole& w = cw.open();
  cw.startRun();
  ProjectorView* projector = Projector(w);
  ASSERT_NE(projector->window(), &w);
  QTest::mouseClick(Buttons(&w)[2], Qt::LeftButton);
  QTest::mouseClick(Buttons(&w)[4], Qt::LeftButton);
  const std::vector<int> entered = w.session().draft();

  screens.unplug(QStringLiteral("PROJECTOR"));
  // The projector view is back in the operator's window, as with one screen:
  // the buttons under its bars, 确定 at the head of its info row, the marks
  // entered still on them.
  ASSERT_EQ(projector->window(), &w);
  EXPECT_EQ(projector->geometry(), w.rect());
  EXPECT_FALSE(w.findChild<ProjectorMiniature*>(QStringLiteral("projectorMiniature"))->isVisible());
  const std::vector<MarkButton*> buttons = Buttons(projector);
  ASSERT_EQ(buttons.size(), 6u);
  EXPECT_EQ(w.session().draft(), entered);
  for (size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_TRUE(buttons[i]->isVisible());
    EXPECT_EQ(buttons[i]->glyph(), entered[i]) << "button " << i;
    EXPECT_NEAR(buttons[i]->mapTo(projector, QPoint(0, 0)).x(), projector->barLeft(int(i)) - 2, 1);
  }
  auto* confirm = projector->findChild<MarkButton*>(QStringLiteral("confirmButton"));
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(confirm->isVisible());
  QTest::keyClick(&w, Qt::Key_F9);
  ASSERT_EQ(cw.ballots(), 1);

  // Plugged in again: the projector's screen takes the view back.
  screens.restore();
  ASSERT_NE(projector->window(), &w);
  EXPECT_EQ(projector->window()->geometry(), ScreenNamed(QStringLiteral("PROJECTOR"))->geometry());
  EXPECT_EQ(Buttons(&w).size(), 6u);
  EXPECT_TRUE(Buttons(projector->window()).empty());
  // The keys stay with the operator's window.
  EXPECT_EQ(QApplication::activeWindow(), &w);
  ASSERT_TRUE(Buttons(&w)[0]->isVisible());
  QTest::mouseClick(Buttons(&w)[0], Qt::LeftButton);
  EXPECT_EQ(w.session().draft(), (std::vector<int>{1, 0, 0, 0, 0, 0}));
  QTest::keyClick(&w, Qt::Key_F9);
  EXPECT_EQ(cw.ballots(), 2);
  EXPECT_EQ(w.session().snapshot().candidates[0].yes, 1);
  EXPECT_EQ(w.session().snapshot().candidates[2].yes, 1);
  cw.close();
}

TEST_F(PresenterTest, KeySwapsTheScreensAndTheChoiceIsRemembered) {
  CountingWindow cw(CountingWindow::Numbered(4), kPresenterIni);
  OperatorConsole& w = cw.open();
  ProjectorView* projector = Projector(w);
  ASSERT_NE(projector->window(), &w);
  QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(projector->window()->geometry(), ScreenNamed(QStringLiteral("LAPTOP"))->geometry());
  EXPECT_EQ(w.geometry(), ScreenNamed(QStringLiteral("PROJECTOR"))->geometry());
  EXPECT_TRUE(ReadAll(cw.pf.iniPath()).contains("ProjectorScreen=LAPTOP"));
  cw.close();
}

TEST_F(PresenterTest, OffOrWithoutASecondScreenTheWindowIsAsWithOneScreen) {
  CountingWindow cw(CountingWindow::Numbered(4));
  OperatorConsole& w = cw.open();
  EXPECT_EQ(Projector(w)->window(), &w);
  EXPECT_FALSE(w.findChild<ProjectorMiniature*>(QStringLiteral("projectorMiniature"))->isVisible());
  cw.close();

  // The remembered projector is not there: the window waits for it as with
  // one screen.
  CountingWindow other(CountingWindow::Numbered(4),
                       "PresenterMode=1\r\nProjectorScreen=HDMI-2\r\n");
  OperatorConsole& w2 = other.open();
  EXPECT_EQ(Projector(w2)->window(), &w2);
  other.close();
}

}  // namespace
}  // namespace qm::test
