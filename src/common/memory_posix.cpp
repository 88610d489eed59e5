#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/allocate.h"

namespace tilesift {

namespace {

// Where a hierarchy of control groups that limits memory is mounted, and
// the names of its files for the limit and what is in use.
struct MemoryHierarchy {
    std::filesystem::path mountPoint;
    std::string root;  // the group the mount shows at its mount point
    bool unified;      // cgroup v2: memory.max and memory.current; else v1
};

std::vector<MemoryHierarchy> memoryHierarchies() {
    std::vector<MemoryHierarchy> hierarchies;
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        // "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS... - TYPE SOURCE SUPER-OPTIONS"
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, field;
        fields >> id >> parent >> device >> root >> mountPoint;
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        fields >> type >> source >> options;
        const bool v1Memory = type == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos;
        if (type == "cgroup2" || v1Memory) {
            hierarchies.push_back({mountPoint, root, type == "cgroup2"});
        }
    }
    return hierarchies;
}

// The group of this process in the hierarchy: from "0::PATH" for cgroup v2,
// or "N:...memory...:PATH" for v1.
std::optional<std::string> groupOfProcess(bool unified) {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const bool matches =
            unified ? line.starts_with("0::") : ("," + controllers + ",").find(",memory,") != std::string::npos;
        if (matches) {
            return line.substr(second + 1);
        }
    }
    return std::nullopt;
}

// The number in the file `name`; nullopt for "max", or none.
std::optional<std::uint64_t> numberIn(const std::filesystem::path& name) {
    std::ifstream file(name);
    std::string text;
    if (!(file >> text)) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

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

// The least room under the limits of the process's control group and of
// every group above it, in each hierarchy that limits memory.
std::optional<std::uint64_t> memoryLeft() {
    // A limit this high is none: cgroup v1 shows "no limit" as the largest
    // multiple of the page size.
    constexpr std::uint64_t NO_LIMIT = std::uint64_t{1} << 62;
    std::optional<std::uint64_t> least;
    for (const MemoryHierarchy& hierarchy : memoryHierarchies()) {
        const std::optional<std::string> group = groupOfProcess(hierarchy.unified);
        if (!group || !group->starts_with(hierarchy.root)) {
            continue;
        }
        const std::string below = group->substr(hierarchy.root.size());
        std::filesystem::path folder = hierarchy.mountPoint / std::filesystem::path(below).relative_path();
        while (true) {
            const std::optional<std::uint64_t> limit =
                numberIn(folder / (hierarchy.unified ? "memory.max" : "memory.limit_in_bytes"));
            const std::optional<std::uint64_t> used =
                numberIn(folder / (hierarchy.unified ? "memory.current" : "memory.usage_in_bytes"));
            if (limit && used && *limit < NO_LIMIT) {
                const std::uint64_t left = *limit > *used ? *limit - *used : 0;
                least = std::min(least.value_or(left), left);
            }
            if (folder == hierarchy.mountPoint || !folder.has_parent_path() ||
                folder.native().size() <= hierarchy.mountPoint.native().size()) {
                break;
            }
            folder = folder.parent_path();
        }
    }
    return least;
}

}  // namespace tilesift
