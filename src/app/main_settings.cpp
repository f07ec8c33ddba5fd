#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include "app/main_window.h"
#include "db/paths.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "settings/colors.h"
#include "settings/setting_ranges.h"
#include "settings/settings_dialog.h"

namespace qm {

namespace {

QRect ScreenRect(const QWidget* w) {
  QScreen* s = w->screen();
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

QFont FontFace(QFont f, const QString& face, int pointSize) {
  // An empty face keeps the control's default face.
  if (!face.isEmpty()) f.setFamily(face);
  if (pointSize > 0) f.setPointSize(pointSize);
  return f;
}

}  // namespace

void MainWindow::applyTitles() {
  Settings& s = *settings_;
  resultsChart->setTitleText(s.read(keys::Title));
  resultsChart->setSubtitleText(s.read(keys::SubTitle));
  ChartLook look = resultsChart->look();
  look.titleFont =
      FontFace(look.titleFont, s.read(keys::TitleFontName), s.read(keys::TitleFontSize));
  look.titleColor = ColorFromInt(s.read(keys::TitleFontColor));
  look.subtitleFont =
      FontFace(look.subtitleFont, s.read(keys::SubtitleFontName), s.read(keys::SubtitleFontSize));
  look.subtitleColor = ColorFromInt(s.read(keys::SubtitleFontColor));
  resultsChart->setLook(look);
}

void MainWindow::applySettings() {
  // The look of the window only: the phase of the run is the session's.
  Settings& s = *settings_;
  // The window covers the screen, or two screens side by side.
  const QRect screen = ScreenRect(this);
  const bool twoScreens = s.read(keys::DoubleScreen);
  setGeometry(screen.left(), screen.top(), screen.width() * (twoScreens ? 2 : 1), screen.height());
  // All bars on one page.
  {
    ChartLook look = resultsChart->look();
    look.maxBarsPerPage = 0;
    look.page = 1;
    resultsChart->setLook(look);
  }
  applyTitles();
  session_->readSettings();
  const RunState& state = runState();
  barColorAction->setVisible(state.barColorMode);
  if (state.barColorMode) {
    loadBarColors();
  } else {
    reloadCandidates();
  }
  seatsLabel->setText(seatsLabelText());

  ChartLook look = resultsChart->look();
  look.view3D = s.read(keys::View3D);
  look.view3DWalls = false;
  look.barPen = s.read(keys::BarPen);
  look.alternate = s.read(keys::Alternate);
  // Background picture, or the gradient.
  const QString back = s.read(keys::BackImage);
  const QString backPath = JoinPath(back, programDir_);
  QImage picture;
  if (!back.isEmpty() && QFileInfo(backPath).isFile()) picture = QImageReader(backPath).read();
  if (!picture.isNull()) {
    resultsChart->setBackgroundImage(picture);
    look.gradientVisible = false;
    look.backWallVisible = false;
  } else {
    resultsChart->setBackgroundImage(QImage());
    look.backWallVisible = true;
    look.gradientStart = ColorFromInt(s.read(keys::StartColor));
    look.gradientEnd = ColorFromInt(s.read(keys::EndColor));
    look.gradientDirection = ReadInRange(s, keys::Direction, ranges::Direction);
    look.gradientVisible = true;
  }
  look.marginBottom = ReadInRange(s, keys::MarginBottom, {0, SettingsDialog::MarginBottomMax()});
  // With automatic sizing the names' size follows the bar width.
  if (!state.autoSize) {
    look.axisFont =
        FontFace(look.axisFont, s.read(keys::FontNameBottomAxis), s.read(keys::FontSizeBottomAxis));
    look.axisColor = ColorFromInt(s.read(keys::FontColorBottomAxis));
  }
  // A vertical face ("@" in its name) stands the names upright.
  look.axisAngle = look.axisFont.family().contains(QLatin1Char('@')) ? 270 : 0;
  resultsChart->setLook(look);
  // With automatic sizing the counts grow with the bars.
  resultsChart->setAutoMarksSize(state.autoSize);
  loadBarColors();
  if (s.read(keys::ShowInfoLbls)) {
    layoutInfoLabels();
  } else {
    infoRow->hide();
  }
  infoRow->update();
  bottomPanel->update();
}

void MainWindow::layoutInfoLabels() {
  Settings& s = *settings_;
  const RunState& state = runState();
  infoRow->show();
  lastBallotLabel->setVisible(state.showBallotNumber);
  QFont f = abstainedCountLabel->font();
  f = FontFace(f, s.read(keys::FontNameLbls), s.read(keys::FontSizeLbls));
  // With automatic sizing the labels' type follows the screen height, for
  // the back of the hall: 24 pixels at 1080 lines.
  if (state.autoSize) f.setPixelSize(qMax(12, ScreenRect(this).height() * 24 / 1080));
  for (QLabel* l : {abstainedCountLabel, invalidCountLabel, validCountLabel, seatsLabel,
                    totalCountLabel, lastBallotLabel})
    l->setFont(f);
  auto colour = [](QLabel* l, int value) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ColorFromInt(value));
    l->setPalette(p);
  };
  colour(validCountLabel, s.read(keys::YxpFontColor));
  colour(invalidCountLabel, s.read(keys::WxpFontColor));
  colour(abstainedCountLabel, s.read(keys::QxpFontColor));
  colour(seatsLabel, s.read(keys::BDYFontColor));
  colour(totalCountLabel, s.read(keys::AllFontColor));
  colour(lastBallotLabel, s.read(keys::NOFontColor));
  for (QLabel* l : {seatsLabel, validCountLabel, invalidCountLabel, abstainedCountLabel,
                    totalCountLabel, lastBallotLabel})
    l->adjustSize();

  const int labelHeight = seatsLabel->height();
  const int buttonHeight = qMax(25, labelHeight + 6);
  const int top = qMax(0, (infoRow->height() - buttonHeight) / 2);
  confirmButton->resize(seatsLabel->width(), buttonHeight);

  int k = confirmButton->width() + seatsLabel->width() + validCountLabel->width() +
          invalidCountLabel->width() + abstainedCountLabel->width() + totalCountLabel->width();
  k += state.showBallotNumber ? 2 * lastBallotLabel->width() : totalCountLabel->width();
  const int w = ScreenRect(this).width();
  infoRow->resize(w, infoRow->height());
  const int m = (w - k) / 8;  // truncates towards zero, as the layout has always done

  const int labelTop = top + (buttonHeight - labelHeight) / 2;
  for (QLabel* l : {seatsLabel, validCountLabel, invalidCountLabel, abstainedCountLabel,
                    totalCountLabel, lastBallotLabel})
    l->move(l->x(), labelTop);
  confirmButton->move(m, top);
  confirmButton->setTransparentMode(ReadInRange(s, keys::TransparentMode, ranges::TransparentMode));
  confirmButton->setColor(ColorFromInt(s.read(keys::BtnsColor)));
  confirmButton->setFocusColor(ColorFromInt(s.read(keys::BtnsFocusColor)));
  confirmButton->setFont(f);

  seatsLabel->move(2 * m + confirmButton->width(), labelTop);
  QLabel* prev = seatsLabel;
  for (QLabel* l : {validCountLabel, invalidCountLabel, abstainedCountLabel, totalCountLabel,
                    lastBallotLabel}) {
    l->move(prev->x() + prev->width() + m, labelTop);
    prev = l;
  }
  refreshElected();  // the over-issued warning follows the labels
}

}  // namespace qm
