#include "common/allocate.h"

namespace tilesift {

// Windows has no call that maps fresh pages of a process's own memory in at
// once: PrefetchVirtualMemory reads in pages that were paged out, and
// VirtualLock would pin the pages in memory. They fault in as they are
// first written.
void populatePages(void* /*memory*/, std::size_t /*bytes*/) {}

}  // namespace tilesift
