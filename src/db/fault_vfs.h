#pragma once

namespace qm {

// A file-system layer for SQLite that passes everything to the default one
// but can be told to fail writes, as a disk that became read-only or full
// would. Tests use it to show that a failed store loses and doubles nothing.
enum class WriteFault { None, ReadOnly, DiskFull };

// Registers the layer under the name "qm-fault" (once); returns the name.
const char* RegisterFaultVfs();
void SetWriteFault(WriteFault fault);

}  // namespace qm
