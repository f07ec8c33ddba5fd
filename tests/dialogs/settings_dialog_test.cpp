#include "dialogs/settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "support/counting_window.h"

namespace qm {
namespace {

using namespace qm::test;

// The settings dialog on its own, opened on the session and chart of a
// counting window as 设置 opens it.
class SettingsDialogTest : public ::testing::Test {
 protected:
  CountingWindow win;

  Settings file() const { return Settings(win.pf.iniPath()); }

  std::unique_ptr<SettingsDialog> Open() {
    auto dialog = std::make_unique<SettingsDialog>(
        win->session(), win.prompter, win.pf.path(), Chart(*win)->look(), [](const DisplayLook&) {},
        nullptr);
    dialog->show();
    return dialog;
  }
};

TEST_F(SettingsDialogTest, OpensWithStoredValuesAndTheSessionsSeatCount) {
  Settings s = file();
  s.write("Title", QStringLiteral("第三届理事会选举"));
  s.write("SubTitle", QStringLiteral("唱票现场"));
  s.write("BDY", 7);
  s.write("Checkall", true);
  s.write("direction", 7);
  s.write("ICON", 3);  // anything but 0 puts the picture above
  s.write("TransparentMode", 2);
  s.write("BackImage", QStringLiteral("bg.jpg"));
  s.write("yxpFontColor", 255);
  s.write("BarColor", false);
  win.open();
  // The dialog shows the seat count in effect, not the file's.
  win->session().mutableRunState().seats = 3;
  const auto d = Open();
  EXPECT_EQ(d->titleEdit->text(), QStringLiteral("第三届理事会选举"));
  EXPECT_EQ(d->subtitleEdit->text(), QStringLiteral("唱票现场"));
  EXPECT_EQ(d->seatsBox->value(), 3);
  EXPECT_TRUE(d->selectAllBox->isChecked());
  EXPECT_EQ(d->gradientDirectionBox->currentText(), QStringLiteral("辐射"));
  EXPECT_EQ(d->glyphLayoutBox->currentText(), QStringLiteral("上"));
  EXPECT_EQ(d->transparentModeBox->currentText(), QStringLiteral("不透明"));
  EXPECT_EQ(d->backImageEdit->fileName(), QStringLiteral("bg.jpg"));
  EXPECT_EQ(d->validCountLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_FALSE(d->barColorBox->isChecked());
}

// Renders both tabs and checks that every control fits inside its parent;
// with QM_SHOT_DIR set the pictures are kept there for a look.
TEST_F(SettingsDialogTest, BothTabsLayOutWithoutClipping) {
  win.open();
  const auto d = Open();
  const QByteArray dir = qgetenv("QM_SHOT_DIR");
  for (int tab = 0; tab < 2; ++tab) {
    d->tabs->setCurrentIndex(tab);
    QApplication::processEvents();
    const QWidget* page = d->tabs->widget(tab);
    for (const QWidget* w : page->findChildren<QWidget*>()) {
      if (!w->isVisible() || !w->parentWidget()) continue;
      EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
          << w->metaObject()->className() << " " << w->objectName().toStdString();
      EXPECT_GE(w->width(), w->minimumSizeHint().width())
          << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
    if (!dir.isEmpty())
      d->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/config_tab%1.png").arg(tab));
  }
}

}  // namespace
}  // namespace qm
