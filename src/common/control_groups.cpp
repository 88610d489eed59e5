/*
 * Works out how much memory the process can still take before a cgroup limit is reached.
 * memoryLeftInGroups reads the membership text, memoryGroups turns its lines into candidate
 * folders, and roomInGroups walks up from each folder, reading limit, usage and statistics at each
 * level. Files are reached only through the `read` callback; an unreadable one comes back as empty
 * text, which parses as no number and so sets no limit. The smallest room found wins.
 */
#include "common/control_groups.h"

#include <algorithm>
#include <charconv>

namespace tilesift {

namespace {

// A limit this high is none: cgroup v1 shows "no limit" as the largest
// multiple of the page size.
constexpr std::uint64_t NO_LIMIT = std::uint64_t{1} << 62;

// The room under `limit` where the group uses `used` bytes, of which the
// kernel could take back `reclaimable`.
std::uint64_t roomUnder(std::uint64_t limit, std::uint64_t used, std::uint64_t reclaimable) {
    // The subtractions are unsigned and would wrap to a huge room, so both stop at 0. With limit
    // 100, used 80 and reclaimable 30, kept is 50 and the room is 50.
    const std::uint64_t kept = used > reclaimable ? used - reclaimable : 0;
    return limit > kept ? limit - kept : 0;
}

// The line of `text` that starts at `start`, without its line break;
// `start` moves past it.
std::string_view takeLine(std::string_view text, std::size_t& start) {
    // Without a final line break find gives npos, which min turns into the text's end; `start`
    // then lands past the size and ends the caller's loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    return line;
}

void keepLeast(std::optional<std::uint64_t>& least, std::optional<std::uint64_t> room) {
    if (room) {
        least = std::min(least.value_or(*room), *room);
    }
}

}  // namespace

std::vector<MemoryGroup> memoryGroups(std::string_view membership) {
    std::vector<MemoryGroup> groups;
    std::size_t start = 0;
    while (start < membership.size()) {
        const std::string_view line = takeLine(membership, start);
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string_view::npos || second == std::string_view::npos) {
            continue;
        }
        // ",memory," is then one of them wherever it stands.
        std::string controllers = ",";
        controllers.append(line.substr(first + 1, second - first - 1));
        controllers += ',';
        // For the root, "/" becomes empty so that the folder equals the top; a trailing slash
        // would make the walk read the root twice.
        const std::string_view path = line.substr(second + 1) == "/" ? "" : line.substr(second + 1);
        if (line.starts_with("0::")) {
            for (const std::string top : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"}) {
                groups.push_back(
                    {top, top + std::string(path), "memory.max", "memory.current", "memory.stat", "inactive_file"});
            }
        } else if (controllers.find(",memory,") != std::string::npos) {
            const std::string top = "/sys/fs/cgroup/memory";
            groups.push_back({top, top + std::string(path), "memory.limit_in_bytes", "memory.usage_in_bytes",
                              "memory.stat", "total_inactive_file"});
        }
    }
    return groups;
}

std::optional<std::uint64_t> numberAtStart(std::string_view text) {
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Parsing stops at the first non-digit, so "4096\n" gives 4096; a number too large for 64 bits
    // is an error and gives nullopt.
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::uint64_t> statValue(std::string_view stat, std::string_view key) {
    std::size_t start = 0;
    while (start < stat.size()) {
        const std::string_view line = takeLine(stat, start);
        // The size is checked first so that the index stays in range; the space rejects longer
        // keys that merely begin with `key`.
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ' ') {
            return numberAtStart(line.substr(key.size() + 1));
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> roomInGroups(const MemoryGroup& group, const ReadSystemFile& read) {
    std::optional<std::uint64_t> least;
    std::string folder = group.folder;
    // Comparing lengths is enough: the folder begins with the top and loses one part per round, so
    // cutting the top itself makes it shorter.
    while (folder.size() >= group.top.size()) {
        const std::optional<std::uint64_t> limit = numberAtStart(read(folder + "/" + group.limitFile));
        if (limit && *limit < NO_LIMIT) {
            if (const std::optional<std::uint64_t> used = numberAtStart(read(folder + "/" + group.usedFile))) {
                const std::uint64_t reclaimable =
                    statValue(read(folder + "/" + group.statFile), group.reclaimableKey).value_or(0);
                keepLeast(least, roomUnder(*limit, *used, reclaimable));
            }
        }
        // Up one level; the walk ends once above the top.
        const std::size_t slash = folder.rfind('/');
        if (slash == std::string::npos) {
            break;
        }
        folder.resize(slash);
    }
    return least;
}

std::optional<std::uint64_t> memoryLeftInGroups(const ReadSystemFile& read) {
    std::optional<std::uint64_t> least;
    for (const MemoryGroup& group : memoryGroups(read("/proc/self/cgroup"))) {
        keepLeast(least, roomInGroups(group, read));
    }
    return least;
}

}  // namespace tilesift
