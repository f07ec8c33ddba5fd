// The tab "系统": run flags, seats, the info row and the mark buttons.
#include "dialogs/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "dialogs/settings_dialog_parts.h"
#include "session/counting_session.h"
#include "settings/colors.h"

namespace qm {

using namespace settings_dialog;

// Held as UTF-8 bytes rather than a QString, so a user of it has to decode it with
// QString::fromUtf8, as buildSystemTab does for the label.
const char* const SettingsDialog::kSeatsLockedNote =
    "唱票已经开始，应选人数不能修改：它决定了哪些选票是废票。";

// Creates the controls of this tab and keeps them in members, but fills in no values and connects
// no signals. currentValues() reads these members without a null check, so the tab has to be built
// before anything asks for the values. The returned page has no parent: the caller must put it
// into a parent widget or delete it.
QWidget* SettingsDialog::buildSystemTab() {
  auto* page = new QWidget;

  selectAllBox = new QCheckBox(QStringLiteral("默认全选"), page);
  selectAllBox->setToolTip(QStringLiteral("新选票默认将全部候选人状态设置为“赞成”"));
  showBallotNumberBox = new QCheckBox(QStringLiteral("提示编号"), page);
  showBallotNumberBox->setToolTip(QStringLiteral("每张选票保存后显示选票的编号，方便会后核对"));
  autoSizeBox = new QCheckBox(QStringLiteral("智能设置"), page);
  autoSizeBox->setToolTip(QStringLiteral("根据候选人数量自动调整下述配置"));
  doubleScreenBox = new QCheckBox(QStringLiteral("双屏"), page);
  presenterModeBox = new QCheckBox(QStringLiteral("投影屏单独显示"), page);
  presenterModeBox->setToolTip(QStringLiteral(
      "投影屏只显示图表和计票信息；本机屏幕显示菜单、按钮和投影画面的缩略图。\n"
      "需要两个屏幕；投影屏断开时图表回到本机屏幕，重新连接后自动恢复。Ctrl+P 交换两个屏幕。"));
  // Left empty here. currentValues() stores the current item's data, not its visible text, so the
  // code that fills the list must attach the value to be stored as item data. With no current item
  // the stored value is an empty string.
  projectorScreenBox = new QComboBox(page);
  projectorScreenBox->setToolTip(QStringLiteral("投影仪所在的屏幕"));
  showLastBallotBox = new QCheckBox(QStringLiteral("显示上一张选票"), page);
  showLastBallotBox->setToolTip(
      QStringLiteral("每张选票保存后，在屏幕下方显示它的编号、类型和标记，供会场核对"));
  seatsCaption = new QLabel(QStringLiteral("应选人数"), page);
  seatsBox = NumberBox(0, kSeatsMax, page);
  const QString seatsHint = QStringLiteral("超过此人数的选票会视为无效票");
  seatsCaption->setToolTip(seatsHint);
  seatsBox->setToolTip(seatsHint);
  seatsCaption->setBuddy(seatsBox);
  seatsLockedNote = new QLabel(QString::fromUtf8(kSeatsLockedNote), page);
  seatsLockedNote->setWordWrap(true);
  // Starts hidden and is shown only by code outside this method. Word wrap and the row across
  // three columns keep the long sentence from widening the dialog.
  seatsLockedNote->hide();

  auto* general = new QGridLayout;
  general->addWidget(selectAllBox, 0, 0);
  general->addWidget(showBallotNumberBox, 0, 1);
  general->addWidget(autoSizeBox, 1, 0);
  general->addWidget(doubleScreenBox, 1, 1);
  auto* presenter = new QHBoxLayout;
  presenter->addWidget(presenterModeBox);
  presenter->addWidget(projectorScreenBox);
  presenter->addStretch(1);
  general->addLayout(presenter, 1, 2);
  general->addWidget(showLastBallotBox, 2, 0, 1, 2);
  auto* seats = new QHBoxLayout;
  seats->addWidget(seatsCaption);
  seats->addWidget(seatsBox);
  seats->addStretch(1);
  general->addLayout(seats, 3, 0, 1, 2);
  general->addWidget(seatsLockedNote, 4, 0, 1, 3);
  // The third column takes the spare width, so the check boxes in the first two stay close
  // together.
  general->setColumnStretch(2, 1);

  // Info labels of the main window.
  infoGroup = new QGroupBox(QStringLiteral("投票信息"), page);
  infoFontButton = new QPushButton(QStringLiteral("字体"), infoGroup);
  showInfoRowBox = new QCheckBox(QStringLiteral("显示"), infoGroup);
  showInfoRowBox->setToolTip(QStringLiteral("将会影响选票信息、确定按钮等显示"));
  validCountLabel = new ColorLabel(QStringLiteral("有效票"), infoGroup);
  invalidCountLabel = new ColorLabel(QStringLiteral("废票"), infoGroup);
  abstainedCountLabel = new ColorLabel(QStringLiteral("弃权票"), infoGroup);
  seatsLabel = new ColorLabel(QStringLiteral("应选人数"), infoGroup);
  totalCountLabel = new ColorLabel(QStringLiteral("总票数"), infoGroup);
  lastBallotLabel = new ColorLabel(QStringLiteral("上次票号"), infoGroup);
  auto* infoLayout = new QGridLayout(infoGroup);
  infoLayout->addWidget(infoFontButton, 0, 0);
  infoLayout->addWidget(showInfoRowBox, 0, 1, 1, 2);
  // The order here decides the place in the grid, and the 6 in the loop below must match the
  // number of entries.
  ColorLabel* samples[] = {validCountLabel, invalidCountLabel, abstainedCountLabel,
                           seatsLabel,      totalCountLabel,   lastBallotLabel};
  // Row 0 holds the font button and the check box, so the labels start in row 1, three to a row.
  // For i = 4 this gives row 1 + 4 / 3 = 2 and column 4 % 3 = 1: the total count sits in the
  // middle of the second row.
  for (int i = 0; i < 6; ++i) infoLayout->addWidget(samples[i], 1 + i / 3, i % 3);
  for (int c = 0; c < 3; ++c) infoLayout->setColumnStretch(c, 1);

  // Mark buttons.
  buttonsGroup = new QGroupBox(QStringLiteral("按钮"), page);
  buttonFontButton = new QPushButton(QStringLiteral("字体"), buttonsGroup);
  buttonTopBox = NumberBox(kButtonTopMin, kButtonTopMax, buttonsGroup);
  buttonHeightBox = NumberBox(kButtonHeightMin, kButtonHeightMax, buttonsGroup);
  glyphLayoutBox = new QComboBox(buttonsGroup);
  // currentValues() stores the index, so 0 means left and 1 means above. Reordering the items
  // would change the meaning of values already in the file.
  glyphLayoutBox->addItems({QStringLiteral("左"), QStringLiteral("上")});
  transparentModeBox = new QComboBox(buttonsGroup);
  // Also stored by index, from 0 for always transparent to 2 for opaque, so a new mode belongs at
  // the end.
  transparentModeBox->addItems(
      {QStringLiteral("总是透明"), QStringLiteral("失去焦点"), QStringLiteral("不透明")});
  buttonColorPanel = new ColorPanel(QStringLiteral("不透明颜色"), buttonsGroup);
  buttonFocusColorPanel = new ColorPanel(QStringLiteral("聚焦颜色"), buttonsGroup);

  auto* buttonsLayout = new QGridLayout(buttonsGroup);
  // Right alignment sets each caption against the control in the next column.
  auto caption = [](const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  buttonsLayout->addWidget(buttonFontButton, 0, 0, 1, 2);
  buttonsLayout->addWidget(caption(QStringLiteral("上"), buttonsGroup), 0, 2);
  buttonsLayout->addWidget(buttonTopBox, 0, 3);
  buttonsLayout->addWidget(caption(QStringLiteral("高"), buttonsGroup), 0, 4);
  buttonsLayout->addWidget(buttonHeightBox, 0, 5);
  buttonsLayout->addWidget(caption(QStringLiteral("图标位置"), buttonsGroup), 1, 0);
  buttonsLayout->addWidget(glyphLayoutBox, 1, 1);
  buttonsLayout->addWidget(caption(QStringLiteral("透明模式"), buttonsGroup), 1, 2, 1, 2);
  buttonsLayout->addWidget(transparentModeBox, 1, 4, 1, 2);
  buttonsLayout->addWidget(buttonColorPanel, 2, 0, 1, 3);
  buttonsLayout->addWidget(buttonFocusColorPanel, 2, 3, 1, 3);

  auto* lay = new QVBoxLayout(page);
  lay->addLayout(general);
  lay->addWidget(infoGroup);
  lay->addWidget(buttonsGroup);
  lay->addStretch(1);
  return page;
}

// Writes straight to the settings as soon as a font is chosen. It can't wait for storeValues(),
// because currentValues() has no entry for this font.
void SettingsDialog::chooseInfoFont() {
  Settings& s = session_.settings();
  Prompter::FontChoice initial;
  // Reading and writing go through different key constants here, unlike in chooseButtonFont(), so
  // a change to one side needs a look at the other.
  initial.family = s.read(keys::FontNameLblsDialog);
  initial.pointSize = s.read(keys::FontSizeLblsDialog);
  // The row keeps face and size; its colours are the labels' own.
  initial.offerStyles = initial.offerVertical = initial.offerColor = false;
  const auto chosen = prompter_.chooseFont(initial);
  // An empty result means nothing was chosen: no key is written and no preview is started.
  if (!chosen) return;
  s.write(writekeys::FontNameLbls, chosen->family);
  s.write(writekeys::FontSizeLbls, chosen->pointSize);
  // Comes after both writes, so the preview never runs with the new face and the old size.
  previewChanges();
}

// Like chooseInfoFont(), writes at once because the button font is not among currentValues(). The
// colour is kept as an integer and is converted on the way into the prompter and back.
void SettingsDialog::chooseButtonFont() {
  Settings& s = session_.settings();
  Prompter::FontChoice initial;
  initial.family = s.read(keys::FontNameBtns);
  initial.pointSize = s.read(keys::FontSizeBtns);
  initial.color = ColorFromInt(s.read(keys::FontColorBtns));
  // The buttons keep face, size and colour.
  initial.offerStyles = initial.offerVertical = false;
  const auto chosen = prompter_.chooseFont(initial);
  if (!chosen) return;
  s.write(keys::FontNameBtns, chosen->family);
  s.write(keys::FontSizeBtns, chosen->pointSize);
  s.write(keys::FontColorBtns, ColorToInt(chosen->color));
  previewChanges();
}

// Unlike the two font choosers, this writes no setting. The label itself holds the new colour
// until currentValues() reads it through colorValue(), so the change reaches the file only with
// storeValues().
void SettingsDialog::chooseLabelColor(ColorLabel* label) {
  const auto chosen = prompter_.chooseColor(ColorFromInt(label->colorValue()));
  // Checks both for no choice and for an invalid colour, which would otherwise be turned into a
  // number and stored as if it had been picked.
  if (!chosen || !chosen->isValid()) return;
  label->setColorValue(ColorToInt(*chosen));
  previewChanges();
}

}  // namespace qm
