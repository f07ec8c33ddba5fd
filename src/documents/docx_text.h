#pragma once

#include <QString>

namespace qm::docx {

// Line ends of typed text become '\n'; characters XML cannot carry are dropped.
QString NormalizeText(const QString& text);

}  // namespace qm::docx
