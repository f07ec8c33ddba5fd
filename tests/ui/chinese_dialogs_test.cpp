// The dialogs a clerk meets: the program's font dialog driven through its
// widgets, and the real prompter's boxes read while they are open.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include "support/scripted_prompter.h"
#include "ui/font_dialog.h"
#include "ui/prompter.h"
#include "ui/translations.h"

namespace qm {
namespace {

using test::FontChoiceOf;

// Compares field by field; a field missing here could change in the dialog without failing a test.
bool Same(const Prompter::FontChoice& a, const Prompter::FontChoice& b) {
  return a.family == b.family && a.pointSize == b.pointSize && a.color == b.color &&
         a.bold == b.bold && a.italic == b.italic;
}

// Texts of the visible buttons of a dialog, and whether any reads in Latin
// letters (an untranslated "OK", "Cancel", "Open"...).
QStringList ButtonTexts(const QWidget* w) {
  QStringList out;
  // isVisibleTo asks whether the button would show if w did, so this also works on a dialog that
  // was never opened. Buttons without text, such as those with only an icon, are left out.
  for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
    if (b->isVisibleTo(w) && !b->text().isEmpty()) out << b->text();
  return out;
}
bool AnyLatin(const QStringList& texts) {
  // Two letters in a row are needed, so the single shortcut letter in 是(&Y) does not count as
  // Latin text.
  static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
  for (const QString& t : texts)
    if (latin.match(t).hasMatch()) return true;
  return false;
}

TEST(FontDialogTest, StoredChoiceOpensAsItWasAndComesBackUnchanged) {
  const Prompter::FontChoice cases[] = {
      FontChoiceOf("@黑体", 20, Qt::darkRed, true),
      FontChoiceOf("宋体", 9, Qt::black),
      FontChoiceOf("Some Face Not Installed", 72, QColor(0x12, 0x34, 0x56)),
  };
  for (const Prompter::FontChoice& stored : cases) {
    FontDialog d(stored, nullptr);
    // A leading @ means vertical text. The dialog shows it as the ticked box and lists the plain
    // face name, and choice() puts the two together again. A face that is not installed must
    // survive the round trip too.
    EXPECT_EQ(d.verticalBox->isChecked(), stored.family.startsWith(QLatin1Char('@')));
    EXPECT_FALSE(d.familyBox->currentText().startsWith(QLatin1Char('@')));
    EXPECT_TRUE(Same(d.choice(), stored)) << d.choice().family.toStdString();
  }
}

TEST(FontDialogTest, ClerkSetsFaceSizeColourAndVerticalWithTheWidgets) {
  int colourAsked = 0;
  // The callback stands in for the colour dialog: it receives the current colour and returns the
  // new one, so no modal window opens.
  FontDialog d(FontChoiceOf("", 0, Qt::black), [&](const QColor& current) {
    ++colourAsked;
    EXPECT_EQ(current, QColor(Qt::black));
    return std::optional<QColor>(QColor(Qt::red));
  });
  // An empty stored face opens on 宋体, 9 points.
  EXPECT_EQ(d.familyBox->currentText(), QStringLiteral("宋体"));
  EXPECT_EQ(d.sizeBox->value(), 9);

  // findText gives -1 for a face not in the list, which would clear the selection and fail the
  // family check below.
  d.familyBox->setCurrentIndex(d.familyBox->findText(QStringLiteral("黑体")));
  d.sizeBox->setValue(28);
  // click() goes through the same signals as a clerk's mouse, which setting the state directly
  // would not fully do.
  d.italicBox->click();
  d.verticalBox->click();
  d.colorButton->click();
  EXPECT_EQ(colourAsked, 1);
  Prompter::FontChoice c = d.choice();
  EXPECT_EQ(c.family, QStringLiteral("@黑体"));
  EXPECT_EQ(c.pointSize, 28);
  EXPECT_TRUE(c.italic);
  EXPECT_FALSE(c.bold);
  EXPECT_EQ(c.color, QColor(Qt::red));
  // The sample shows the choice.
  EXPECT_EQ(d.sample->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_TRUE(d.sample->font().italic());

  // Unticking the box has to take the @ off again.
  d.verticalBox->click();
  EXPECT_EQ(d.choice().family, QStringLiteral("黑体"));
}

TEST(FontDialogTest, ListsTheChineseFaceNamesAndSpeaksChinese) {
  const QStringList faces = FontDialog::families();
  // Stops here on a shorter list, before the first two faces are compared.
  ASSERT_GE(faces.size(), 2);
  EXPECT_EQ(faces.mid(0, 2), (QStringList{QStringLiteral("宋体"), QStringLiteral("黑体")}));
  for (const QString& f : faces) EXPECT_FALSE(f.startsWith(QLatin1Char('@'))) << f.toStdString();
  // Equal sizes mean that no face is listed twice.
  EXPECT_EQ(faces.size(), QSet<QString>(faces.begin(), faces.end()).size());

  FontDialog d(FontChoiceOf("宋体", 12, Qt::black), nullptr);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("字体"));
  EXPECT_FALSE(AnyLatin(ButtonTexts(&d))) << ButtonTexts(&d).join(u'|').toStdString();
  EXPECT_TRUE(d.sample->text().contains(QStringLiteral("选举计票")));
}

// Runs `open` while a timer reads the modal dialog it shows and closes it.
QWidget* ReadModal(const std::function<void()>& open, QStringList& buttons, QString& title,
                   QSize& size) {
  QWidget* seen = nullptr;
  // The timer has to be set before open(), which blocks until the dialog closes; it fires inside
  // the dialog's own event loop.
  QTimer::singleShot(50, [&] {
    seen = QApplication::activeModalWidget();
    // Without a modal dialog the outputs stay untouched and the function returns null, which the
    // caller's assertion reports.
    if (!seen) return;
    buttons = ButtonTexts(seen);
    title = seen->windowTitle();
    size = seen->size();
    // Closing the dialog lets open() return; without this the test would hang.
    if (auto* d = qobject_cast<QDialog*>(seen)) d->reject();
  });
  open();
  // The dialog may already be destroyed by now, so the pointer may be tested for null but not
  // followed. Whatever is needed from the dialog has to be read inside the timer.
  return seen;
}

TEST(QtPrompterTest, BoxesNameTheirButtonsInChineseAndKeepTheTitleWhole) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  QtPrompter prompter;
  prompter.setParentWidget(&window);
  const QString title = QStringLiteral("启明选举计票工具");

  struct Case {
    const char* what;
    std::function<void()> open;
    QStringList expected;
  };
  // The lambdas capture by reference and run in the loop below, so prompter, window and title must
  // outlive them.
  const Case cases[] = {
      {"message", [&] { prompter.message(QStringLiteral("好")); }, {QStringLiteral("确定")}},
      {"ask yes/no",
       [&] {
         prompter.ask(QStringLiteral("删除？"), title, Prompter::Icon::Warning,
                      Prompter::Buttons::YesNo, Prompter::Answer::No);
       },
       {QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")}},
      {"ask ok/cancel",
       [&] {
         prompter.ask(QStringLiteral("开始？"), title, Prompter::Icon::None,
                      Prompter::Buttons::OkCancel, Prompter::Answer::Ok);
       },
       {QStringLiteral("确定"), QStringLiteral("取消")}},
      {"input",
       [&] {
         prompter.input(QStringLiteral("添加另选人"), QStringLiteral("请输入另选人姓名："), {});
       },
       {QStringLiteral("确定"), QStringLiteral("取消")}},
      {"saved file",
       [&] {
         prompter.showSavedFile(QStringLiteral("文档已保存为：/tmp/x.docx"), QDir::tempPath());
       },
       {QStringLiteral("确定"), QStringLiteral("打开所在文件夹")}},
  };
  for (const Case& c : cases) {
    QStringList buttons;
    QString shownTitle;
    QSize size;
    ASSERT_TRUE(ReadModal(c.open, buttons, shownTitle, size)) << c.what;
    // Qt orders buttons by platform style, so both lists are sorted and only the set of texts is
    // compared.
    buttons.sort();
    QStringList expected = c.expected;
    expected.sort();
    EXPECT_EQ(buttons, expected) << c.what;
    // Wide enough for the title in a title bar's larger, bold face.
    QFont bar = QApplication::font();
    bar.setBold(true);
    bar.setPointSizeF(bar.pointSizeF() * 1.2);
    // Dialogs are sized to their contents, not their title, so a short message could otherwise
    // leave the title cut off.
    EXPECT_GT(size.width(), QFontMetrics(bar).horizontalAdvance(shownTitle) + 60)
        << c.what << " " << size.width();
  }
}

TEST(QtPrompterTest, QtsOwnDialogsSpeakChineseOnceTranslationsAreLoaded) {
  // Comes before the dialogs are built, because Qt looks up their texts as it creates them.
  ASSERT_TRUE(LoadChineseTranslations()) << "qt6-translations-l10n is not installed";
  QColorDialog colour;
  colour.show();
  EXPECT_FALSE(AnyLatin(ButtonTexts(&colour))) << ButtonTexts(&colour).join(u'|').toStdString();
  QFileDialog file(nullptr, QStringLiteral("导出"));
  // A native file dialog has no Qt buttons for ButtonTexts to find.
  file.setOption(QFileDialog::DontUseNativeDialog);
  file.setAcceptMode(QFileDialog::AcceptSave);
  file.show();
  EXPECT_FALSE(AnyLatin(ButtonTexts(&file))) << ButtonTexts(&file).join(u'|').toStdString();
  QMessageBox box(QMessageBox::NoIcon, QString(), QString(),
                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  box.show();
  EXPECT_FALSE(AnyLatin(ButtonTexts(&box))) << ButtonTexts(&box).join(u'|').toStdString();
  // save() reports failure only through its result, which is not checked, so a temporary folder
  // that cannot be written does not fail the test.
  colour.grab().save(QDir::tempPath() + QStringLiteral("/qm-colour-dialog.png"));
  file.grab().save(QDir::tempPath() + QStringLiteral("/qm-file-dialog.png"));
}

}  // namespace
}  // namespace qm
