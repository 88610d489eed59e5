#include <windows.h>

#include "common/allocate.h"

namespace tilesift {

// Windows has no call that maps fresh pages of a process's own memory in at
// once: PrefetchVirtualMemory reads in pages that were paged out, and
// VirtualLock would pin the pages in memory. They fault in as they are
// first written.
void populatePages(void* /*memory*/, std::size_t /*bytes*/) {}

// What the process may still commit: the physical memory and page file
// that the system has left.
std::optional<std::uint64_t> memoryLeft() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return std::nullopt;
    }
    return status.ullAvailPageFile;
}

}  // namespace tilesift
