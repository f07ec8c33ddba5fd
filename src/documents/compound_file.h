#pragma once

#include <QByteArray>
#include <QString>

namespace qm {

// Smallest stream that lives in regular sectors: anything shorter would have
// to go into a mini stream, which this writer does not produce.
inline constexpr int kCompoundMinStreamSize = 4096;

// An OLE2 compound file (version 3, 512-byte sectors) whose root storage
// holds one stream, as Excel 97-2003 workbooks are stored. Throws
// std::invalid_argument when the stream is shorter than
// kCompoundMinStreamSize or the name longer than 31 characters.
QByteArray CompoundFileWithStream(const QString& streamName, const QByteArray& stream);

}  // namespace qm
