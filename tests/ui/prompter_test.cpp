// The real save dialog, driven through its widgets as a clerk would.
#include "ui/prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace qm {
namespace {

// Opens the save dialog of two types, picks the type typeDowns steps down
// the list, types the name and presses Enter; returns the path given back.
QString SaveWith(const QString& folder, int typeDowns, const QString& typed) {
  QtPrompter prompter;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(dialog);
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(types && name);
    for (int i = 0; i < typeDowns; ++i) QTest::keyClick(types, Qt::Key_Down);
    name->clear();
    QTest::keyClicks(name, typed);
    QTest::keyClick(name, Qt::Key_Return);
  });
  return prompter.saveFile({QStringLiteral("另存为"), QStringLiteral("xls"),
                            QStringLiteral("Excel文件|*.xls|Excel 2007文件|*.xlsx"),
                            QStringLiteral("计票明细.xls"), folder});
}

TEST(QtPrompterTest, saveDialog_bareNameGetsTheExtensionOfTheChosenType) {
  QTemporaryDir dir;
  const struct {
    int typeDowns;
    QString typed;
    QString expected;
  } cases[] = {
      {0, QStringLiteral("result"), QStringLiteral("result.xls")},
      {1, QStringLiteral("result"), QStringLiteral("result.xlsx")},
      {1, QStringLiteral("result.xls"), QStringLiteral("result.xls")},  // typed wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    EXPECT_EQ(SaveWith(dir.path(), c.typeDowns, c.typed).toStdString(),
              dir.filePath(c.expected).toStdString());
  }
}

// The real save dialog: a name typed with a " is refused in the dialog with
// the reason, which stays open for another name, instead of handing back
// the part after the ".
TEST(QtPrompterTest, saveDialog_refusesATypedNameWithAQuote) {
  QTemporaryDir dir;
  QtPrompter prompter;
  QString warning;
  QString typedAfter;
  bool stillOpen = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(dir.filePath(QStringLiteral("x\"y.xls")));
    QTimer::singleShot(0, [&, dlg, edit] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      warning = box->text();
      QTest::keyClick(box, Qt::Key_Return);
      QTimer::singleShot(0, [&, dlg, edit] {
        stillOpen = dlg->isVisible();
        typedAfter = edit->text();
        dlg->reject();
      });
    });
    QTest::keyClick(edit, Qt::Key_Return);
  });
  const QString chosen = prompter.saveFile({QStringLiteral("另存为"), QStringLiteral("xls"),
                                            QStringLiteral("Excel文件|*.xls"),
                                            QStringLiteral("计票结果_序号.xls"), dir.path()});
  EXPECT_TRUE(chosen.isEmpty()) << chosen.toStdString();
  EXPECT_TRUE(warning.contains(QStringLiteral("文件名“x\"y.xls”中有不能用的字符 \" ，")))
      << warning.toStdString();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(typedAfter, dir.filePath(QStringLiteral("x\"y.xls")));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
}  // namespace qm
