#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "common/allocate.h"

namespace tilesift {

void populatePages(void* memory, std::size_t bytes) {
    // madvise takes whole pages: the pages that lie wholly inside the array.
    // The first and last page fault in as usual when they are written.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(memory) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(page - 1);
    if (begin < end) {
        // Linux 5.14 and later; older kernels refuse it, which changes nothing.
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }
}

}  // namespace tilesift
