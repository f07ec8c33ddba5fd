// What 确定 stores: the values the operator changed in the dialog, the
// session's values in effect and the chart's fonts where they differ from
// the file. A key that would keep what the file says is not written, so an
// untouched 确定 leaves the file (or its absence) as it was.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "dialogs/settings_dialog.h"
#include "session/counting_session.h"
#include "settings/colors.h"
#include "settings/election_facts.h"

namespace qm {

namespace {

int PointSize(const QFont& f, int def) {
  return f.pointSize() > 0 ? f.pointSize() : def;
}

}  // namespace

std::vector<SettingsDialog::StoredValue> SettingsDialog::currentValues() const {
  using S = StoredValue::Source;
  const Settings& s = session_.settings();
  const ChartLook& look = chart_;
  // With automatic sizing the names' size follows the bars and the file's
  // name font is not applied: only a font chosen here is the operator's.
  const S axis = autoSizeBox->isChecked() ? S::Dialog : S::Chart;
  // Names in automatic colours have no colour of the operator's to store.
  const S axisColor = look.axisColorAuto ? S::Dialog : axis;
  return {
      {writekeys::Title, titleEdit->text()},
      {writekeys::SubTitle, subtitleEdit->text()},
      {keys::SelectAllByDefault.name, selectAllBox->isChecked(), S::InEffect,
       s.read(keys::SelectAllByDefault)},
      {writekeys::ShowBallotNumber, showBallotNumberBox->isChecked(), S::InEffect,
       s.read(keys::ShowBallotNumber)},
      {keys::AutoSize.name, autoSizeBox->isChecked(), S::InEffect, s.read(keys::AutoSize)},
      {keys::DoubleScreen.name, doubleScreenBox->isChecked()},
      {keys::PresenterMode.name, presenterModeBox->isChecked()},
      {keys::ProjectorScreen.name, projectorScreenBox->currentData().toString()},
      {keys::ShowInfoLbls.name, showInfoRowBox->isChecked()},
      {keys::View3D.name, view3DBox->isChecked()},
      {keys::View3DWalls.name, view3DWallsBox->isChecked()},
      {keys::BarPen.name, barOutlineBox->isChecked()},
      {keys::BarColorMode.name, barColorBox->isChecked()},
      {keys::StartColor.name, gradientStartPanel->colorValue()},
      {keys::EndColor.name, gradientEndPanel->colorValue()},
      {keys::Direction.name, gradientDirectionBox->currentIndex()},
      {keys::MarginBottom.name, marginBottomBox->value()},
      {keys::Seats.name, seatsBox->value(), S::InEffect, s.read(keys::Seats)},
      {keys::TopBtns.name, buttonTopBox->value()},
      {keys::HeightBtns.name, buttonHeightBox->value()},
      {keys::Icon.name, glyphLayoutBox->currentIndex()},
      {keys::TransparentMode.name, transparentModeBox->currentIndex()},
      {keys::BtnsColor.name, buttonColorPanel->colorValue()},
      {keys::BtnsFocusColor.name, buttonFocusColorPanel->colorValue()},
      // The fonts are the chart's: set by the buttons here or by the chart
      // editor before the dialog was opened.
      {keys::TitleFontName.name, look.titleFont.family(), S::Chart, s.read(keys::TitleFontName)},
      {keys::TitleFontSize.name, PointSize(look.titleFont, keys::TitleFontSize.def), S::Chart,
       s.read(keys::TitleFontSize)},
      {keys::TitleFontColor.name, ColorToInt(look.titleColor), S::Chart,
       s.read(keys::TitleFontColor)},
      {keys::SubtitleFontName.name, look.subtitleFont.family(), S::Chart,
       s.read(keys::SubtitleFontName)},
      {keys::SubtitleFontSize.name, PointSize(look.subtitleFont, keys::SubtitleFontSize.def),
       S::Chart, s.read(keys::SubtitleFontSize)},
      {keys::SubtitleFontColor.name, ColorToInt(look.subtitleColor), S::Chart,
       s.read(keys::SubtitleFontColor)},
      {keys::FontNameBottomAxis.name, look.axisFont.family(), axis,
       s.read(keys::FontNameBottomAxis)},
      {keys::FontSizeBottomAxis.name, PointSize(look.axisFont, keys::FontSizeBottomAxis.def), axis,
       s.read(keys::FontSizeBottomAxis)},
      {keys::FontColorBottomAxis.name, ColorToInt(look.axisColor), axisColor,
       s.read(keys::FontColorBottomAxis)},
      {keys::Alternate.name, alternateBox->isChecked()},
      {keys::BackImage.name, backImageEdit->fileName()},
      {keys::YxpFontColor.name, validCountLabel->colorValue()},
      {keys::WxpFontColor.name, invalidCountLabel->colorValue()},
      {keys::QxpFontColor.name, abstainedCountLabel->colorValue()},
      {keys::BDYFontColor.name, seatsLabel->colorValue()},
      {keys::AllFontColor.name, totalCountLabel->colorValue()},
      {keys::NOFontColor.name, lastBallotLabel->colorValue()},
      {keys::ShowElected.name, showElectedBox->isChecked()},
      {keys::AutoTableView.name, autoTableViewBox->isChecked()},
      {keys::ShowLastBallot.name, showLastBallotBox->isChecked()},
  };
}

std::vector<std::pair<const char*, QVariant>> SettingsDialog::pendingWrites() const {
  using S = StoredValue::Source;
  std::vector<std::pair<const char*, QVariant>> writes;
  const std::vector<StoredValue> values = currentValues();
  for (size_t i = 0; i < values.size(); ++i) {
    const StoredValue& v = values[i];
    const bool changedHere = i >= shown_.size() || shown_[i].value != v.value;
    bool write = changedHere;
    if (v.source == S::InEffect) {
      write = v.stored != v.value;
    } else if (v.source == S::Chart) {
      // An empty stored face keeps the chart's face: the same font.
      const bool keptFace =
          v.stored.typeId() == QMetaType::QString && v.stored.toString().isEmpty() && !changedHere;
      write = !keptFace && v.stored != v.value;
    }
    if (write) writes.emplace_back(v.key, v.value);
  }
  return writes;
}

void SettingsDialog::storeValues() {
  Settings& s = session_.settings();
  Settings::Batch batch(s);
  for (const auto& [key, value] : pendingWrites()) {
    switch (value.typeId()) {
      case QMetaType::Bool:
        s.write(key, value.toBool());
        break;
      case QMetaType::Int:
        s.write(key, value.toInt());
        break;
      default:
        s.write(key, value.toString());
        break;
    }
  }
  batch.commit();
}

}  // namespace qm
