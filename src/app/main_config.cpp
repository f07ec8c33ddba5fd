#include <exception>
#include <memory>

#include "app/main_window.h"
#include "display/chart_widget.h"
#include "settings/colors.h"
#include "settings/config_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace qm {

namespace {
int PointSize(const QFont& f, int def) {
  return f.pointSize() > 0 ? f.pointSize() : def;
}
}  // namespace

void Tfrm_main::N_configClick() {
  auto dialog = std::make_unique<Tfrm_config>(*this);
  std::exception_ptr failure;
  if (prompter().execDialog(*dialog) == QDialog::Accepted) {
    try {
      SaveSettings(*dialog);
      LoadSettings();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  dialog.reset();
  // Applying the file once more undoes whatever preview OK did not store,
  // also when storing failed half-way: the window then shows what the file
  // holds before the error is reported.
  LoadSettings();
  if (failure) std::rethrow_exception(failure);
}

void Tfrm_main::SaveSettings(Tfrm_config& d) {
  Settings& s = settings();
  const ChartLook& look = DBChart->look();
  s.write(writekeys::Title, d.edt_title->text());
  s.write(writekeys::SubTitle, d.edt_Subtitle->text());
  s.write(keys::Checkall, d.cb_Checkall->isChecked());
  s.write(writekeys::ShowNo, d.cb_ShowNo->isChecked());
  s.write(keys::AutoConfig, d.cb_autoconfig->isChecked());
  s.write(keys::DoubleScreen, d.CB_DoubleScreen->isChecked());
  s.write(keys::ShowInfoLbls, d.cb_ShowInfoLbls->isChecked());
  s.write(keys::View3D, d.cb_view3D->isChecked());
  s.write(keys::View3DWalls, d.cb_view3DWalls->isChecked());
  s.write(keys::BarPen, d.cb_BarPen->isChecked());
  s.write(keys::BarColor, d.cb_BarColor->isChecked());
  s.write(keys::StartColor, d.pnl_StartColor->colorValue());
  s.write(keys::EndColor, d.pnl_EndColor->colorValue());
  s.write(keys::Direction, d.cbb_direction->currentIndex());
  s.write(keys::MarginBottom, d.edt_MarginBottom->value());
  s.write(keys::BDY, d.edt_BDY->value());
  s.write(keys::TopBtns, d.edt_top_btns->value());
  s.write(keys::HeightBtns, d.edt_height_btns->value());
  s.write(keys::Icon, d.Cbb_icon->currentIndex());
  s.write(keys::TransparentMode, d.cbb_TransparentMode->currentIndex());
  s.write(keys::BtnsColor, d.pnl_btns_color->colorValue());
  s.write(keys::BtnsFocusColor, d.pnl_btns_FocusColor->colorValue());
  // The fonts come from the chart, where the dialog has already set them.
  s.write(keys::TitleFontName, look.titleFont.family());
  s.write(keys::TitleFontSize, PointSize(look.titleFont, keys::TitleFontSize.def));
  s.write(keys::TitleFontColor, ColorToInt(look.titleColor));
  s.write(keys::SubtitleFontName, look.subtitleFont.family());
  s.write(keys::SubtitleFontSize, PointSize(look.subtitleFont, keys::SubtitleFontSize.def));
  s.write(keys::SubtitleFontColor, ColorToInt(look.subtitleColor));
  s.write(keys::FontNameBottomAxis, look.axisFont.family());
  s.write(keys::FontSizeBottomAxis, PointSize(look.axisFont, keys::FontSizeBottomAxis.def));
  s.write(keys::FontColorBottomAxis, ColorToInt(look.axisColor));
  s.write(keys::Alternate, d.cb_alternate->isChecked());
  s.write(keys::BackImage, d.file_back->fileName());
  s.write(keys::YxpFontColor, d.lbl_yxp->colorValue());
  s.write(keys::WxpFontColor, d.lbl_wxp->colorValue());
  s.write(keys::QxpFontColor, d.lbl_qxp->colorValue());
  s.write(keys::BDYFontColor, d.lbl_bdy->colorValue());
  s.write(keys::AllFontColor, d.lbl_all->colorValue());
  s.write(keys::NOFontColor, d.lbl_no->colorValue());
}

}  // namespace qm
