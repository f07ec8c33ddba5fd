#include "settings/colors.h"

namespace qm {

namespace {

// The system colours a settings file may name, with the values of a plain
// light desktop theme.
QColor SystemColor(int index) {
  switch (index) {
    case 0: return QColor(0xC8, 0xC8, 0xC8);   // scroll bar
    case 1: return QColor(0x00, 0x00, 0x00);   // desktop
    case 2: return QColor(0x99, 0xB4, 0xD1);   // active caption
    case 3: return QColor(0xBF, 0xCD, 0xDB);   // inactive caption
    case 4: return QColor(0xF0, 0xF0, 0xF0);   // menu
    case 5: return QColor(0xFF, 0xFF, 0xFF);   // window
    case 6: return QColor(0x64, 0x64, 0x64);   // window frame
    case 7: return QColor(0x00, 0x00, 0x00);   // menu text
    case 8: return QColor(0x00, 0x00, 0x00);   // window text
    case 9: return QColor(0x00, 0x00, 0x00);   // caption text
    case 13: return QColor(0x00, 0x78, 0xD7);  // highlight
    case 14: return QColor(0xFF, 0xFF, 0xFF);  // highlight text
    case 15: return QColor(0xF0, 0xF0, 0xF0);  // button face
    case 16: return QColor(0xA0, 0xA0, 0xA0);  // button shadow
    case 17: return QColor(0x6D, 0x6D, 0x6D);  // grey text
    case 18: return QColor(0x00, 0x00, 0x00);  // button text
    case 20: return QColor(0xFF, 0xFF, 0xFF);  // button highlight
    default: return QColor(0xF0, 0xF0, 0xF0);
  }
}

}  // namespace

QColor ColorFromInt(int value) {
  const quint32 u = quint32(value);
  if ((u & 0xFF000000u) == 0xFF000000u) return SystemColor(int(u & 0xFFu));
  return QColor(int(u & 0xFF), int((u >> 8) & 0xFF), int((u >> 16) & 0xFF));
}

int ColorToInt(const QColor& c) {
  if (!c.isValid()) return 0;
  return int(quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16));
}

}  // namespace qm
