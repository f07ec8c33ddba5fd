/*
 * Runs all tests under one QApplication, offscreen unless QT_QPA_PLATFORM is set; the variable
 * must be settled first, because QApplication reads it on construction.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "app/platform.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                   : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("启明选举计票工具"));
  qm::InstallFontSubstitutions();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
