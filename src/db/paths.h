#pragma once

#include <QString>

namespace qm {

// A name holding a path separator is a path and is returned unchanged;
// otherwise it is joined to the directory.
QString JoinPath(const QString& name, const QString& dir);

}  // namespace qm
