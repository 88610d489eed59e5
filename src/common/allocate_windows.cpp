#include <windows.h>

#include "common/allocate.h"

namespace tilesift {

// Committed memory comes zeroed, its pages faulting in as they are first
// written: Windows has no call that maps fresh pages of a process's own
// memory in at once, and large pages need a privilege that users lack.
void* allocateFresh(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes == 0 ? 1 : bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void freeFresh(void* memory, std::size_t /*bytes*/) {
    if (memory != nullptr) {
        VirtualFree(memory, 0, MEM_RELEASE);
    }
}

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
