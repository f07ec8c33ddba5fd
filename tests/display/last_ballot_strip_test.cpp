// The strip that shows the hall the last ballot: it fits the screen at any
// number of names, is set large and in strong contrast, and is looked at in
// renders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <cmath>

#include "display/last_ballot_strip.h"

namespace qm {
namespace {

QStringList Names(int n) {
  static const QString pool =
      QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁");
  QStringList out;
  for (int i = 0; i < n; ++i) {
    QString name;
    for (int c = 0; c < 2 + i % 3; ++c) name += pool.at((i * 7 + c * 11) % pool.size());
    out << name;
  }
  return out;
}

// Relative luminance contrast, as the accessibility guidelines reckon it.
double Contrast(const QColor& a, const QColor& b) {
  const auto lum = [](const QColor& c) {
    const auto ch = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double la = lum(a), lb = lum(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString ShotDir() {
  const QByteArray bin = qgetenv("QM_BINARY_DIR");
  const QString dir = (bin.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(bin)) +
                      QStringLiteral("/readability-shots");
  QDir().mkpath(dir);
  return dir;
}

TEST(LastBallotStripTest, FitsTheScreenWithAnyNumberOfNames) {
  for (QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
    for (int n : {1, 5, 60, 300}) {
      SCOPED_TRACE(testing::Message() << screen.width() << "x" << screen.height() << " " << n);
      LastBallotStrip strip;
      strip.resize(screen.width(), LastBallotStrip::heightFor(screen.height()));
      // Every candidate marked, yes and no alternating, as many as can be.
      std::vector<int> marks(static_cast<size_t>(n), MarkBlank);
      for (int i = 0; i < n; ++i) marks[size_t(i)] = i % 2 ? MarkNo : MarkYes;
      const BallotChange change =
          StoredBallots(BallotType::Invalid, marks, Names(n), 123456, n == 60 ? 1000 : 1);
      strip.showChange(change);
      const QString shown = strip.shownText();
      const QFontMetrics fm(strip.captionFont());
      EXPECT_LE(fm.horizontalAdvance(shown), strip.width()) << shown.toStdString();
      EXPECT_TRUE(shown.startsWith(BallotCaption(change, 0).section(QStringLiteral("　"), 0, 0)))
          << shown.toStdString();
      // What is cut says how many there were.
      if (n <= 5) {
        EXPECT_EQ(shown, BallotCaption(change));
      } else {
        EXPECT_TRUE(shown.contains(QStringLiteral("人"))) << shown.toStdString();
      }
      // The type is large enough for the back of the hall.
      EXPECT_GE(strip.captionFont().pixelSize(), screen.height() / 28);
    }
  }
}

TEST(LastBallotStripTest, ReadsInStrongContrastAndDrawsNothingWithoutABallot) {
  LastBallotStrip strip;
  strip.resize(1024, LastBallotStrip::heightFor(768));
  strip.setAttribute(Qt::WA_TranslucentBackground);
  QImage empty(strip.size(), QImage::Format_ARGB32);
  empty.fill(Qt::transparent);
  strip.render(&empty, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(empty.pixelColor(10, 10).alpha(), 0);

  const QStringList names = {QStringLiteral("张三"), QStringLiteral("李四")};
  for (BallotType type : {BallotType::Valid, BallotType::Invalid, BallotType::Abstained}) {
    for (auto action : {BallotChange::Action::Stored, BallotChange::Action::Undone}) {
      BallotChange c = StoredBallots(type, {1, 2}, names, 9);
      c.action = action;
      strip.showChange(c);
      EXPECT_GE(Contrast(strip.textColor(), strip.groundColor()), 7.0);
      EXPECT_GE(Contrast(strip.typeColor(), strip.groundColor()), 7.0) << int(type);
    }
  }
  strip.clear();
  EXPECT_TRUE(strip.shownText().isEmpty());
}

// Renders to look at: the strip over a light chart background at the two
// screens, with 5 and 60 candidates.
TEST(LastBallotStripTest, Renders) {
  for (QSize screen : {QSize(1024, 768), QSize(1920, 1080)}) {
    for (int n : {5, 60}) {
      LastBallotStrip strip;
      strip.resize(screen.width(), LastBallotStrip::heightFor(screen.height()));
      std::vector<int> marks(size_t(n), MarkBlank);
      for (int i = 0; i < std::min(n, 3); ++i) marks[size_t(i)] = MarkYes;
      marks[size_t(n - 1)] = MarkNo;
      QImage img(strip.width(), strip.height() * 3, QImage::Format_RGB32);
      img.fill(QColor(0xE8, 0xEE, 0xFF));
      strip.showChange(StoredBallots(BallotType::Valid, marks, Names(n), 37));
      strip.render(&img, QPoint(0, 0));
      strip.showChange(StoredBallots(BallotType::Invalid, std::vector<int>(size_t(n), MarkYes),
                                     Names(n), 38, 10));
      strip.render(&img, QPoint(0, strip.height()));
      BallotChange undone = StoredBallots(BallotType::Valid, marks, Names(n), 37);
      undone.action = BallotChange::Action::Undone;
      strip.showChange(undone);
      strip.render(&img, QPoint(0, 2 * strip.height()));
      EXPECT_TRUE(img.save(
          ShotDir() +
          QStringLiteral("/strip_%1x%2_%3.png").arg(screen.width()).arg(screen.height()).arg(n)));
    }
  }
}

}  // namespace
}  // namespace qm
