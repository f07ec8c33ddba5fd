#pragma once

#include <QString>

namespace qm {

// A typed name without spaces (of any width) and control characters at
// either end.
QString TrimName(const QString& typed);

}  // namespace qm
