#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include "app/main_window.h"
#include "db/schema.h"
#include "display/chart_widget.h"
#include "display/mark_button.h"
#include "settings/colors.h"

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

void Tfrm_main::ApplyTitles() {
  Settings& s = *settings_;
  DBChart->setTitleText(s.read(keys::Title));
  DBChart->setSubtitleText(s.read(keys::SubTitle));
  ChartLook look = DBChart->look();
  look.titleFont = FontFace(look.titleFont, s.read(keys::TitleFontName), s.read(keys::TitleFontSize));
  look.titleColor = ColorFromInt(s.read(keys::TitleFontColor));
  look.subtitleFont =
      FontFace(look.subtitleFont, s.read(keys::SubtitleFontName), s.read(keys::SubtitleFontSize));
  look.subtitleColor = ColorFromInt(s.read(keys::SubtitleFontColor));
  DBChart->setLook(look);
}

void Tfrm_main::LoadSettings() {
  Settings& s = *settings_;
  // 1. The window covers the screen, or two screens side by side.
  const QRect screen = ScreenRect(this);
  const bool twoScreens = s.read(keys::DoubleScreen);
  setGeometry(screen.left(), screen.top(), screen.width() * (twoScreens ? 2 : 1), screen.height());
  // 2. All bars on one page.
  {
    ChartLook look = DBChart->look();
    look.maxBarsPerPage = 0;
    look.page = 1;
    DBChart->setLook(look);
  }
  // 3.
  ApplyTitles();
  // 4.
  SeatCount = s.read(keys::BDY);
  Checkall = s.read(keys::Checkall);
  Showno = s.read(keys::ShowNo);
  AutoConfig = s.read(keys::AutoConfig);
  // 5.
  BarColorMode = s.read(keys::BarColor);
  N_BarColor->setVisible(BarColorMode);
  if (BarColorMode) {
    LoadBarColors();
  } else {
    ReloadCandidates();
  }
  // 6.
  RunEnded = s.read(keys::Zcjs);
  // 7.
  lbl_bdy->setText(SeatsLabelText(SeatCount));

  ChartLook look = DBChart->look();
  // 8.-10.
  look.view3D = s.read(keys::View3D);
  look.view3DWalls = false;
  look.barPen = s.read(keys::BarPen);
  look.alternate = s.read(keys::Alternate);
  // 11. Background picture, or the gradient.
  const QString back = s.read(keys::BackImage);
  const QString backPath = JoinPath(back, programDir_);
  QImage picture;
  if (!back.isEmpty() && QFileInfo(backPath).isFile()) picture = QImageReader(backPath).read();
  if (!picture.isNull()) {
    DBChart->setBackgroundImage(picture);
    look.gradientVisible = false;
    look.backWallVisible = false;
  } else {
    DBChart->setBackgroundImage(QImage());
    look.backWallVisible = true;
    look.gradientStart = ColorFromInt(s.read(keys::StartColor));
    look.gradientEnd = ColorFromInt(s.read(keys::EndColor));
    look.gradientDirection = qBound(0, s.read(keys::Direction), 9);
    look.gradientVisible = true;
  }
  // 12.
  look.marginBottom = s.read(keys::MarginBottom);
  // 13. With automatic sizing the names' size follows the bar width.
  if (!AutoConfig) {
    look.axisFont = FontFace(look.axisFont, s.read(keys::FontNameBottomAxis),
                             s.read(keys::FontSizeBottomAxis));
    look.axisColor = ColorFromInt(s.read(keys::FontColorBottomAxis));
  }
  // 14. A vertical face ("@" in its name) stands the names upright.
  look.axisAngle = look.axisFont.family().contains(QLatin1Char('@')) ? 270 : 0;
  DBChart->setLook(look);
  // 15.
  LoadBarColors();
  // 16.
  if (s.read(keys::ShowInfoLbls)) {
    LayoutInfoLabels();
  } else {
    pnl_lbls->hide();
  }
  // 17.
  pnl_lbls->update();
  pnl->update();
}

void Tfrm_main::LayoutInfoLabels() {
  Settings& s = *settings_;
  pnl_lbls->show();
  lbl_no->setVisible(Showno);
  QFont f = lbl_qxp->font();
  f = FontFace(f, s.read(keys::FontNameLbls), s.read(keys::FontSizeLbls));
  for (QLabel* l : {lbl_qxp, lbl_wxp, lbl_yxp, lbl_bdy, lbl_all, lbl_no}) l->setFont(f);
  auto colour = [](QLabel* l, int value) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ColorFromInt(value));
    l->setPalette(p);
  };
  colour(lbl_yxp, s.read(keys::YxpFontColor));
  colour(lbl_wxp, s.read(keys::WxpFontColor));
  colour(lbl_qxp, s.read(keys::QxpFontColor));
  colour(lbl_bdy, s.read(keys::BDYFontColor));
  colour(lbl_all, s.read(keys::AllFontColor));
  colour(lbl_no, s.read(keys::NOFontColor));
  for (QLabel* l : {lbl_bdy, lbl_yxp, lbl_wxp, lbl_qxp, lbl_all, lbl_no}) l->adjustSize();

  const int labelHeight = lbl_bdy->height();
  const int buttonHeight = qMax(25, labelHeight + 6);
  const int top = qMax(0, (pnl_lbls->height() - buttonHeight) / 2);
  btn_ok->resize(lbl_bdy->width(), buttonHeight);

  int k = btn_ok->width() + lbl_bdy->width() + lbl_yxp->width() + lbl_wxp->width() + lbl_qxp->width() +
          lbl_all->width();
  k += Showno ? 2 * lbl_no->width() : lbl_all->width();
  const int w = ScreenRect(this).width();
  pnl_lbls->resize(w, pnl_lbls->height());
  const int m = (w - k) / 8;  // truncates towards zero, as the layout has always done

  const int labelTop = top + (buttonHeight - labelHeight) / 2;
  for (QLabel* l : {lbl_bdy, lbl_yxp, lbl_wxp, lbl_qxp, lbl_all, lbl_no}) l->move(l->x(), labelTop);
  btn_ok->move(m, top);
  btn_ok->setTransparentMode(s.read(keys::TransparentMode));
  btn_ok->setColor(ColorFromInt(s.read(keys::BtnsColor)));
  btn_ok->setFocusColor(ColorFromInt(s.read(keys::BtnsFocusColor)));
  btn_ok->setFont(f);

  lbl_bdy->move(2 * m + btn_ok->width(), labelTop);
  QLabel* prev = lbl_bdy;
  for (QLabel* l : {lbl_yxp, lbl_wxp, lbl_qxp, lbl_all, lbl_no}) {
    l->move(prev->x() + prev->width() + m, labelTop);
    prev = l;
  }
}

}  // namespace qm
