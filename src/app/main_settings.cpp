#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <array>

#include "app/main_window.h"
#include "app/projector_screens.h"
#include "db/paths.h"
#include "display/mark_button.h"
#include "display/results_chart.h"
#include "settings/colors.h"
#include "settings/setting_ranges.h"
#include "settings/settings_dialog.h"
#include "ui/vertical_face.h"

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

void MainWindow::fitToScreen() {
  // The window covers the screen, or two screens side by side.
  const QRect screen = ScreenRect(this);
  // While the projector stands on its own screen the window covers the
  // operator's screen alone.
  const bool twoScreens = settings_->read(keys::DoubleScreen) && !presenting();
  setGeometry(screen.left(), screen.top(), screen.width() * (twoScreens ? 2 : 1), screen.height());
}

void MainWindow::watchScreens() {
  // A projector plugged in mid-count may change the screen's resolution:
  // the window covers the screen again, and the chart, the buttons and the
  // info row follow its new size.
  const auto watch = [this](QScreen* s) {
    connect(s, &QScreen::geometryChanged, this, [this, s] {
      if (screen() == s && settingsApplied_) guard([this] { fitToScreen(); });
    });
  };
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  connect(qApp, &QGuiApplication::screenAdded, this, watch);
}

ProjectorLook MainWindow::lookFromSettings() const {
  const Settings& s = *settings_;
  const RunState& state = runState();
  ProjectorLook shown;
  shown.chart = projector->look().chart;
  ChartLook& look = shown.chart;
  // All bars on one page.
  look.maxBarsPerPage = 0;
  look.page = 1;
  shown.title = s.read(keys::Title);
  shown.subtitle = s.read(keys::SubTitle);
  look.titleFont =
      FontFace(look.titleFont, s.read(keys::TitleFontName), s.read(keys::TitleFontSize));
  look.titleColor = ColorFromInt(s.read(keys::TitleFontColor));
  look.subtitleFont =
      FontFace(look.subtitleFont, s.read(keys::SubtitleFontName), s.read(keys::SubtitleFontSize));
  look.subtitleColor = ColorFromInt(s.read(keys::SubtitleFontColor));
  look.view3D = s.read(keys::View3D);
  look.view3DWalls = false;
  look.barPen = s.read(keys::BarPen);
  look.alternate = s.read(keys::Alternate);
  look.autoTableView = s.read(keys::AutoTableView);
  // Background picture, or the gradient.
  const QString back = s.read(keys::BackImage);
  const QString backPath = JoinPath(back, programDir_);
  QImage picture;
  if (!back.isEmpty() && QFileInfo(backPath).isFile()) picture = QImageReader(backPath).read();
  if (!picture.isNull()) {
    shown.background = picture;
    look.gradientVisible = false;
    look.backWallVisible = false;
  } else {
    look.backWallVisible = true;
    look.gradientStart = ColorFromInt(s.read(keys::StartColor));
    look.gradientEnd = ColorFromInt(s.read(keys::EndColor));
    look.gradientDirection = ReadInRange(s, keys::Direction, ranges::Direction);
    look.gradientVisible = true;
  }
  look.marginBottom = ReadInRange(s, keys::MarginBottom, {0, SettingsDialog::marginBottomMax()});
  // With automatic sizing the names' size follows the bar width.
  if (!state.autoSize) {
    look.axisFont =
        FontFace(look.axisFont, s.read(keys::FontNameBottomAxis), s.read(keys::FontSizeBottomAxis));
    look.axisColor = ColorFromInt(s.read(keys::FontColorBottomAxis));
    // Without a colour of the operator's, each name takes black or white
    // against what lies under it.
    look.axisColorAuto = !s.exists(keys::FontColorBottomAxis.name);
  }
  look.axisAngle = NameAngleOf(look.axisFont.family());
  // With automatic sizing the counts grow with the bars.
  shown.autoSize = state.autoSize;
  shown.infoRowShown = s.read(keys::ShowInfoLbls);
  shown.infoFontFamily = s.read(keys::FontNameLbls);
  shown.infoFontPointSize = s.read(keys::FontSizeLbls);
  // In the order of InfoLabel.
  const IntKey colours[kInfoLabelCount] = {keys::YxpFontColor, keys::WxpFontColor,
                                           keys::QxpFontColor, keys::BDYFontColor,
                                           keys::AllFontColor, keys::NOFontColor};
  for (int i = 0; i < kInfoLabelCount; ++i) {
    shown.infoColors[size_t(i)] = ColorFromInt(s.read(colours[i]));
    shown.infoColorsAuto[size_t(i)] = !s.exists(colours[i].name);
  }
  shown.showBallotNumber = state.showBallotNumber;
  shown.showLastBallot = s.read(keys::ShowLastBallot);
  return shown;
}

void MainWindow::applySettings() {
  // The look of the window only: the phase of the run is the session's.
  Settings& s = *settings_;
  fitToScreen();
  screens_->setPresenter(s.read(keys::PresenterMode), s.read(keys::ProjectorScreen));
  session_->readSettings();
  const RunState& state = runState();
  barColorAction->setVisible(state.barColorMode);
  if (state.barColorMode) {
    loadBarColors();
  } else {
    reloadCandidates();
  }
  settingsApplied_ = true;
  showOnProjector(lookFromSettings());
  loadBarColors();
  // The confirm button at the head of the info row.
  confirmButton->setTransparentMode(ReadInRange(s, keys::TransparentMode, ranges::TransparentMode));
  confirmButton->setColor(ColorFromInt(s.read(keys::BtnsColor)));
  confirmButton->setFocusColor(ColorFromInt(s.read(keys::BtnsFocusColor)));
  layoutConsole();
}

}  // namespace qm
