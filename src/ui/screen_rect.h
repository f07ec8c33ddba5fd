#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace qm {

// The geometry of the screen a widget stands on; the primary screen's while
// it has none, and a 1024×768 guess when no screen is there at all.
inline QRect ScreenRect(const QWidget* w) {
  QScreen* s = w->screen();
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace qm
