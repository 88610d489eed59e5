#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "common/allocate.h"
#include "common/control_groups.h"
#include "common/file.h"
#include "common/fresh_mapping.h"
#include "common/system_io.h"

namespace tilesift {

namespace {

// The text of a small file of the system's, such as one under /proc or
// /sys; empty when it cannot be read.
std::string smallFile(const std::string& name) {
    std::string text;
    const File file(open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) {
        return text;
    }
    char bytes[4096];
    while (const std::size_t count = readSome(file.native(), bytes, sizeof bytes)) {
        text.append(bytes, count);
    }
    return text;
}

std::size_t smallPage() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

void* allocateFresh(std::size_t bytes) {
    const std::size_t size = mappedSize(bytes, smallPage());
    const bool huge = inHugePages(bytes);
    // Room for a huge page's alignment, given back once the memory is placed.
    const std::size_t reserved = huge ? size + HUGE_PAGE : size;
    void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    char* start = static_cast<char*>(mapped);
    if (huge) {
        const std::size_t before = bytesBeforeHugePage(reinterpret_cast<std::uintptr_t>(start));
        if (before > 0) {
            munmap(start, before);
        }
        munmap(start + before + size, HUGE_PAGE - before);  // never empty: before < HUGE_PAGE
        start += before;
        // Where the system offers no huge pages, this changes nothing.
        madvise(start, size, MADV_HUGEPAGE);
    }
    // Linux 5.14 and later; older kernels refuse it, and the pages then
    // fault in as usual.
    madvise(start, size, MADV_POPULATE_WRITE);
    return start;
}

void freeFresh(void* memory, std::size_t bytes) {
    if (memory != nullptr) {
        munmap(memory, mappedSize(bytes, smallPage()));
    }
}

std::optional<std::uint64_t> memoryLeft() {
    return memoryLeftInGroups(smallFile);
}

}  // namespace tilesift
