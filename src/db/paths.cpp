/*
 * Puts a slash between directory and bare name only where the directory lacks a trailing
 * separator.
 */
#include "db/paths.h"

namespace qm {

QString JoinPath(const QString& name, const QString& dir) {
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return name;
  if (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))) return dir + name;
  return dir + QLatin1Char('/') + name;
}

}  // namespace qm
