#pragma once

#include <QFont>
#include <QString>

namespace qm {

// A stored face and size over a control's font. An empty face keeps the
// control's default face, a size of 0 or less its default size.
inline QFont FontFace(QFont f, const QString& face, int pointSize) {
  if (!face.isEmpty()) f.setFamily(face);
  if (pointSize > 0) f.setPointSize(pointSize);
  return f;
}

}  // namespace qm
