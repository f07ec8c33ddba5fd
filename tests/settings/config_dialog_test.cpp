/*
 * Drives the settings dialog through a real main window and checks three places: the dialog's
 * controls, the window's live state and the settings file. A test writes any stored values first,
 * then starts the window, then hands over a callback that plays the user and returns the dialog's
 * result. The window's own menu command opens the dialog, so loading, previewing and applying all
 * run as they do in the program. Fonts, colours and file names that a user would pick come from
 * queues in the prompter, which must be filled before the click that uses them.
 */
#include "settings/config_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/main_window.h"
#include "display/chart_widget.h"
#include "display/mark_button.h"
#include "settings/colors.h"
#include "support/scripted_prompter.h"
#include "support/test_util.h"

namespace qm {
namespace {

using test::ProgramFolder;
using test::ScriptedPrompter;

// The window is declared last, so it is destroyed first, while the prompter and folder it was
// built with still exist.
class ConfigDialogTest : public ::testing::Test {
 protected:
  ProgramFolder folder;
  ScriptedPrompter prompter;
  std::unique_ptr<Tfrm_main> main;

  // Makes a new Settings object on each call, so a check after the dialog does not depend on one
  // created before it ran.
  Settings file() const { return Settings(folder.iniPath()); }

  // Values a test wants loaded at start-up must be in the file before this call. FormCreate is
  // called by hand, right after construction.
  void Start() {
    main = std::make_unique<Tfrm_main>(folder.path(), prompter);
    main->FormCreate();
  }

  // Runs the "设置" command with the dialog driven by `drive`, which returns
  // the dialog's result.
  void Configure(const std::function<int(Tfrm_config&)>& drive) {
    // Queued before the click because the command runs the dialog to its end before returning.
    // That is also why callbacks may capture a test's local variables by reference. The callback
    // itself is copied into the queued function.
    prompter.dialogs.push_back([drive](QDialog& d) {
      auto* dialog = dynamic_cast<Tfrm_config*>(&d);
      EXPECT_NE(dialog, nullptr);
      // EXPECT_NE records a failure but carries on, so this return is what keeps a null pointer
      // from being used below.
      if (!dialog) return int(QDialog::Rejected);
      // Shown before the callback runs, since clicks, key events and the visibility checks need a
      // visible dialog.
      dialog->show();
      return drive(*dialog);
    });
    main->N_configClick();
    // A handler still in the queue means the command never opened the dialog, and the expectations
    // inside the callback never ran. ASSERT leaves only this helper; the calling test continues.
    ASSERT_TRUE(prompter.dialogs.empty()) << "the dialog was not shown";
  }

  // Key names of section SYSTEM in file order, as spelled in the file.
  QStringList FileKeys() const {
    // Reads the raw bytes instead of asking Settings, whose lookup ignores case and so cannot
    // reveal spelling or order.
    QStringList keys;
    bool inSystem = false;
    for (const QString& raw :
         QString::fromUtf8(test::ReadAll(folder.iniPath())).split(QLatin1Char('\n'))) {
      const QString line = raw.trimmed();
      if (line.startsWith(QLatin1Char('['))) {
        // Each section header sets the flag afresh, so keys of a section after SYSTEM are left out
        // again.
        inSystem = line.compare(QStringLiteral("[SYSTEM]"), Qt::CaseInsensitive) == 0;
      } else if (inSystem && line.contains(QLatin1Char('='))) {
        // Takes the text before the first equals sign: "Title=a=b" gives "Title".
        keys << line.section(QLatin1Char('='), 0, 0);
      }
    }
    return keys;
  }
};

TEST_F(ConfigDialogTest, OkWithoutSettingsFileWritesEveryKeyInOrderWithDialogFallbacks) {
  Start();
  Configure([](Tfrm_config& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("设置"));
    EXPECT_EQ(d.PageControl1->currentIndex(), 0);
    EXPECT_EQ(d.PageControl1->tabText(0), QStringLiteral("系统"));
    EXPECT_EQ(d.PageControl1->tabText(1), QStringLiteral("柱状图"));
    // With no stored key the dialog falls back to 45, not to the 50 that the ordinary button
    // height key gives. The bar colour box below likewise has its own fallback, checked instead of
    // off.
    EXPECT_EQ(d.edt_height_btns->value(), 45);
    EXPECT_TRUE(d.cb_BarColor->isChecked());
    EXPECT_TRUE(d.edt_title->text().isEmpty());
    return int(QDialog::Accepted);
  });

  const QStringList expected = {QStringLiteral("Title"),
                                QStringLiteral("SubTitle"),
                                QStringLiteral("Checkall"),
                                QStringLiteral("ShowNo"),
                                QStringLiteral("AutoConfig"),
                                QStringLiteral("DoubleScreen"),
                                QStringLiteral("ShowInfoLbls"),
                                QStringLiteral("View3D"),
                                QStringLiteral("View3DWalls"),
                                QStringLiteral("BarPen"),
                                QStringLiteral("BarColor"),
                                QStringLiteral("StartColor"),
                                QStringLiteral("EndColor"),
                                QStringLiteral("direction"),
                                QStringLiteral("MarginBottom"),
                                QStringLiteral("BDY"),
                                QStringLiteral("top_btns"),
                                QStringLiteral("Height_btns"),
                                QStringLiteral("ICON"),
                                QStringLiteral("TransparentMode"),
                                QStringLiteral("btnsColor"),
                                QStringLiteral("btnsFocusColor"),
                                QStringLiteral("titlefontname"),
                                QStringLiteral("titlefontsize"),
                                QStringLiteral("titlefontColor"),
                                QStringLiteral("Subtitlefontname"),
                                QStringLiteral("Subtitlefontsize"),
                                QStringLiteral("SubtitlefontColor"),
                                QStringLiteral("FontName_BottomAxis"),
                                QStringLiteral("FontSize_BottomAxis"),
                                QStringLiteral("FontColor_BottomAxis"),
                                QStringLiteral("alternate"),
                                QStringLiteral("BackImage"),
                                QStringLiteral("yxpFontColor"),
                                QStringLiteral("wxpFontColor"),
                                QStringLiteral("qxpFontColor"),
                                QStringLiteral("BDYFontColor"),
                                QStringLiteral("AllFontColor"),
                                QStringLiteral("NOFontColor")};
  // Comparing whole lists catches a changed spelling or order as well as a lost, extra or repeated
  // key.
  EXPECT_EQ(FileKeys(), expected);

  const Settings s = file();
  // Colours are stored with red in the lowest byte: 16777215 is 0xFFFFFF, white, and 16711680 is
  // 0xFF0000, which is blue here rather than red.
  const struct {
    const char* key;
    int value;
  } ints[] = {{"Height_btns", 45},
              {"BarColor", 1},
              {"View3D", 1},
              {"View3DWalls", 1},
              {"BarPen", 1},
              {"ShowInfoLbls", 1},
              {"StartColor", 16777215},
              {"EndColor", 16711680},
              {"MarginBottom", 140},
              {"BDY", 5},
              {"top_btns", 10},
              {"btnsColor", kClBtnFace},
              {"btnsFocusColor", kClBtnFace},
              {"titlefontsize", 32},
              {"Subtitlefontsize", 36},
              {"FontSize_BottomAxis", 18}};
  // The default of -12345 matches no expected value, so a key absent from the file fails here
  // instead of passing through its fallback. The "?" in the text reads below does the same job.
  for (const auto& c : ints) EXPECT_EQ(s.read(IntKey{c.key, -12345}), c.value) << c.key;
  EXPECT_EQ(s.read(TextKey{"titlefontname", "?"}), QStringLiteral("宋体"));
  EXPECT_EQ(s.read(TextKey{"FontName_BottomAxis", "?"}), QStringLiteral("黑体"));
  // The bar-colour mode is on once the file says so.
  EXPECT_TRUE(main->BarColorMode);
}

TEST_F(ConfigDialogTest, OpensWithStoredValuesAndTheWindowsInMemoryState) {
  Settings s = file();
  s.write("Title", QStringLiteral("第三届理事会选举"));
  s.write("SubTitle", QStringLiteral("唱票现场"));
  s.write("BDY", 7);
  s.write("Checkall", true);
  // The numbers for direction and transparency are checked below against the visible text of the
  // boxes, so reordering the entries would fail the test even if the indexes still matched.
  s.write("direction", 7);
  s.write("ICON", 3);  // anything but 0 puts the picture above
  s.write("TransparentMode", 2);
  s.write("BackImage", QStringLiteral("bg.jpg"));
  s.write("yxpFontColor", 255);
  s.write("BarColor", false);
  Start();
  main->SeatCount = 3;  // the dialog shows the seat count in effect, not the file's
  Configure([](Tfrm_config& d) {
    EXPECT_EQ(d.edt_title->text(), QStringLiteral("第三届理事会选举"));
    EXPECT_EQ(d.edt_Subtitle->text(), QStringLiteral("唱票现场"));
    EXPECT_EQ(d.edt_BDY->value(), 3);
    EXPECT_TRUE(d.cb_Checkall->isChecked());
    EXPECT_EQ(d.cbb_direction->currentText(), QStringLiteral("辐射"));
    EXPECT_EQ(d.Cbb_icon->currentText(), QStringLiteral("上"));
    EXPECT_EQ(d.cbb_TransparentMode->currentText(), QStringLiteral("不透明"));
    EXPECT_EQ(d.file_back->fileName(), QStringLiteral("bg.jpg"));
    // The stored 255 is 0x0000FF, and with red in the lowest byte that is pure red.
    EXPECT_EQ(d.lbl_yxp->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(d.cb_BarColor->isChecked());
    return int(QDialog::Rejected);
  });
}

TEST_F(ConfigDialogTest, TitleFollowsEveryKeystrokeAndCancelUndoesThePreview) {
  file().write("Title", QStringLiteral("旧标题"));
  Start();
  // Kept as a copy, because the previews change the chart's look while the dialog is open and the
  // comparison needs the earlier state.
  const ChartLook before = main->DBChart->look();
  ASSERT_EQ(main->DBChart->titleText(), QStringLiteral("旧标题\r\n"));
  Configure([this, &before](Tfrm_config& d) {
    // With the old title selected, the first character replaces it instead of being added to it.
    d.edt_title->selectAll();
    const QString typed = QStringLiteral("新一届");
    for (int i = 0; i < typed.size(); ++i) {
      // These characters have no Qt key code, so the text carried by the event is what gets typed.
      // The title is checked after each one: 新, then 新一, then 新一届.
      QTest::sendKeyEvent(QTest::Click, d.edt_title, Qt::Key_unknown, typed.mid(i, 1),
                          Qt::NoModifier);
      EXPECT_EQ(main->DBChart->look().titleLines, QStringList{typed.left(i + 1)});
    }
    d.edt_Subtitle->setText(QStringLiteral("副"));
    d.edt_MarginBottom->setValue(200);
    // The boxes are flipped rather than set, so each one really changes whatever state it opened
    // in.
    d.cb_view3D->setChecked(!d.cb_view3D->isChecked());
    d.cb_BarPen->setChecked(!d.cb_BarPen->isChecked());
    d.cb_alternate->setChecked(!d.cb_alternate->isChecked());
    d.cbb_direction->setCurrentIndex(4);
    d.cb_autoconfig->setChecked(true);
    const ChartLook& live = main->DBChart->look();
    EXPECT_EQ(live.subtitleLines, QStringList{QStringLiteral("副")});
    EXPECT_EQ(live.marginBottom, 200);
    EXPECT_NE(live.view3D, before.view3D);
    EXPECT_NE(live.barPen, before.barPen);
    EXPECT_NE(live.alternate, before.alternate);
    EXPECT_EQ(live.gradientDirection, 4);
    EXPECT_TRUE(main->AutoConfig);
    return int(QDialog::Rejected);
  });
  const ChartLook& after = main->DBChart->look();
  EXPECT_EQ(main->DBChart->titleText(), QStringLiteral("旧标题\r\n"));
  EXPECT_EQ(after.subtitleLines, before.subtitleLines);
  EXPECT_EQ(after.marginBottom, before.marginBottom);
  EXPECT_EQ(after.view3D, before.view3D);
  EXPECT_EQ(after.barPen, before.barPen);
  EXPECT_EQ(after.alternate, before.alternate);
  EXPECT_EQ(after.gradientDirection, before.gradientDirection);
  EXPECT_FALSE(main->AutoConfig);
  // The test never wrote this key, so finding it would mean the preview of 200 had reached the
  // file.
  EXPECT_FALSE(file().exists("MarginBottom"));
}

TEST_F(ConfigDialogTest, AxisFontWithAtFaceStandsNamesUpright) {
  Start();
  ASSERT_EQ(main->DBChart->look().axisAngle, 0);
  auto font = [](const char* face, int size) {
    Prompter::FontChoice f;
    f.family = QString::fromUtf8(face);
    f.pointSize = size;
    f.color = Qt::darkRed;
    return f;
  };
  // Each click takes the next entry: @黑体 turns the names to 270 degrees, 宋体 returns them to 0, the
  // empty entry is a cancelled dialog, and @宋体 turns them again.
  prompter.fonts = {font("@黑体", 20), font("宋体", 16), std::nullopt, font("@宋体", 22)};
  Configure([this](Tfrm_config& d) {
    const auto angleAfterClick = [&] {
      d.btn_font_bottom->click();
      return main->DBChart->look().axisAngle;
    };
    EXPECT_EQ(angleAfterClick(), 270);
    EXPECT_EQ(main->DBChart->look().axisFont.family(), QStringLiteral("@黑体"));
    EXPECT_EQ(angleAfterClick(), 0);
    EXPECT_EQ(angleAfterClick(), 0) << "a cancelled font dialog changes nothing";
    // Size 16 belongs to the second choice, which shows that the cancelled third one left the font
    // alone as well as the angle.
    EXPECT_EQ(main->DBChart->look().axisFont.pointSize(), 16);
    EXPECT_EQ(angleAfterClick(), 270);

    d.RzBitBtn2->click();
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(prompter.messages(),
            QStringList{QStringLiteral(
                "候选人竖向显示设置方法：\r\n\r\n字体选择一个带@的(可以在正常字体前面自己加)。")});
  const Settings s = file();
  EXPECT_EQ(s.read(keys::FontNameBottomAxis), QStringLiteral("@宋体"));
  EXPECT_EQ(s.read(keys::FontSizeBottomAxis), 22);
  EXPECT_EQ(s.read(keys::FontColorBottomAxis), ColorToInt(QColor(Qt::darkRed)));
  EXPECT_EQ(main->DBChart->look().axisAngle, 270);  // and so after applying the file
}

TEST_F(ConfigDialogTest, CancelledChoosersChangeNothing) {
  Start();
  const ChartLook before = main->DBChart->look();
  // One empty answer for each double-click below, and one in the next list for each font button.
  // The queues must be used up at the end, which proves that the choosers really opened.
  prompter.colors = {std::nullopt, std::nullopt, std::nullopt};
  prompter.fonts = {std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  prompter.files = {QString()};
  Configure([](Tfrm_config& d) {
    const int start = d.pnl_StartColor->colorValue();
    const int face = d.pnl_btns_color->colorValue();
    const int yxp = d.lbl_yxp->colorValue();
    QTest::mouseDClick(d.pnl_StartColor, Qt::LeftButton);
    QTest::mouseDClick(d.pnl_btns_color, Qt::LeftButton);
    QTest::mouseDClick(d.lbl_yxp, Qt::LeftButton);
    EXPECT_EQ(d.pnl_StartColor->colorValue(), start);
    EXPECT_EQ(d.pnl_btns_color->colorValue(), face);
    EXPECT_EQ(d.lbl_yxp->colorValue(), yxp);
    QAbstractButton* const fontButtons[] = {d.btn_font_title, d.btn_font_SubTitle, d.btn_font_btns,
                                            d.RzBitBtn1};
    for (QAbstractButton* b : fontButtons) b->click();
    // Gives the field a name first, so a cancelled browse that cleared it would be noticed.
    d.file_back->setFileName(QStringLiteral("bg.jpg"));
    d.file_back->browse->click();
    EXPECT_EQ(d.file_back->fileName(), QStringLiteral("bg.jpg"));
    return int(QDialog::Rejected);
  });
  EXPECT_TRUE(prompter.colors.empty() && prompter.fonts.empty() && prompter.files.empty());
  const ChartLook& after = main->DBChart->look();
  EXPECT_EQ(after.gradientStart, before.gradientStart);
  EXPECT_EQ(after.titleFont, before.titleFont);
  EXPECT_EQ(after.subtitleFont, before.subtitleFont);
  // Two of the font buttons write to the file as soon as a font is chosen, so this also shows that
  // cancelling them writes nothing.
  EXPECT_TRUE(FileKeys().isEmpty());
}

TEST_F(ConfigDialogTest, ChosenColoursPreviewAndAreStoredOnOk) {
  Start();
  // Used in click order: start colour, focus colour, label colour. The second has three different
  // parts, so swapped red and blue would show: it must be stored as 0x332211.
  prompter.colors = {QColor(Qt::red), QColor(0x11, 0x22, 0x33), QColor(Qt::green)};
  prompter.files = {folder.path() + QStringLiteral("bg.png")};
  Configure([this](Tfrm_config& d) {
    QTest::mouseDClick(d.pnl_StartColor, Qt::LeftButton);
    EXPECT_EQ(d.pnl_StartColor->colorValue(), 255);
    EXPECT_EQ(main->DBChart->look().gradientStart, QColor(Qt::red));
    QTest::mouseDClick(d.pnl_btns_FocusColor, Qt::LeftButton);
    QTest::mouseDClick(d.lbl_wxp, Qt::LeftButton);
    d.file_back->browse->click();
    return int(QDialog::Accepted);
  });
  const Settings s = file();
  EXPECT_EQ(s.read(keys::StartColor), 255);
  EXPECT_EQ(s.read(keys::BtnsFocusColor), 0x332211);
  EXPECT_EQ(s.read(keys::WxpFontColor), ColorToInt(QColor(Qt::green)));
  EXPECT_EQ(s.read(keys::BackImage), folder.path() + QStringLiteral("bg.png"));
  EXPECT_EQ(main->lbl_wxp->palette().color(QPalette::WindowText), QColor(Qt::green));
}

TEST_F(ConfigDialogTest, FontPickersOfSystemTabWriteAtOnceAndSurviveCancel) {
  Start();
  Prompter::FontChoice buttons;
  buttons.family = QStringLiteral("楷体");
  buttons.pointSize = 14;
  buttons.color = Qt::red;
  Prompter::FontChoice labels;
  labels.family = QStringLiteral("仿宋");
  labels.pointSize = 20;
  prompter.fonts = {buttons, labels};
  Configure([this](Tfrm_config& d) {
    d.btn_font_btns->click();
    // Read while the dialog is still open, so the value cannot come from OK or Cancel handling.
    EXPECT_EQ(file().read(keys::FontNameBtns), QStringLiteral("楷体"));
    d.RzBitBtn1->click();
    return int(QDialog::Rejected);
  });
  // The pickers start from the stored font, empty face and 9 points when none.
  ASSERT_EQ(prompter.shown.size(), 3u);
  EXPECT_EQ(prompter.shown[1].text, QString());

  const Settings s = file();
  EXPECT_EQ(s.read(keys::FontNameBtns), QStringLiteral("楷体"));
  EXPECT_EQ(s.read(keys::FontSizeBtns), 14);
  EXPECT_EQ(s.read(keys::FontColorBtns), 255);
  // Checks the exact spelling in the file, which the reads around it would accept in any case.
  EXPECT_TRUE(FileKeys().contains(QStringLiteral("FontName_lbls")));
  EXPECT_EQ(s.read(keys::FontNameLbls), QStringLiteral("仿宋"));
  EXPECT_EQ(s.read(keys::FontSizeLbls), 20);
  // Cancel applied the file once more: the info labels carry the new font.
  EXPECT_EQ(main->lbl_qxp->font().family(), QStringLiteral("仿宋"));
  EXPECT_EQ(main->lbl_qxp->font().pointSize(), 20);
  // The fonts were kept, but Cancel still did not store the dialog's other fields.
  EXPECT_FALSE(s.exists("Title"));
}

TEST_F(ConfigDialogTest, MarkButtonsFollowTopHeightAndIconOnlyWhileShown) {
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "buttons shown" : "buttons hidden");
    Start();
    for (int i = 0; i < 2; ++i) {
      auto* b = new MarkButton(main->pnl);
      b->setGeometry(10 + 80 * i, 10, 70, 50);
      b->setLayout(MarkButton::Layout::GlyphLeft);
      b->setVisible(shown);
      main->MarkButtons.push_back(b);
    }
    Configure([](Tfrm_config& d) {
      d.edt_top_btns->setValue(30);
      d.edt_height_btns->setValue(60);
      d.Cbb_icon->setCurrentIndex(1);
      return int(QDialog::Rejected);
    });
    // Cancel does not move them back; they keep the preview until rebuilt.
    for (MarkButton* b : main->MarkButtons) {
      // Only the vertical values follow the dialog: top goes from 10 to 30 and height from 50 to
      // 60, while x and width stay. Hidden buttons keep their old geometry and layout.
      EXPECT_EQ(b->geometry(), shown ? QRect(b->x(), 30, 70, 60) : QRect(b->x(), 10, 70, 50));
      EXPECT_EQ(b->layout(), shown ? MarkButton::Layout::GlyphTop : MarkButton::Layout::GlyphLeft);
    }
    EXPECT_FALSE(file().exists("top_btns"));
    main->MarkButtons.clear();
    // Destroys this window before the next pass builds another. Assigning in Start alone would
    // construct the new window while the old one still existed.
    main.reset();
  }
}

TEST_F(ConfigDialogTest, NumericBoxesTakeOnlyUsableValues) {
  Settings s = file();
  s.write("Height_btns", 5000);
  s.write("top_btns", -300);
  s.write("MarginBottom", 100000);
  Start();
  Configure([](Tfrm_config& d) {
    // Out-of-range stored values open clamped.
    EXPECT_EQ(d.edt_height_btns->value(), Tfrm_config::kButtonHeightMax);
    EXPECT_EQ(d.edt_top_btns->value(), Tfrm_config::kButtonTopMin);
    EXPECT_EQ(d.edt_MarginBottom->value(), Tfrm_config::MarginBottomMax());

    const struct {
      QSpinBox* box;
      int min;
      int max;
    } boxes[] = {{d.edt_BDY, 0, Tfrm_config::kSeatsMax},
                 {d.edt_MarginBottom, 0, Tfrm_config::MarginBottomMax()},
                 {d.edt_top_btns, Tfrm_config::kButtonTopMin, Tfrm_config::kButtonTopMax},
                 {d.edt_height_btns, Tfrm_config::kButtonHeightMin, Tfrm_config::kButtonHeightMax}};
    for (const auto& b : boxes) {
      SCOPED_TRACE(b.box->objectName().toStdString());
      // Pushes each box past both ends and expects the nearest limit. The loop leaves each box at
      // its maximum, which is why the button height is stored as the maximum at the end.
      b.box->setValue(b.min - 1000);
      EXPECT_EQ(b.box->value(), b.min);
      b.box->setValue(b.max + 100000);
      EXPECT_EQ(b.box->value(), b.max);
    }
    // Confirms that the 100000 stored above really lay outside the range, so opening the dialog
    // had to clamp it.
    EXPECT_LT(Tfrm_config::MarginBottomMax(), 10000);
    // Typing a minus sign into the seat count is refused; 0 is taken.
    d.edt_BDY->setValue(4);
    d.edt_BDY->selectAll();
    // The refused minus leaves the 4 selected, so the following 2 replaces it and the value is 2,
    // neither -2 nor 42.
    QTest::keyClicks(d.edt_BDY, QStringLiteral("-2"));
    EXPECT_EQ(d.edt_BDY->value(), 2);
    d.edt_BDY->setValue(0);
    return int(QDialog::Accepted);
  });
  // Zero must be stored and applied as a real seat count, not treated as unset and replaced by the
  // default of 5.
  EXPECT_EQ(file().read(keys::BDY), 0);
  EXPECT_EQ(main->SeatCount, 0);
  EXPECT_EQ(file().read(keys::HeightBtns), Tfrm_config::kButtonHeightMax);
}

// Renders both tabs and checks that every control fits inside its parent;
// with QM_SHOT_DIR set the pictures are kept there for a look.
TEST_F(ConfigDialogTest, BothTabsLayOutWithoutClipping) {
  Start();
  Configure([](Tfrm_config& d) {
    const QByteArray dir = qgetenv("QM_SHOT_DIR");
    for (int tab = 0; tab < 2; ++tab) {
      d.PageControl1->setCurrentIndex(tab);
      // Lets pending layout work finish after the tab change, so the sizes measured below are
      // final.
      QApplication::processEvents();
      const QWidget* page = d.PageControl1->widget(tab);
      // The search is recursive, so nested controls are included. Each is compared with its direct
      // parent, because geometry is given in the parent's coordinates.
      for (const QWidget* w : page->findChildren<QWidget*>()) {
        // Hidden widgets are skipped, since layouts do not place them and their geometry may be
        // stale.
        if (!w->isVisible() || !w->parentWidget()) continue;
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
            << w->metaObject()->className() << " " << w->objectName().toStdString();
        // Fitting inside the parent is not enough: a control squeezed below its minimum hint would
        // cut off its own text. Widgets without a hint report -1 and pass.
        EXPECT_GE(w->width(), w->minimumSizeHint().width())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
      }
      if (!dir.isEmpty())
        d.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/config_tab%1.png").arg(tab));
    }
    return int(QDialog::Rejected);
  });
}

}  // namespace
}  // namespace qm
