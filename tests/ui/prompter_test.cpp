// The real save dialog, driven through its widgets as a clerk would.
#include "ui/prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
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

}  // namespace
}  // namespace qm
