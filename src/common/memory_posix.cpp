#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "common/allocate.h"

namespace tilesift {

void populatePages(void* memory, std::size_t bytes) {
    // madvise takes whole pages: the pages that lie wholly inside the array.
    // The first and last page fault in as usual when they are written.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t toFirstPage = (page - reinterpret_cast<std::uintptr_t>(memory) % page) % page;
    if (toFirstPage >= bytes) {
        return;
    }
    const std::size_t wholePages = (bytes - toFirstPage) / page * page;
    if (wholePages > 0) {
        // Linux 5.14 and later; older kernels refuse it, which changes nothing.
        madvise(static_cast<char*>(memory) + toFirstPage, wholePages, MADV_POPULATE_WRITE);
    }
}

}  // namespace tilesift
