#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "common/allocate.h"

namespace tilesift {

namespace {

// The text of a small file of the system's, such as one under /proc or
// /sys; empty when it cannot be read.
std::string smallFile(const char* name) {
    std::string text;
    const int file = open(name, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return text;
    }
    char bytes[4096];
    ssize_t count;
    while ((count = read(file, bytes, sizeof bytes)) > 0) {
        text.append(bytes, static_cast<std::size_t>(count));
    }
    close(file);
    return text;
}

// The number at the start of a file of the system's; nullopt for "max", or
// none.
std::optional<std::uint64_t> numberIn(const std::string& name) {
    const std::string text = smallFile(name.c_str());
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return number;
}

// The room under the limit of the control group in `folder` and under
// those of every group above it up to `top`, where the memory controller's
// files are `limitFile` and `usedFile`.
std::optional<std::uint64_t> roomInGroups(const std::string& top, std::string folder, const char* limitFile,
                                          const char* usedFile) {
    // A limit this high is none: cgroup v1 shows "no limit" as the largest
    // multiple of the page size.
    constexpr std::uint64_t NO_LIMIT = std::uint64_t{1} << 62;
    std::optional<std::uint64_t> least;
    while (folder.size() >= top.size()) {
        const std::optional<std::uint64_t> limit = numberIn(folder + "/" + limitFile);
        if (limit && *limit < NO_LIMIT) {
            if (const std::optional<std::uint64_t> used = numberIn(folder + "/" + usedFile)) {
                const std::uint64_t left = *limit > *used ? *limit - *used : 0;
                least = std::min(least.value_or(left), left);
            }
        }
        const std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos || folder.size() == top.size()) {
            break;
        }
        folder.resize(slash);
    }
    return least;
}

// Amounts from this size on are mapped in huge pages: at such sizes a huge
// page costs less to map and clear than the small pages it replaces, even
// when most of it stays unused.
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
constexpr std::size_t IN_HUGE_PAGES_FROM = std::size_t{256} << 10;

// The size of the mapping that holds `bytes` bytes: whole huge pages from
// IN_HUGE_PAGES_FROM on, else whole small pages (at least one).
std::size_t mappedSize(std::size_t bytes) {
    const std::size_t unit = bytes >= IN_HUGE_PAGES_FROM ? HUGE_PAGE : static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (std::max<std::size_t>(bytes, 1) + unit - 1) / unit * unit;
}

}  // namespace

void* allocateFresh(std::size_t bytes) {
    const std::size_t size = mappedSize(bytes);
    const bool huge = bytes >= IN_HUGE_PAGES_FROM;
    // Room for a huge page's alignment, given back once the memory is placed.
    const std::size_t reserved = huge ? size + HUGE_PAGE : size;
    void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    char* start = static_cast<char*>(mapped);
    if (huge) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(start);
        const std::size_t before = (HUGE_PAGE - address % HUGE_PAGE) % HUGE_PAGE;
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
        munmap(memory, mappedSize(bytes));
    }
}

// The least room under the limits of the process's control group and of
// every group above it, where the memory controller is mounted where
// systems mount it: /sys/fs/cgroup (cgroup v2, or /sys/fs/cgroup/unified
// beside v1) and /sys/fs/cgroup/memory (v1). Its groups are named in
// /proc/self/cgroup: "0::PATH" for v2, "N:...memory...:PATH" for v1.
std::optional<std::uint64_t> memoryLeft() {
    std::optional<std::uint64_t> least;
    const auto take = [&least](std::optional<std::uint64_t> room) {
        if (room) {
            least = std::min(least.value_or(*room), *room);
        }
    };
    const std::string groups = smallFile("/proc/self/cgroup");
    std::size_t start = 0;
    while (start < groups.size()) {
        std::size_t end = groups.find('\n', start);
        end = end == std::string::npos ? groups.size() : end;
        const std::string line = groups.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        // ",memory," is then one of them wherever it stands.
        std::string controllers = ",";
        controllers.append(line, first + 1, second - first - 1);
        controllers += ',';
        const std::string path = line.substr(second + 1) == "/" ? "" : line.substr(second + 1);
        if (line.starts_with("0::")) {
            for (const std::string top : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
                take(roomInGroups(top, top + path, "memory.max", "memory.current"));
            }
        } else if (controllers.find(",memory,") != std::string::npos) {
            const std::string top = "/sys/fs/cgroup/memory";
            take(roomInGroups(top, top + path, "memory.limit_in_bytes", "memory.usage_in_bytes"));
        }
    }
    return least;
}

}  // namespace tilesift
