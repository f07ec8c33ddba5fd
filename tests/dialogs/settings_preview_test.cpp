/*
 * Operates the settings dialog through its widgets and compares the look it previews with the look
 * its settings file gives. The preview callback keeps the latest look, and LookFromSettings builds
 * the other from a settings file laid over a chart look. ScriptedPrompter stands in for the
 * colour, font and file pickers, so its answers are queued before the click that asks for them.
 * Saving takes two steps, accepting with okButton and then calling storeValues, while cancelButton
 * leads back to the stored look.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>

#include "dialogs/settings_dialog.h"
#include "display/results_chart.h"
#include "settings/display_look.h"
#include "support/counting_window.h"

namespace qm {
namespace {

using test::Chart;
using test::FontChoiceOf;
using test::CountingWindow;
using test::ProgramFolder;
using test::ScriptedPrompter;

// Finds a child by object name and type, where T may be a base class, so QAbstractButton serves
// for check boxes and push buttons alike. A miss is reported by name with EXPECT, because gtest's
// ASSERT macros cannot be used in a function that returns a value.
template <typename T>
T* Find(QWidget& d, const char* name) {
  T* w = d.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// What the dialog shows while a value is changed is what the window shows
// once 确定 has stored it: the saved file, applied over the chart as the
// preview left it, gives the same look again.
TEST(SettingsPreview, ShowsWhatSavingWouldShow) {
  // A change runs on the dialog already shown and must alter at least one value of the look,
  // because the loop below rejects a case whose preview equals the stored look.
  const struct {
    const char* what;
    std::function<void(QWidget&, ScriptedPrompter&)> change;
  } cases[] = {
      {"3D off", [](QWidget& d, ScriptedPrompter&) { Find<QAbstractButton>(d, "view3DBox")->click(); }},
      {"margin",
       [](QWidget& d, ScriptedPrompter&) { Find<QSpinBox>(d, "marginBottomBox")->setValue(260); }},
      {"gradient colours and direction",
       [](QWidget& d, ScriptedPrompter& p) {
         // Two double-clicks open two pickers, so both colours are queued first.
         p.colors = {QColor(0x10, 0x20, 0x30), QColor(0xA0, 0x00, 0x40)};
         QTest::mouseDClick(Find<QWidget>(d, "gradientStartPanel"), Qt::LeftButton);
         QTest::mouseDClick(Find<QWidget>(d, "gradientEndPanel"), Qt::LeftButton);
         Find<QComboBox>(d, "gradientDirectionBox")->setCurrentIndex(3);
       }},
      {"label colour",
       [](QWidget& d, ScriptedPrompter& p) {
         p.colors = {QColor(Qt::darkGreen)};
         QTest::mouseDClick(Find<QWidget>(d, "invalidCountLabel"), Qt::LeftButton);
       }},
      {"button height and glyph",
       [](QWidget& d, ScriptedPrompter&) {
         // Spin boxes and combo boxes emit their change signals when set from code too, so no
         // typing has to be simulated here.
         Find<QSpinBox>(d, "buttonHeightBox")->setValue(70);
         Find<QSpinBox>(d, "buttonTopBox")->setValue(25);
         Find<QComboBox>(d, "glyphLayoutBox")->setCurrentIndex(1);
         Find<QComboBox>(d, "transparentModeBox")->setCurrentIndex(2);
       }},
      {"button font (stored at once)",
       [](QWidget& d, ScriptedPrompter& p) {
         // This font reaches the file before 确定. The stored look is taken before the change runs,
         // so the preview still differs from it.
         p.fonts = {FontChoiceOf("黑体", 14, Qt::blue)};
         Find<QAbstractButton>(d, "buttonFontButton")->click();
       }},
      {"title text and fonts",
       [](QWidget& d, ScriptedPrompter& p) {
         QLineEdit* title = Find<QLineEdit>(d, "titleEdit");
         // With the old title selected, the first typed character replaces it and the rest are
         // appended.
         title->selectAll();
         const QString typed = QStringLiteral("第五届");
         // Typed as key events because setText would not emit textEdited. Chinese characters have
         // no key code of their own, so Key_unknown carries them as text.
         for (int i = 0; i < typed.size(); ++i)
           QTest::sendKeyEvent(QTest::Click, title, Qt::Key_unknown, typed.mid(i, 1), Qt::NoModifier);
         // One answer for each of the two font buttons. A leading @ names the vertical variant of
         // a font on Windows, so such a name goes through saving and reading as well.
         p.fonts = {FontChoiceOf("宋体", 40, Qt::darkRed), FontChoiceOf("@黑体", 20, Qt::darkBlue)};
         Find<QAbstractButton>(d, "titleFontButton")->click();
         Find<QAbstractButton>(d, "axisFontButton")->click();
       }},
      {"automatic sizing",
       [](QWidget& d, ScriptedPrompter&) { Find<QAbstractButton>(d, "autoSizeBox")->click(); }},
      {"info row off, ballot number on",
       [](QWidget& d, ScriptedPrompter&) {
         Find<QAbstractButton>(d, "showInfoRowBox")->click();
         Find<QAbstractButton>(d, "showBallotNumberBox")->click();
         Find<QAbstractButton>(d, "showLastBallotBox")->click();
       }},
      {"background picture",
       [](QWidget& d, ScriptedPrompter& p) {
         p.files = {QStringLiteral("bg.png")};
         Find<FileNameEdit>(d, "backImageEdit")->browse->click();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new window and folder for each case, so that no setting saved by one case becomes the
    // stored look of the next.
    CountingWindow win;
    const ProgramFolder& folder = win.pf;
    win.pf.addCandidates({QStringLiteral("张三"), QStringLiteral("李四")});
    // Made in the program folder for the background case, whose file picker answers with the bare
    // name bg.png.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0x33, 0x66, 0x99));
    ASSERT_TRUE(picture.save(folder.path() + QStringLiteral("bg.png")));
    ScriptedPrompter& prompter = win.prompter;
    OperatorConsole& main = win.open();
    // Both looks are taken before the dialog exists, as the state the preview has to depart from.
    const ChartLook chart = Chart(main)->look();
    const DisplayLook stored = LookFromSettings(main.settings(), folder.path(), chart);

    // Empty until the callback first runs, which tells a missing preview from an unchanged one.
    // Declared before the dialog, it outlives the callback that refers to it.
    std::optional<DisplayLook> previewed;
    SettingsDialog dialog(
        main.session(), prompter, folder.path(), chart,
        [&](const DisplayLook& look) { previewed = look; }, nullptr);
    dialog.show();
    c.change(dialog, prompter);
    ASSERT_TRUE(previewed.has_value()) << "nothing was previewed";
    // Without this, a dialog that previewed the stored look and saved nothing would pass the
    // comparison at the end.
    EXPECT_NE(*previewed, stored) << "the preview shows no change";
    EXPECT_EQ(*previewed, dialog.look());

    QTest::mouseClick(Find<QAbstractButton>(dialog, "okButton"), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // Accepting only closes the dialog with its result. The values are written by this separate
    // call, which the code that opened the dialog has to make.
    dialog.storeValues();
    const Settings saved(folder.iniPath());
    // The chart part of the preview serves as the base here, not the chart look from before the
    // change.
    EXPECT_EQ(LookFromSettings(saved, folder.path(), previewed->chart), *previewed);
    EXPECT_TRUE(prompter.errors().isEmpty());
  }
}

// 取消 previews the stored look again, over the chart as it was opened.
TEST(SettingsPreview, CancelShowsTheStoredLook) {
  CountingWindow win;
  const ProgramFolder& folder = win.pf;
  ScriptedPrompter& prompter = win.prompter;
  OperatorConsole& main = win.open();
  const ChartLook chart = Chart(main)->look();
  std::optional<DisplayLook> previewed;
  SettingsDialog dialog(
      main.session(), prompter, folder.path(), chart,
      [&](const DisplayLook& look) { previewed = look; }, nullptr);
  dialog.show();
  // Gives cancelling something to undo: the preview now holds 222 while the file has no
  // MarginBottom.
  Find<QSpinBox>(dialog, "marginBottomBox")->setValue(222);
  ASSERT_TRUE(previewed.has_value());
  EXPECT_EQ(previewed->chart.marginBottom, 222);
  QTest::mouseClick(Find<QAbstractButton>(dialog, "cancelButton"), Qt::LeftButton);
  // The variable still held the look with margin 222, so it can match the stored look only if
  // cancelling called the callback once more.
  EXPECT_EQ(*previewed, LookFromSettings(main.settings(), folder.path(), chart));
  // The key must be absent, not merely back at its old value, so cancelling may not write defaults
  // either.
  EXPECT_FALSE(Settings(folder.iniPath()).exists("MarginBottom"));
}

}  // namespace
}  // namespace qm
