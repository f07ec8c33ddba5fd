#pragma once

namespace qm {

// A file-system layer for SQLite that passes everything to the default one
// but can be told to fail writes, as a disk that became read-only or full
// would, or to fail reads, as a failing disk or a stick pulled out would.
// Tests use it to show that a failed store loses and doubles nothing.
enum class WriteFault { None, ReadOnly, DiskFull, IoError };

// Registers the layer under the name "qm-fault" (once); returns the name.
const char* RegisterFaultVfs();
// after: how many writes still pass first; times: how many writes then fail
// before the disk works again (a passing I/O error); negative: until the
// fault is changed.
void SetWriteFault(WriteFault fault, int times = -1, int after = 0);
// The next `times` reads fail with an I/O error (negative: until set to 0).
void SetReadFault(int times);

}  // namespace qm
