/*
 * Picks one sans and one serif face from the installed font families and registers them with Qt as
 * substitutes for a fixed table of face names. A QGuiApplication must exist first, as the font
 * database needs it.
 */
#include "app/platform.h"
#include "ui/vertical_face.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace qm {

void InstallFontSubstitutions() {
  const QStringList families = QFontDatabase::families();
  // The outer loop runs over the wanted names, so their order is the preference; an empty result
  // means none is installed.
  auto pick = [&](const QStringList& wanted) -> QString {
    for (const QString& w : wanted) {
      for (const QString& f : families) {
        if (f.compare(w, Qt::CaseInsensitive) == 0) return f;
      }
    }
    return QString();
  };
  const QString sans =
      pick({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
            QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Droid Sans Fallback")});
  const QString serif = pick({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif SC"),
                              QStringLiteral("AR PL UMing CN")});
  // With no serif face, 宋体 falls back to the sans one; with only a serif face, 黑体 gets no
  // substitute.
  const QString serifOrSans = serif.isEmpty() ? sans : serif;
  const struct {
    const char* name;
    bool serifFace;
  } faces[] = {{"宋体", true},
               {"新宋体", true},
               {"仿宋", true},
               {"仿宋_GB2312", true},
               {"楷体", true},
               {"楷体_GB2312", true},
               {"黑体", false},
               {"微软雅黑", false},
               {"幼圆", false},
               {"隶书", true},
               {"SimSun", true},
               {"SimHei", false},
               {"Microsoft YaHei", false}};
  for (const auto& f : faces) {
    const QString target = f.serifFace ? serifOrSans : sans;
    if (target.isEmpty()) continue;
    const QString name = QString::fromUtf8(f.name);
    QFont::insertSubstitution(name, target);
    // Substitutions go by exact family name, so the vertical name needs its own entry.
    QFont::insertSubstitution(VerticalFace(name), target);
  }
}

}  // namespace qm
