// The last-ballot strip in the window: above the info row while a run is
// open, saying what the last F9 stored or the last undo took away, clear of
// the names and the buttons; off, the screen is as it was without it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/operator_console.h"
#include "display/last_ballot_strip.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "support/held_keys.h"
#include "support/counting_window.h"

using namespace qm;
using namespace qm::test;
using qm::test::PressKey;

namespace {

QStringList Names(int n) {
  const QString family = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张");
  const QString given = QStringLiteral("明华国庆建平志强秀英");
  QStringList names;
  for (int i = 0; i < n; ++i)
    names << family.mid(i % family.size(), 1) + given.mid((i * 7) % given.size(), 1 + i % 2) +
                 (i >= family.size() ? QString::number(i) : QString());
  return names;
}

struct Station : qm::test::CountingWindow {
  Station(int candidates, const QByteArray& ini, QSize size = kFullHd) {
    pf.addCandidates(Names(candidates));
    qm::test::WriteAll(pf.iniPath(), "[SYSTEM]\r\n" + ini);
    open(size);
  }
  void startRun() { startRunAndWaitForButtons(); }
  QRect inWindow(const QWidget* child) const {
    return QRect(child->mapTo(w.get(), QPoint(0, 0)), child->size());
  }
};

TEST(LastBallotInWindow, SaysWhatWasStoredAndWhatWasUndone) {
  Station s(5, "BDY=2\r\n");
  OperatorConsole& w = *s.w;
  LastBallotStrip& strip = *Strip(w);
  EXPECT_FALSE(strip.isVisibleTo(&w));  // no run
  EXPECT_EQ(Chart(w)->reservedBottom(), 0);
  s.startRun();
  ASSERT_TRUE(strip.isVisibleTo(&w));
  EXPECT_EQ(strip.shownText(), QString());  // nothing stored yet
  EXPECT_EQ(Chart(w)->reservedBottom(), strip.height());
  EXPECT_EQ(s.inWindow(&strip).bottom() + 1, s.inWindow(Widget(w, "infoRow")).top());

  MarkButtons(w)[0]->click();  // 赵… yes
  MarkButtons(w)[2]->click();  // 孙… no
  MarkButtons(w)[2]->click();
  PressKey(&w, Qt::Key_F9);
  const QStringList names = Names(5);
  EXPECT_EQ(strip.shownText(),
            QStringLiteral("第 1 张：有效票　赞成：%1　不赞成：%2").arg(names[0], names[2]));
  s.prompter.answers = {Prompter::Answer::Yes};
  PressKey(&w, Qt::Key_F9);  // no yes mark: abstained
  EXPECT_EQ(strip.shownText(), QStringLiteral("第 2 张：弃权票"));
  PressKey(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(strip.shownText(), QStringLiteral("已撤销第 2 张：弃权票"));
  PressKey(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(strip.shownText(), QStringLiteral("已撤销第 1 张：有效票"));

  s.prompter.answers = {Prompter::Answer::Yes};
  PressKey(&w, Qt::Key_E, Qt::ControlModifier);  // 结束唱票
  EXPECT_FALSE(strip.isVisibleTo(&w));
  EXPECT_EQ(Chart(w)->reservedBottom(), 0);
}

// Off: the chart, the buttons and the info row stand where they stood
// before the strip existed. With the info row hidden the strip takes its
// place.
TEST(LastBallotInWindow, OffGivesThePlainScreenAndTheStripFollowsTheInfoRow) {
  Station off(5, "ShowLastBallot=0\r\n");
  off.startRun();
  EXPECT_FALSE(Strip(*off.w)->isVisibleTo(off.w.get()));
  EXPECT_EQ(Chart(*off.w)->reservedBottom(), 0);
  EXPECT_EQ(Widget(*off.w, "bottomPanel")->height(), 122);

  Station noRow(5, "ShowInfoLbls=0\r\n");
  noRow.startRun();
  const QRect strip = noRow.inWindow(Strip(*noRow.w));
  EXPECT_TRUE(Strip(*noRow.w)->isVisibleTo(noRow.w.get()));
  EXPECT_EQ(strip.bottom() + 1, noRow.w->height());
}

QString ShotDir() {
  const QByteArray bin = qgetenv("QM_BINARY_DIR");
  const QString dir = (bin.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(bin)) +
                      QStringLiteral("/readability-shots");
  QDir().mkpath(dir);
  return dir;
}

// At both screens and with few and many candidates the strip keeps clear of
// the names and the buttons, and fits its text; the renders are looked at.
TEST(LastBallotInWindow, ClearOfNamesAndButtonsAtEveryScreen) {
  for (QSize size : {QSize(1920, 1080), QSize(1024, 768)}) {
    for (int n : {5, 60}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " " << n);
      Station s(n, "BDY=5\r\nShowNo=1\r\nSubTitle=第一选区\r\n", size);
      s.startRun();
      OperatorConsole& w = *s.w;
      for (int i = 0; i < n; i += 3) MarkButtons(w)[size_t(i)]->click();
      if (n > 5) s.prompter.answers = {Prompter::Answer::Yes};  // more yes than seats
      PressKey(&w, Qt::Key_F9);
      ASSERT_EQ(w.session().snapshot().counters.total, 1);
      const QRect strip = s.inWindow(Strip(w));
      EXPECT_GE(strip.height(), size.height() / 20);
      for (const MarkButton* b : MarkButtons(w))
        EXPECT_FALSE(s.inWindow(b).intersects(strip)) << b->text().toStdString();
      for (const QRect& r : Chart(w)->layout().names) EXPECT_LT(r.bottom(), strip.top());
      const QFontMetrics fm(Strip(w)->captionFont());
      EXPECT_LE(fm.horizontalAdvance(Strip(w)->shownText()), strip.width());
      QApplication::processEvents();
      EXPECT_TRUE(w.grab().save(ShotDir() + QStringLiteral("/window_strip_%1x%2_%3.png")
                                                .arg(size.width())
                                                .arg(size.height())
                                                .arg(n)));
    }
  }
}

}  // namespace
