#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "app/operator_console.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "support/counting_window.h"
#include "support/rendered_text.h"

using namespace qm;
using namespace qm::test;

// The window as the hall sees it during a run: info labels inside the row,
// apart and readable, mark buttons under their bars. With QM_SHOT_DIR set the
// pictures are saved for a look.
TEST(ConsoleLook, CountingRunOnTheProjector) {
  const QString shots = qEnvironmentVariable("QM_SHOT_DIR");
  for (int n : {5, 12, 40}) {
    CountingWindow cw;
    const QString family = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张");
    QStringList names;
    for (int i = 0; i < n; ++i)
      names << family.mid(i % family.size(), 1) +
                   QStringLiteral("明华国庆").mid(i / family.size(), 1 + i % 2);
    cw.pf.addCandidates(names);
    cw.writeIni("[SYSTEM]\r\nShowNo=1\r\nSubTitle=第一选区\r\n");
    ScriptedPrompter& p = cw.prompter;
    OperatorConsole& w = cw.open(CountingWindow::kFullHd);
    cw.startRun();
    for (int b = 0; b < 30; ++b) {
      for (int i = 0; i < n; i += 1 + b % 3) MarkButtons(w)[size_t(i)]->click();
      if (CountYes(w.session().draft()) > 5 || CountYes(w.session().draft()) == 0)
        p.answers.push_back(Prompter::Answer::Yes);
      Action(w, "confirmAction")->trigger();
    }
    QTest::qWait(50);
    EXPECT_TRUE(p.errors().isEmpty()) << p.errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(p.messages().isEmpty()) << p.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ConfirmButton(w)->isVisible());
    const QImage img = w.grab().toImage();
    if (!shots.isEmpty()) {
      QDir().mkpath(shots);
      img.save(shots + QStringLiteral("/main_%1.png").arg(n));
    }
    // The labels of the info row stand inside the window, left to right,
    // without overlapping.
    QList<QWidget*> row{ConfirmButton(w),
                        Label(w, "seatsLabel"),
                        Label(w, "validCountLabel"),
                        Label(w, "invalidCountLabel"),
                        Label(w, "abstainedCountLabel"),
                        Label(w, "totalCountLabel"),
                        Label(w, "lastBallotLabel")};
    for (int i = 0; i < row.size(); ++i) {
      const QRect r(row[i]->mapTo(&w, QPoint(0, 0)), row[i]->size());
      EXPECT_TRUE(w.rect().contains(r)) << n << " " << row[i]->objectName().toStdString();
      if (i > 0) {
        const QRect prev(row[i - 1]->mapTo(&w, QPoint(0, 0)), row[i - 1]->size());
        EXPECT_LE(prev.right(), r.left()) << row[i]->objectName().toStdString();
      }
    }
    // Read from the back of the hall: the counts of the info row stand out
    // from the chart's blue foot and are at least 12 pixels high.
    for (int i = 1; i < row.size(); ++i) {
      const QRect r(row[i]->mapTo(&w, QPoint(0, 0)), row[i]->size());
      const test::RenderedText t = test::MeasureText(img, r);
      EXPECT_GE(t.height, 12) << row[i]->objectName().toStdString();
      EXPECT_GE(t.contrast, 4.5) << row[i]->objectName().toStdString();
    }
    for (int i = 0; i < n; ++i) {
      const QRect r(MarkButtons(w)[size_t(i)]->mapTo(&w, QPoint(0, 0)),
                    MarkButtons(w)[size_t(i)]->size());
      EXPECT_TRUE(w.rect().contains(r)) << n << " button " << i;
    }
  }
}

// ICON below 0 puts the glyph of the mark buttons above the caption, as any
// value but 0 does. (Whether automatic sizing keeps the info row's type is
// the projector's: see the projector view's tests.)
TEST(ConsoleLook, NegativeIconPutsTheGlyphAboveTheCaption) {
  CountingWindow cw({QStringLiteral("甲"), QStringLiteral("乙")},
                    "ICON=-1\r\nAutoConfig=0\r\n");
  cw.open();
  cw.startRun();
  EXPECT_EQ(MarkButtons(*cw)[0]->layout(), MarkButton::Layout::GlyphTop);
}
