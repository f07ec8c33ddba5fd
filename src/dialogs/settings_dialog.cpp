/*
 * Fills the settings dialog, previews each edit it is wired to and restores the display on cancel.
 * The constructor builds both tabs, names the controls, loads the values, records them in shown_
 * and only then connects the handlers, and that order matters. An edit runs previewChanges(),
 * which hands look() to the preview: the stored settings with the pending writes laid over them,
 * plus chart_. The font pickers of the chart tab change chart_, while openedChart_ keeps the chart
 * as it was for reject(). Handlers run inside guard(), so an error ends in a message box and the
 * dialog stays open.
 */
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

#include "db/database.h"
#include "dialogs/guarded.h"
#include "dialogs/settings_dialog_parts.h"
#include "session/counting_session.h"
#include "settings/colors.h"

namespace qm {

namespace settings_dialog {

// Makes every line break a single "\n", whether it was written as "\r\n" or as a lone "\r".
QString ScreenText(QString s) {
  // The pair has to go first: with the steps swapped, "a\r\nb" would become "a\n\nb" and show an
  // empty line.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// Draws a blue "A" over a red bar on a transparent 40 by 40 square, twice the 20 pixels the chart
// tab's font buttons show it at. It needs a running GUI application, as QPixmap does.
QIcon FontIcon() {
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f(QStringLiteral("Serif"));
  f.setPixelSize(30);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0x1F, 0x3A, 0x93));
  p.drawText(QRect(0, -2, 40, 36), Qt::AlignCenter, QStringLiteral("A"));
  p.fillRect(QRect(6, 33, 28, 5), QColor(0xC0, 0x1C, 0x28));
  return QIcon(pixmap);
}

Prompter::FontChoice ChoiceOf(const QFont& f, const QColor& c) {
  Prompter::FontChoice ch;
  ch.family = f.family();
  // A font sized in pixels reports a point size of -1, and the picker then starts at 9 points.
  ch.pointSize = f.pointSize() > 0 ? f.pointSize() : 9;
  ch.color = c;
  ch.bold = f.bold();
  ch.italic = f.italic();
  return ch;
}

// The way back from ChoiceOf(): changes the font and colour in place. Properties the picker does
// not carry, such as underline, stay as they were in the font.
void ApplyChoice(QFont& f, QColor& c, const Prompter::FontChoice& ch) {
  f.setFamily(ch.family);
  // Qt refuses sizes of zero or less, so such a choice keeps the font's present size.
  if (ch.pointSize > 0) f.setPointSize(ch.pointSize);
  f.setBold(ch.bold);
  f.setItalic(ch.italic);
  c = ch.color;
}

QSpinBox* NumberBox(int lo, int hi, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  // Set before any value is loaded: QSpinBox pulls a later setValue() outside lo..hi to the nearer
  // bound.
  s->setRange(lo, hi);
  s->setAccelerated(true);
  return s;
}

}  // namespace settings_dialog

// --- SettingsDialog ------------------------------------------------------------

const char* const SettingsDialog::kVerticalHowTo =
    "候选人竖向显示设置方法：\r\n\r\n字体选择一个带@的(可以在正常字体前面自己加)。";

// The position in this list is the number stored under keys::Direction, because loadValues() uses
// that number as the combo box index. Reordering the entries would give stored files another
// direction. An index outside 0..9 gives a null string.
QString SettingsDialog::directionText(int index) {
  static const char* const kItems[] = {"上到下", "下到上", "左到右", "右到左",   "从中央",
                                       "从左上", "从左下", "辐射",   "对角线上", "对角线下"};
  return index >= 0 && index < 10 ? QString::fromUtf8(kItems[index]) : QString();
}

// Takes two copies of the chart's look: chart_ collects the fonts chosen here, and openedChart_
// stays untouched for a cancel. The session and the prompter are held by reference and must
// outlive the dialog.
SettingsDialog::SettingsDialog(CountingSession& session, Prompter& prompter, QString programDir,
                               const ChartLook& chart, Preview preview, QWidget* parent)
    : QDialog(parent),
      session_(session),
      prompter_(prompter),
      programDir_(std::move(programDir)),
      openedChart_(chart),
      chart_(chart),
      preview_(std::move(preview)) {
  setObjectName(QStringLiteral("frm_config"));
  setWindowTitle(QStringLiteral("设置"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setModal(true);

  tabs = new QTabWidget(this);
  systemTab = buildSystemTab();
  chartTab = buildChartTab();
  tabs->addTab(systemTab, QStringLiteral("系统"));
  tabs->addTab(chartTab, QStringLiteral("柱状图"));
  tabs->setCurrentIndex(0);

  okButton = new QPushButton(QStringLiteral("确定"), this);
  okButton->setDefault(true);
  cancelButton = new QPushButton(QStringLiteral("取消"), this);
  // Accepting only closes the dialog with the result Accepted. The writing is storeValues()'s
  // part, and it needs the dialog's controls still alive.
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(tabs);
  lay->addLayout(buttons);

  // Controls answer to their names, as the handlers and tests know them.
  const std::pair<QObject*, const char*> named[] = {
      {tabs, "tabs"},
      {systemTab, "systemTab"},
      {chartTab, "chartTab"},
      {okButton, "okButton"},
      {cancelButton, "cancelButton"},
      {selectAllBox, "selectAllBox"},
      {showBallotNumberBox, "showBallotNumberBox"},
      {autoSizeBox, "autoSizeBox"},
      {doubleScreenBox, "doubleScreenBox"},
      {presenterModeBox, "presenterModeBox"},
      {projectorScreenBox, "projectorScreenBox"},
      {showLastBallotBox, "showLastBallotBox"},
      {seatsCaption, "seatsCaption"},
      {seatsBox, "seatsBox"},
      {seatsLockedNote, "seatsLockedNote"},
      {infoGroup, "infoGroup"},
      {infoFontButton, "infoFontButton"},
      {showInfoRowBox, "showInfoRowBox"},
      {validCountLabel, "validCountLabel"},
      {invalidCountLabel, "invalidCountLabel"},
      {abstainedCountLabel, "abstainedCountLabel"},
      {seatsLabel, "seatsLabel"},
      {totalCountLabel, "totalCountLabel"},
      {lastBallotLabel, "lastBallotLabel"},
      {buttonsGroup, "buttonsGroup"},
      {buttonFontButton, "buttonFontButton"},
      {buttonTopBox, "buttonTopBox"},
      {buttonHeightBox, "buttonHeightBox"},
      {glyphLayoutBox, "glyphLayoutBox"},
      {transparentModeBox, "transparentModeBox"},
      {buttonColorPanel, "buttonColorPanel"},
      {buttonFocusColorPanel, "buttonFocusColorPanel"},
      {titleEdit, "titleEdit"},
      {titleFontButton, "titleFontButton"},
      {subtitleEdit, "subtitleEdit"},
      {subtitleFontButton, "subtitleFontButton"},
      {backImageCaption, "backImageCaption"},
      {backImageEdit, "backImageEdit"},
      {marginBottomCaption, "marginBottomCaption"},
      {marginBottomBox, "marginBottomBox"},
      {view3DBox, "view3DBox"},
      {view3DWallsBox, "view3DWallsBox"},
      {barOutlineBox, "barOutlineBox"},
      {barColorBox, "barColorBox"},
      {gradientGroup, "gradientGroup"},
      {gradientDirectionBox, "gradientDirectionBox"},
      {gradientStartPanel, "gradientStartPanel"},
      {gradientEndPanel, "gradientEndPanel"},
      {axisGroup, "axisGroup"},
      {axisFontButton, "axisFontButton"},
      {alternateBox, "alternateBox"},
      {showElectedBox, "showElectedBox"},
      {autoTableViewBox, "autoTableViewBox"},
      {verticalHowToButton, "verticalHowToButton"}};
  // The table above copied the pointers, so both tabs must be built by now; a control still null
  // would be dereferenced here.
  for (const auto& [object, name] : named) object->setObjectName(QString::fromLatin1(name));

  // These three steps depend on their order. shown_ must be taken after the controls are filled,
  // as it is the state that changes are measured against. The handlers come last, or each value
  // set while loading would fire a preview of a half-filled dialog.
  loadValues();
  shown_ = currentValues();
  connectHandlers();
  // Measured after loadValues(), which may show the note about locked seats and adds the screen
  // names, both of which can change the size needed.
  setFixedSize(sizeHint());
}

// Fills the controls from two sources: the session's run state for the flags and seats in effect,
// and the settings for the rest. The boxes for elected candidates and the automatic table view are
// not set here, as buildChartTab() has already done so.
void SettingsDialog::loadValues() {
  const Settings& s = session_.settings();
  // The flags and the seat count in effect come from the session's memory.
  const RunState& run = session_.runState();
  selectAllBox->setChecked(run.selectAllByDefault);
  showBallotNumberBox->setChecked(run.showBallotNumber);
  autoSizeBox->setChecked(run.autoSize);
  seatsBox->setValue(run.seats);
  // Shown, but not to be changed while the ballots of a run depend on it.
  if (session_.seatsLocked()) {
    seatsBox->setEnabled(false);
    seatsLockedNote->show();
  }
  doubleScreenBox->setChecked(s.read(keys::DoubleScreen));
  presenterModeBox->setChecked(s.read(keys::PresenterMode));
  // The screens there are, by name; a remembered one not plugged in stays
  // chosen.
  const QString projectorScreen = s.read(keys::ProjectorScreen);
  // Each entry carries the screen's name as its data; this first one carries an empty name and
  // stands for no particular screen.
  projectorScreenBox->addItem(QStringLiteral("另一块屏幕"), QString());
  for (const QScreen* screen : QGuiApplication::screens())
    projectorScreenBox->addItem(screen->name(), screen->name());
  // With screens A and B present and C stored, the entries are 0 for the other screen, 1 for A, 2
  // for B and 3 for C marked as not connected, and 3 is chosen.
  if (!projectorScreen.isEmpty() && projectorScreenBox->findData(projectorScreen) < 0)
    projectorScreenBox->addItem(projectorScreen + QStringLiteral("（未连接）"), projectorScreen);
  // findData() gives -1 when nothing matches, which qMax turns into the first entry.
  projectorScreenBox->setCurrentIndex(qMax(0, projectorScreenBox->findData(projectorScreen)));
  showLastBallotBox->setChecked(s.read(keys::ShowLastBallot));

  showInfoRowBox->setChecked(s.read(keys::ShowInfoLbls));
  // Each sample shows the stored colour (black where none is stored).
  const std::pair<ColorLabel*, IntKey> samples[] = {
      {validCountLabel, keys::YxpFontColor}, {invalidCountLabel, keys::WxpFontColor},
      {abstainedCountLabel, keys::QxpFontColor}, {seatsLabel, keys::BDYFontColor},
      {totalCountLabel, keys::AllFontColor}, {lastBallotLabel, keys::NOFontColor}};
  for (const auto& [sample, key] : samples) sample->setColorValue(s.read(key));

  buttonTopBox->setValue(s.read(keys::TopBtns));
  // Every value shows what the window uses, its reader's default where none
  // is stored: OK without a change then changes nothing.
  buttonHeightBox->setValue(s.read(keys::HeightBtns));
  // Zero is the first layout and any other number the second, so a stored 5 shows as 1.
  glyphLayoutBox->setCurrentIndex(s.read(keys::Icon) == 0 ? 0 : 1);
  const int mode = s.read(keys::TransparentMode);
  // An index the box does not have would leave it with nothing chosen, so a mode outside 0..2
  // shows as 0.
  transparentModeBox->setCurrentIndex(mode >= 0 && mode <= 2 ? mode : 0);
  buttonColorPanel->setColorValue(s.read(keys::BtnsColor));
  buttonFocusColorPanel->setColorValue(s.read(keys::BtnsFocusColor));

  titleEdit->setText(s.read(keys::Title));
  subtitleEdit->setText(s.read(keys::SubTitle));
  backImageEdit->setFileName(s.read(keys::BackImage));
  marginBottomBox->setValue(s.read(keys::MarginBottom));
  view3DBox->setChecked(s.read(keys::View3D));
  view3DWallsBox->setChecked(s.read(keys::View3DWalls));
  barOutlineBox->setChecked(s.read(keys::BarPen));
  barColorBox->setChecked(s.read(keys::BarColorMode));

  const int dir = s.read(keys::Direction);
  // Same rule with ten entries: a stored 12 shows as 0.
  gradientDirectionBox->setCurrentIndex(dir >= 0 && dir <= 9 ? dir : 0);
  gradientStartPanel->setColorValue(s.read(keys::StartColor));
  gradientEndPanel->setColorValue(s.read(keys::EndColor));
  alternateBox->setChecked(s.read(keys::Alternate));
}

// The common way for this dialog's handlers to run, so that what they throw is shown through
// prompter_.
void SettingsDialog::guard(const std::function<void()>& handler) {
  RunGuarded(prompter_, handler);
}

void SettingsDialog::connectHandlers() {
  // Wraps a member function as a slot without arguments. The returned lambda copies the handler
  // pointer, since it is called long after this function has ended.
  auto guarded = [this](void (SettingsDialog::*handler)()) {
    return [this, handler] { guard([this, handler] { (this->*handler)(); }); };
  };
  // Every value of the look shows at once.
  const auto preview = guarded(&SettingsDialog::previewChanges);
  for (QCheckBox* b : {autoSizeBox, showBallotNumberBox, showLastBallotBox, showInfoRowBox,
                       view3DBox, barOutlineBox, alternateBox, autoTableViewBox})
    connect(b, &QCheckBox::toggled, this, preview);
  for (QSpinBox* b : {buttonTopBox, buttonHeightBox, marginBottomBox})
    connect(b, &QSpinBox::valueChanged, this, preview);
  for (QComboBox* b : {glyphLayoutBox, transparentModeBox, gradientDirectionBox})
    connect(b, &QComboBox::currentIndexChanged, this, preview);
  for (QLineEdit* e : {titleEdit, subtitleEdit}) connect(e, &QLineEdit::textChanged, this, preview);

  connect(infoFontButton, &QPushButton::clicked, this, guarded(&SettingsDialog::chooseInfoFont));
  connect(buttonFontButton, &QPushButton::clicked, this,
          guarded(&SettingsDialog::chooseButtonFont));
  connect(titleFontButton, &QToolButton::clicked, this, guarded(&SettingsDialog::chooseTitleFont));
  connect(subtitleFontButton, &QToolButton::clicked, this,
          guarded(&SettingsDialog::chooseSubtitleFont));
  // The image's file name is not among the previewed edits above; browseBackImage() asks for the
  // preview itself.
  connect(backImageEdit, &FileNameEdit::browseClicked, this,
          guarded(&SettingsDialog::browseBackImage));
  // The pointer is captured by value: a reference to the loop variable would dangle once the loop
  // is over.
  for (ColorPanel* p :
       {gradientStartPanel, gradientEndPanel, buttonColorPanel, buttonFocusColorPanel})
    connect(p, &ColorPanel::doubleClicked, this,
            [this, p] { guard([this, p] { choosePanelColor(p); }); });
  for (ColorLabel* l : {validCountLabel, invalidCountLabel, abstainedCountLabel, seatsLabel,
                        totalCountLabel, lastBallotLabel})
    connect(l, &ColorLabel::doubleClicked, this,
            [this, l] { guard([this, l] { chooseLabelColor(l); }); });
  connect(axisFontButton, &QPushButton::clicked, this, guarded(&SettingsDialog::chooseAxisFont));
  connect(verticalHowToButton, &QPushButton::clicked, this,
          guarded(&SettingsDialog::showVerticalHowTo));
}

// Starts from the session's settings and sets the pending keys over them in a separate
// SettingsValues. With a stored title "A" and "B" typed, the look has "B", while keys without a
// pending write keep their stored value.
DisplayLook SettingsDialog::look() const {
  SettingsValues values(session_.settings());
  for (const auto& [key, value] : pendingWrites()) values.set(key, value);
  return LookFromSettings(values, programDir_, chart_);
}

void SettingsDialog::previewChanges() {
  // The preview may be an empty function, and calling one of those would throw.
  if (preview_) preview_(look());
}

// Qt also comes here for Esc and for the window's close button, so those restore the screen just
// as 取消 does.
void SettingsDialog::reject() {
  // The screen goes back to what the file holds.
  if (preview_)
    guard([this] { preview_(LookFromSettings(session_.settings(), programDir_, openedChart_)); });
  QDialog::reject();
}

}  // namespace qm
