/*
 * Runs the settings dialog from the console's menu and checks three places: the chart and labels,
 * the session's run state and the settings file. A test prepares the project, opens the window,
 * queues scripted answers and then triggers the command; the queued handler drives the dialog
 * while the trigger call is still running. Inside the handler the tests see the live preview, and
 * after it what confirming or cancelling left behind. Answers for fonts, colours and files are
 * used up in the order they were queued, so the order of clicks has to match.
 */
#include "dialogs/settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "settings/colors.h"
#include "support/counting_window.h"

namespace qm {
namespace {

using namespace qm::test;

// The window with 设置 run on it: what the console shows and stores after
// 确定 or 取消.
class ConfigDialogTest : public ::testing::Test {
 protected:
  // Not yet open when a test starts: candidates and stored settings are put in place first, then
  // the test calls win.open().
  CountingWindow win;

  // A new Settings object per call, so checks look at the file and not at what the window holds.
  Settings file() const { return Settings(win.pf.iniPath()); }

  // Runs the "设置" command with the dialog driven by `drive`, which returns
  // the dialog's result.
  void Configure(const std::function<int(SettingsDialog&)>& drive) {
    // Queued before the command is triggered, because the dialog runs inside the trigger. `drive`
    // is copied into the handler.
    win.prompter.dialogs.push_back([drive](QDialog& d) {
      auto* dialog = dynamic_cast<SettingsDialog*>(&d);
      // EXPECT and not ASSERT, as ASSERT cannot be used in a function that returns a value. A
      // wrong dialog is rejected, so the command still ends.
      EXPECT_NE(dialog, nullptr);
      if (!dialog) return int(QDialog::Rejected);
      // Shown for real, so that key and mouse events and visibility checks behave as they do for
      // the clerk.
      dialog->show();
      return drive(*dialog);
    });
    Action(*win, "settingsAction")->trigger();
    // The handler is taken off the queue when a dialog opens; one left over means the command
    // opened none.
    ASSERT_TRUE(win.prompter.dialogs.empty()) << "the dialog was not shown";
  }

  // Key names of section SYSTEM in file order, as spelled in the file.
  QStringList FileKeys() const {
    QStringList keys;
    bool inSystem = false;
    for (const QString& raw :
         QString::fromUtf8(ReadAll(win.pf.iniPath())).split(QLatin1Char('\n'))) {
      // Trimming removes the carriage return that splitting at the line feed leaves behind.
      const QString line = raw.trimmed();
      if (line.startsWith(QLatin1Char('['))) {
        // Any other section header switches collecting off again.
        inSystem = line.compare(QStringLiteral("[SYSTEM]"), Qt::CaseInsensitive) == 0;
      } else if (inSystem && line.contains(QLatin1Char('='))) {
        keys << line.section(QLatin1Char('='), 0, 0);
      }
    }
    return keys;
  }
};

// 确定 without a change leaves the projector as it was: the dialog shows
// what the window uses, and stores only what the operator changed and the
// values in effect in the window.
TEST(ConfigDialogOk, WithoutChangesChangesNothingOnScreen) {
  // What is stored beforehand, and what the dialog must then show. With nothing stored, title and
  // height are the defaults.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, QVariant>> stored;
    QString title;  // the dialog shows
    int buttonHeight;
    bool barColors;
  } cases[] = {
      {"a fresh folder", {}, QStringLiteral("启明软件选举计票工具"), 50, false},
      {"stored values",
       {{"Title", QStringLiteral("第三届理事会选举")},
        {"SubTitle", QStringLiteral("唱票现场")},
        {"BDY", 7},
        {"Checkall", 1},
        {"Showno", 1},
        {"AutoConfig", 0},
        {"Height_btns", 80},
        {"MarginBottom", 100000},  // beyond any screen
        {"direction", 12},         // no such direction
        {"ICON", 3},
        {"TransparentMode", 7},  // no such mode
        {"View3D", 0},
        {"BarPen", 0},
        {"BarColor", 1},
        {"BarColor1", 255},
        {"StartColor", 0x00FFFF},
        {"yxpFontColor", 255},
        {"titlefontsize", 20},
        {"SubtitlefontColor", 0x008000},
        {"alternate", 1}},
       QStringLiteral("第三届理事会选举"),
       80,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A window and project for this case alone, so the fresh folder really has no file and the
    // cases do not affect each other.
    CountingWindow win;
    win.pf.addCandidates({QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")});
    {
      // The block ends the Settings object before the window opens and reads the file.
      Settings s(win.pf.iniPath());
      for (const auto& [key, value] : c.stored) {
        // Text and numbers go through different overloads of write(); everything in the table that
        // is not a string is an int.
        if (value.typeId() == QMetaType::QString)
          s.write(key, value.toString());
        else
          s.write(key, value.toInt());
      }
    }
    win.open();
    win.prompter.clear();  // what start-up said of values out of range
    QTest::qWait(800);     // the deferred name sizing and bar colours
    const QImage before = win->grab().toImage();
    // A copy, so a change made by the dialog shows up in the comparison below.
    const RunState state = win->session().runState();
    // Raw bytes, so a reordered or rewritten line counts as a change even when the values read the
    // same.
    const QByteArray fileBefore = ReadAll(win.pf.iniPath());

    win.prompter.dialogs.push_back([&](QDialog& d) {
      auto& dialog = dynamic_cast<SettingsDialog&>(d);
      EXPECT_EQ(dialog.titleEdit->text(), c.title);
      EXPECT_EQ(dialog.buttonHeightBox->value(), c.buttonHeight);
      EXPECT_EQ(dialog.barColorBox->isChecked(), c.barColors);
      dialog.show();
      // A real click on 确定, so the dialog's own handling decides the result.
      QTest::mouseClick(dialog.okButton, Qt::LeftButton);
      return dialog.result();
    });
    Action(*win, "settingsAction")->trigger();
    ASSERT_TRUE(win.prompter.dialogs.empty());
    // The same wait as before the first picture, so that deferred work has settled in both.
    QTest::qWait(800);

    const QImage shownAfter = win->grab().toImage();
    EXPECT_EQ(shownAfter, before);
    // Both pictures are kept in the temporary folder when they differ, so the difference can be
    // looked at.
    if (shownAfter != before) {
      before.save(QDir::temp().filePath(QStringLiteral("qm-ok-before.png")));
      shownAfter.save(QDir::temp().filePath(QStringLiteral("qm-ok-after.png")));
    }
    EXPECT_EQ(win->session().runState(), state);
    EXPECT_TRUE(win.prompter.messages().isEmpty());
    EXPECT_TRUE(win.prompter.errors().isEmpty());
    const Settings after(win.pf.iniPath());
    for (const auto& [key, value] : c.stored) {
      // The default "?" makes a lost key fail the comparison. Values out of range, such as 100000
      // for MarginBottom, must stay as they were stored.
      EXPECT_EQ(after.read(TextKey{key, "?"}), value.toString()) << key;
    }
    // Nothing differs from the file, so nothing is written: a fresh folder
    // still has no settings file.
    EXPECT_EQ(ReadAll(win.pf.iniPath()), fileBefore);
    // Compared as bytes, a missing file could pass for an empty one, so its absence is checked
    // separately.
    if (c.stored.empty()) {
      EXPECT_FALSE(QFileInfo::exists(win.pf.iniPath()));
    }
  }
}

TEST_F(ConfigDialogTest, TitleFollowsEveryKeystrokeAndCancelUndoesThePreview) {
  file().write("Title", QStringLiteral("旧标题"));
  win.open();
  // A copy of the look before the preview starts; the comparisons after cancelling depend on it
  // staying unchanged.
  const ChartLook before = Chart(*win)->look();
  // titleText() ends each line with a line break, while look().titleLines holds the bare text.
  ASSERT_EQ(Chart(*win)->titleText(), QStringLiteral("旧标题\r\n"));
  Configure([this, &before](SettingsDialog& d) {
    d.titleEdit->selectAll();
    const QString typed = QStringLiteral("新一届");
    for (int i = 0; i < typed.size(); ++i) {
      // Sent one character at a time: the first replaces the selected old title, and the chart
      // must follow with 新, 新一, 新一届. These characters have no key code, so the text argument
      // carries them.
      QTest::sendKeyEvent(QTest::Click, d.titleEdit, Qt::Key_unknown, typed.mid(i, 1),
                          Qt::NoModifier);
      EXPECT_EQ(Chart(*win)->look().titleLines, QStringList{typed.left(i + 1)});
    }
    d.subtitleEdit->setText(QStringLiteral("副"));
    d.marginBottomBox->setValue(200);
    // The check boxes are flipped from their present state, so the test does not depend on their
    // defaults.
    d.view3DBox->setChecked(!d.view3DBox->isChecked());
    d.barOutlineBox->setChecked(!d.barOutlineBox->isChecked());
    d.alternateBox->setChecked(!d.alternateBox->isChecked());
    d.gradientDirectionBox->setCurrentIndex(4);
    d.autoSizeBox->setChecked(true);
    const ChartLook& live = Chart(*win)->look();
    EXPECT_EQ(live.subtitleLines, QStringList{QStringLiteral("副")});
    EXPECT_EQ(live.marginBottom, 200);
    EXPECT_NE(live.view3D, before.view3D);
    EXPECT_NE(live.barPen, before.barPen);
    EXPECT_NE(live.alternate, before.alternate);
    EXPECT_EQ(live.gradientDirection, 4);
    // Automatic sizing is kept in the run state and not in the chart's look, so it gets its own
    // check here and after cancelling.
    EXPECT_TRUE(win->session().runState().autoSize);
    return int(QDialog::Rejected);
  });
  const ChartLook& after = Chart(*win)->look();
  EXPECT_EQ(Chart(*win)->titleText(), QStringLiteral("旧标题\r\n"));
  EXPECT_EQ(after.subtitleLines, before.subtitleLines);
  EXPECT_EQ(after.marginBottom, before.marginBottom);
  EXPECT_EQ(after.view3D, before.view3D);
  EXPECT_EQ(after.barPen, before.barPen);
  EXPECT_EQ(after.alternate, before.alternate);
  EXPECT_EQ(after.gradientDirection, before.gradientDirection);
  EXPECT_FALSE(win->session().runState().autoSize);
  // The previewed margin of 200 did not reach the file.
  EXPECT_FALSE(file().exists("MarginBottom"));
}

TEST_F(ConfigDialogTest, AxisFontWithAtFaceStandsNamesUpright) {
  win.open();
  ASSERT_EQ(Chart(*win)->look().axisAngle, 0);
  auto font = [](const char* face, int size) { return FontChoiceOf(face, size, Qt::darkRed); };
  // One answer per click, in this order: upright names, level names, a cancelled dialog, upright
  // again.
  win.prompter.fonts = {font("@黑体", 20), font("宋体", 16), std::nullopt, font("@宋体", 22)};
  Configure([this](SettingsDialog& d) {
    // Each call uses up the next queued font, so the order of the checks below cannot be changed.
    const auto angleAfterClick = [&] {
      d.axisFontButton->click();
      return Chart(*win)->look().axisAngle;
    };
    EXPECT_EQ(angleAfterClick(), 270);
    EXPECT_EQ(Chart(*win)->look().axisFont.family(), QStringLiteral("@黑体"));
    EXPECT_EQ(angleAfterClick(), 0);
    EXPECT_EQ(angleAfterClick(), 0) << "a cancelled font dialog changes nothing";
    // Still the size of the second font, because the third dialog was cancelled.
    EXPECT_EQ(Chart(*win)->look().axisFont.pointSize(), 16);
    EXPECT_EQ(angleAfterClick(), 270);

    d.verticalHowToButton->click();
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(win.prompter.messages(),
            QStringList{QStringLiteral(
                "候选人竖向显示设置方法：\r\n\r\n字体选择一个带@的(可以在正常字体前面自己加)。")});
  // Of the fonts picked, the last one is what gets stored.
  const Settings s = file();
  EXPECT_EQ(s.read(keys::FontNameBottomAxis), QStringLiteral("@宋体"));
  EXPECT_EQ(s.read(keys::FontSizeBottomAxis), 22);
  EXPECT_EQ(s.read(keys::FontColorBottomAxis), ColorToInt(QColor(Qt::darkRed)));
  EXPECT_EQ(Chart(*win)->look().axisAngle, 270);  // and so after applying the file
}

// The four font colours and a vertical face come from the font dialog the
// clerk sees (the scripted prompter sets them through its widgets).
TEST_F(ConfigDialogTest, FontButtonsStoreColoursAndVerticalFaceThroughTheFontDialog) {
  win.open();
  auto font = [](const char* face, int size, QColor colour) {
    return FontChoiceOf(face, size, colour);
  };
  // Four different colours, so a button that stored its colour under another button's key would be
  // noticed.
  const QColor title(0x80, 0x10, 0x10), subtitle(0x10, 0x60, 0x10), axis(0x20, 0x20, 0xA0),
      buttons(0x90, 0x50, 0x00);
  win.prompter.fonts = {font("黑体", 40, title), font("宋体", 24, subtitle),
                        font("@宋体", 18, axis), font("黑体", 12, buttons)};
  Configure([](SettingsDialog& d) {
    // The buttons are listed in the order of the queued fonts.
    QAbstractButton* const all[] = {d.titleFontButton, d.subtitleFontButton, d.axisFontButton,
                                    d.buttonFontButton};
    for (QAbstractButton* b : all) b->click();
    return int(QDialog::Accepted);
  });
  // An empty queue shows that every button asked for its font.
  EXPECT_TRUE(win.prompter.fonts.empty());
  const Settings s = file();
  EXPECT_EQ(s.read(keys::TitleFontColor), ColorToInt(title));
  EXPECT_EQ(s.read(keys::SubtitleFontColor), ColorToInt(subtitle));
  EXPECT_EQ(s.read(keys::FontColorBottomAxis), ColorToInt(axis));
  EXPECT_EQ(s.read(keys::FontColorBtns), ColorToInt(buttons));
  EXPECT_EQ(s.read(keys::FontNameBottomAxis), QStringLiteral("@宋体"));
  EXPECT_EQ(Chart(*win)->look().axisAngle, 270);
}

// Fonts set in the chart editor (double-click on the chart) are the chart's:
// 设置 → 确定 stores them, and they are there after a restart.
TEST_F(ConfigDialogTest, ChartEditorFontsSurviveOkAndARestart) {
  win.open();
  auto font = [](const char* face, int size, QColor colour) {
    return FontChoiceOf(face, size, colour, true);
  };
  const QColor names(0x10, 0x50, 0x10);
  win.prompter.fonts = {font("黑体", 60, Qt::black), font("宋体", 28, names)};
  // Queued by hand and not with Configure(), which accepts a settings dialog and nothing else.
  win.prompter.dialogs.push_back([](QDialog& editor) {
    editor.show();
    // The editor's font buttons, found by the captions of their rows.
    for (const char* caption : {"标题字体：", "姓名字体："}) {
      // A font button is reached through the label that names it as its buddy. If none is found
      // the click is skipped, so the test fails without a crash.
      QAbstractButton* button = nullptr;
      for (QLabel* l : editor.findChildren<QLabel*>())
        if (l->text() == QString::fromUtf8(caption))
          button = qobject_cast<QAbstractButton*>(l->buddy());
      EXPECT_NE(button, nullptr) << caption;
      if (button) QTest::mouseClick(button, Qt::LeftButton);
    }
    return int(QDialog::Accepted);
  });
  // The editor opens and closes within this double-click, so its handler must be gone from the
  // queue afterwards.
  QTest::mouseDClick(Chart(*win), Qt::LeftButton, {}, QPoint(300, 300));
  ASSERT_TRUE(win.prompter.dialogs.empty()) << "the chart editor was not opened";
  ASSERT_EQ(Chart(*win)->look().titleFont.pointSize(), 60);

  Configure([](SettingsDialog& d) {
    QTest::mouseClick(d.okButton, Qt::LeftButton);
    return d.result();
  });
  EXPECT_EQ(Chart(*win)->look().titleFont.pointSize(), 60);
  const Settings s = file();
  // The settings dialog's own font buttons were not used; confirming it stores what the chart
  // carries.
  EXPECT_EQ(s.read(keys::TitleFontSize), 60);
  EXPECT_EQ(s.read(keys::TitleFontName), QStringLiteral("黑体"));
  EXPECT_EQ(s.read(keys::FontNameBottomAxis), QStringLiteral("宋体"));
  EXPECT_EQ(s.read(keys::FontSizeBottomAxis), 28);
  EXPECT_EQ(s.read(keys::FontColorBottomAxis), ColorToInt(names));
  // The subtitle font was not touched: not written.
  EXPECT_FALSE(s.exists(keys::SubtitleFontSize.name));

  // The old window is destroyed before a new one opens on the same project, so the fonts checked
  // below can only come from stored settings.
  win.w.reset();
  win.open();
  EXPECT_EQ(Chart(*win)->look().titleFont.pointSize(), 60);
  EXPECT_EQ(Chart(*win)->look().titleFont.family(), QStringLiteral("黑体"));
  EXPECT_EQ(Chart(*win)->look().axisFont.pointSize(), 28);
  EXPECT_EQ(Chart(*win)->look().axisColor, names);
  // A stored colour also keeps the axis from going back to its automatic colour.
  EXPECT_FALSE(Chart(*win)->look().axisColorAuto);
}

// 设置 opens in every phase, so the projector's look can be adjusted while
// counting; once a run is open or ended the seat count is shown but cannot
// be changed, and the dialog says why.
TEST_F(ConfigDialogTest, OpensInEveryPhaseWithTheSeatCountLockedOnceARunStarted) {
  win.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
  file().write("BDY", 2);
  win.open();
  // Runs the dialog once and confirms it. The title differs on each call, so finding it in the
  // file proves that this confirmation was stored.
  auto open = [&](bool locked, const QString& title) {
    SCOPED_TRACE(title.toStdString());
    ASSERT_TRUE(Action(*win, "settingsAction")->isVisible() &&
                Action(*win, "settingsAction")->isEnabled());
    win.prompter.dialogs.push_back([&](QDialog& d) {
      auto& dialog = dynamic_cast<SettingsDialog&>(d);
      dialog.show();
      EXPECT_EQ(dialog.seatsBox->value(), 2);
      EXPECT_EQ(dialog.seatsBox->isEnabled(), !locked);
      EXPECT_EQ(dialog.seatsLockedNote->isVisible(), locked);
      // An Up key would turn 2 into 3 if the locked box took it; the check of the stored seat
      // count after closing covers this too.
      if (locked) {
        EXPECT_EQ(dialog.seatsLockedNote->text(),
                  QStringLiteral("唱票已经开始，应选人数不能修改：它决定了哪些选票是废票。"));
        // Keys do not reach a disabled box.
        QTest::keyClick(dialog.seatsBox, Qt::Key_Up);
      }
      dialog.titleEdit->setText(title);
      QTest::mouseClick(dialog.okButton, Qt::LeftButton);
      return dialog.result();
    });
    Action(*win, "settingsAction")->trigger();
    ASSERT_TRUE(win.prompter.dialogs.empty());
    EXPECT_EQ(file().read(keys::Title), title);
    EXPECT_EQ(file().read(keys::Seats), 2);
  };
  open(false, QStringLiteral("未开始"));
  Action(*win, "startRunAction")->trigger();
  ASSERT_TRUE(win->session().runOpen());
  open(true, QStringLiteral("唱票中"));
  EXPECT_TRUE(win->session().runOpen());  // the settings never touch the run
  // Ending a run asks for confirmation, so the answer has to be waiting.
  win.prompter.answers.push_back(Prompter::Answer::Yes);
  Action(*win, "endRunAction")->trigger();
  ASSERT_FALSE(win->session().runOpen());
  // The run is no longer open, yet the seat count stays locked: what counts is that a run was
  // started.
  open(true, QStringLiteral("已结束"));
  EXPECT_FALSE(win->session().runOpen());
}

TEST_F(ConfigDialogTest, CancelledChoosersChangeNothing) {
  win.open();
  const ChartLook before = Chart(*win)->look();
  // As many cancelled answers as there are choosers opened below: three colours, four fonts and
  // one file. The empty queues checked later prove that each was used.
  win.prompter.colors = {std::nullopt, std::nullopt, std::nullopt};
  win.prompter.fonts = {std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  win.prompter.files = {QString()};
  Configure([](SettingsDialog& d) {
    const int start = d.gradientStartPanel->colorValue();
    const int face = d.buttonColorPanel->colorValue();
    const int yxp = d.validCountLabel->colorValue();
    QTest::mouseDClick(d.gradientStartPanel, Qt::LeftButton);
    QTest::mouseDClick(d.buttonColorPanel, Qt::LeftButton);
    QTest::mouseDClick(d.validCountLabel, Qt::LeftButton);
    EXPECT_EQ(d.gradientStartPanel->colorValue(), start);
    EXPECT_EQ(d.buttonColorPanel->colorValue(), face);
    EXPECT_EQ(d.validCountLabel->colorValue(), yxp);
    QAbstractButton* const fontButtons[] = {d.titleFontButton, d.subtitleFontButton,
                                            d.buttonFontButton, d.infoFontButton};
    for (QAbstractButton* b : fontButtons) b->click();
    // The name is filled in first, because a cancelled file dialog must keep it and not clear it.
    d.backImageEdit->setFileName(QStringLiteral("bg.jpg"));
    d.backImageEdit->browse->click();
    EXPECT_EQ(d.backImageEdit->fileName(), QStringLiteral("bg.jpg"));
    return int(QDialog::Rejected);
  });
  EXPECT_TRUE(win.prompter.colors.empty() && win.prompter.fonts.empty() &&
              win.prompter.files.empty());
  const ChartLook& after = Chart(*win)->look();
  EXPECT_EQ(after.gradientStart, before.gradientStart);
  EXPECT_EQ(after.titleFont, before.titleFont);
  EXPECT_EQ(after.subtitleFont, before.subtitleFont);
  // Some font pickers write to the file as soon as a font is chosen, so this also shows that
  // cancelling one writes nothing.
  EXPECT_TRUE(FileKeys().isEmpty());
}

TEST_F(ConfigDialogTest, ChosenColoursPreviewAndAreStoredOnOk) {
  win.open();
  // Used in the order of the double-clicks: gradient start, focus colour, invalid count.
  win.prompter.colors = {QColor(Qt::red), QColor(0x11, 0x22, 0x33), QColor(Qt::green)};
  win.prompter.files = {win.pf.path() + QStringLiteral("bg.png")};
  Configure([this](SettingsDialog& d) {
    QTest::mouseDClick(d.gradientStartPanel, Qt::LeftButton);
    // Colours are numbers with red in the lowest byte, so pure red is 255.
    EXPECT_EQ(d.gradientStartPanel->colorValue(), 255);
    EXPECT_EQ(Chart(*win)->look().gradientStart, QColor(Qt::red));
    QTest::mouseDClick(d.buttonFocusColorPanel, Qt::LeftButton);
    QTest::mouseDClick(d.invalidCountLabel, Qt::LeftButton);
    d.backImageEdit->browse->click();
    return int(QDialog::Accepted);
  });
  const Settings s = file();
  EXPECT_EQ(s.read(keys::StartColor), 255);
  // Red 0x11, green 0x22 and blue 0x33 are stored as 0x332211.
  EXPECT_EQ(s.read(keys::BtnsFocusColor), 0x332211);
  EXPECT_EQ(s.read(keys::WxpFontColor), ColorToInt(QColor(Qt::green)));
  EXPECT_EQ(s.read(keys::BackImage), win.pf.path() + QStringLiteral("bg.png"));
  EXPECT_EQ(Label(*win, "invalidCountLabel")->palette().color(QPalette::WindowText),
            QColor(Qt::green));
}

TEST_F(ConfigDialogTest, FontPickersOfSystemTabWriteAtOnceAndSurviveCancel) {
  win.open();
  Prompter::FontChoice buttons;
  buttons.family = QStringLiteral("楷体");
  buttons.pointSize = 14;
  buttons.color = Qt::red;
  Prompter::FontChoice labels;
  labels.family = QStringLiteral("仿宋");
  labels.pointSize = 20;
  win.prompter.fonts = {buttons, labels};
  Configure([this](SettingsDialog& d) {
    d.buttonFontButton->click();
    // Read while the dialog is still open, which shows that this picker does not wait for 确定.
    EXPECT_EQ(file().read(keys::FontNameBtns), QStringLiteral("楷体"));
    d.infoFontButton->click();
    return int(QDialog::Rejected);
  });
  // The pickers start from the stored font, empty face and 9 points when none.
  ASSERT_EQ(win.prompter.shown.size(), 3u);
  EXPECT_EQ(win.prompter.shown[1].text, QString());

  const Settings s = file();
  EXPECT_EQ(s.read(keys::FontNameBtns), QStringLiteral("楷体"));
  EXPECT_EQ(s.read(keys::FontSizeBtns), 14);
  EXPECT_EQ(s.read(keys::FontColorBtns), 255);
  // Looks for the key as it is spelled in the file.
  EXPECT_TRUE(FileKeys().contains(QStringLiteral("FontName_lbls")));
  EXPECT_EQ(s.read(keys::FontNameLbls), QStringLiteral("仿宋"));
  EXPECT_EQ(s.read(keys::FontSizeLbls), 20);
  // Cancel applied the file once more: the info labels carry the new font.
  EXPECT_EQ(Label(*win, "abstainedCountLabel")->font().family(), QStringLiteral("仿宋"));
  // Its size as far as the row fits this (small) screen.
  EXPECT_GT(QFontInfo(Label(*win, "abstainedCountLabel")->font()).pixelSize(), 12);
  EXPECT_FALSE(s.exists("Title"));
}

TEST_F(ConfigDialogTest, MarkButtonsFollowTopHeightAndIconOnlyWhileShown) {
  win.pf.addCandidates({QStringLiteral("甲"), QStringLiteral("乙")});
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "buttons shown" : "buttons hidden");
    win.open();
    Action(*win, "startRunAction")->trigger();
    // Fires the rebuild timer by hand, so the mark buttons exist now without a wait.
    Fire(Timer(*win, "buttonRebuildTimer"));
    // The pointers belong to this window and are not used after the reset at the end of the round.
    const std::vector<MarkButton*> buttons = MarkButtons(*win);
    ASSERT_GE(buttons.size(), 2u);
    for (MarkButton* b : buttons) {
      // Puts the buttons at the place the file's settings give, top 10 and height 50, so that a
      // preview to 30 and 60 can be told apart.
      b->setGeometry(b->x(), 10, b->width(), 50);
      b->setLayout(MarkButton::Layout::GlyphLeft);
      b->setVisible(shown);
    }
    // Top, height and glyph place: the preview's while shown, else the file's.
    const auto expectPlaced = [&](bool preview) {
      for (MarkButton* b : buttons) {
        EXPECT_EQ(b->y(), preview ? 30 : 10);
        EXPECT_EQ(b->height(), preview ? 60 : 50);
        EXPECT_EQ(b->layout(),
                  preview ? MarkButton::Layout::GlyphTop : MarkButton::Layout::GlyphLeft);
      }
    };
    Configure([&](SettingsDialog& d) {
      d.buttonTopBox->setValue(30);
      d.buttonHeightBox->setValue(60);
      d.glyphLayoutBox->setCurrentIndex(1);
      // Hidden buttons must not follow the preview, so in the second round they are expected where
      // they were.
      expectPlaced(shown);
      return int(QDialog::Rejected);
    });
    // Cancel puts them back as the file has them.
    expectPlaced(false);
    EXPECT_FALSE(file().exists("top_btns"));
    // Destroys the window so that the second round opens a new one.
    win.w.reset();
  }
}

TEST_F(ConfigDialogTest, NumericBoxesTakeOnlyUsableValues) {
  Settings s = file();
  // 5000 and -300 lie outside the ranges of their boxes, as does the margin that follows.
  s.write("Height_btns", 5000);
  s.write("top_btns", -300);
  s.write("MarginBottom", 100000);
  win.open();
  Configure([](SettingsDialog& d) {
    // Out-of-range stored values open clamped.
    EXPECT_EQ(d.buttonHeightBox->value(), SettingsDialog::kButtonHeightMax);
    EXPECT_EQ(d.buttonTopBox->value(), SettingsDialog::kButtonTopMin);
    EXPECT_EQ(d.marginBottomBox->value(), SettingsDialog::marginBottomMax());

    const struct {
      QSpinBox* box;
      int min;
      int max;
    } boxes[] = {
        {d.seatsBox, 0, SettingsDialog::kSeatsMax},
        {d.marginBottomBox, 0, SettingsDialog::marginBottomMax()},
        {d.buttonTopBox, SettingsDialog::kButtonTopMin, SettingsDialog::kButtonTopMax},
        {d.buttonHeightBox, SettingsDialog::kButtonHeightMin, SettingsDialog::kButtonHeightMax}};
    for (const auto& b : boxes) {
      SCOPED_TRACE(b.box->objectName().toStdString());
      // Far outside on purpose: the box must stop at its limit.
      b.box->setValue(b.min - 1000);
      EXPECT_EQ(b.box->value(), b.min);
      // The upper limit comes last, which leaves the height box at the clamped value it opened
      // with. The check at the end that 5000 is still stored depends on this order.
      b.box->setValue(b.max + 100000);
      EXPECT_EQ(b.box->value(), b.max);
    }
    // The limit comes from a function, so no exact value is expected; below 10000 it still leaves
    // the stored 100000 out of range.
    EXPECT_LT(SettingsDialog::marginBottomMax(), 10000);
    // Typing a minus sign into the seat count is refused; 0 is taken.
    d.seatsBox->setValue(4);
    d.seatsBox->selectAll();
    // The minus is refused while the 4 is still selected, then the 2 replaces it, giving 2 and not
    // 42 or -2.
    QTest::keyClicks(d.seatsBox, QStringLiteral("-2"));
    EXPECT_EQ(d.seatsBox->value(), 2);
    d.seatsBox->setValue(0);
    return int(QDialog::Accepted);
  });
  // Zero seats is a value of its own: it is stored and reaches the run state.
  EXPECT_EQ(file().read(keys::Seats), 0);
  EXPECT_EQ(win->session().runState().seats, 0);
  // Left at the value shown: what the window uses stays stored.
  EXPECT_EQ(file().read(keys::HeightBtns), 5000);
}

}  // namespace
}  // namespace qm
