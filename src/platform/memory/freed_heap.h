#pragma once
// The process's heap keeps what it frees instead of handing it back to the system at once.

namespace memory {

// Work that frees a few megabytes at its end (a printed page's compression buffers, a workbook's
// cells) would otherwise have them unmapped and then mapped and zeroed again by the next run,
// which costs more than the work. From the first call on, the process keeps a few megabytes of
// freed heap; blocks of up to a few megabytes keep coming from the heap (fixing the trim
// threshold fixes the mapping threshold as well). Process-wide; later calls do nothing.
void KeepFreedHeap();

}  // namespace memory
