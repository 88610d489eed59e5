/*
 * Places a child memory group under the process's current one, trying cgroup v1 before v2. The
 * constructor gets the parent folder from ownGroup, creates the child and writes its limit. Only
 * when that write succeeds are procs_ and version_ set; the readers then choose file names by
 * version_.
 */
#include "harness/control_group.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace tilesift::test {

namespace fs = std::filesystem;

MemoryControlGroup::MemoryControlGroup(std::uint64_t limit) {
    for (const bool unified : {false, true}) {
        const std::optional<fs::path> parent = ownGroup(unified);
        if (!parent) {
            continue;
        }
        folder_ = *parent / ("tilesift-test-" + std::to_string(getpid()));
        std::error_code error;
        // False also when the folder already exists, so a second live object in the same process
        // gets no v1 group of the same name.
        if (!fs::create_directory(folder_, error)) {
            folder_.clear();
            continue;
        }
        if (writeSetting(folder_ / (unified ? "memory.max" : "memory.limit_in_bytes"), std::to_string(limit))) {
            procs_ = (folder_ / "cgroup.procs").string();
            version_ = unified ? 2 : 1;
            return;
        }
        fs::remove(folder_, error);
        folder_.clear();
    }
}

MemoryControlGroup::~MemoryControlGroup() {
    if (!folder_.empty()) {
        std::error_code error;
        // Plain remove, since the kernel drops a group's control files with its folder; it refuses
        // while processes remain.
        fs::remove(folder_, error);  // the group's processes have ended
    }
}

std::uint64_t MemoryControlGroup::used() const {
    std::ifstream usage(folder_ / (version_ == 2 ? "memory.current" : "memory.usage_in_bytes"));
    std::uint64_t bytes = 0;
    usage >> bytes;
    return bytes;
}

std::uint64_t MemoryControlGroup::inactiveFileCache() const {
    const std::string wanted = version_ == 2 ? "inactive_file" : "total_inactive_file";
    std::ifstream stat(folder_ / "memory.stat");
    std::string key;
    std::uint64_t bytes = 0;
    while (stat >> key >> bytes) {
        if (key == wanted) {
            return bytes;
        }
    }
    return 0;
}

std::optional<fs::path> MemoryControlGroup::ownGroup(bool unified) {
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    std::optional<fs::path> mountPoint;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string skip, root, point, field, type, source, options;
        fields >> skip >> skip >> skip >> root >> point;
        // Optional fields vary in number and end at "-".
        while (fields >> field && field != "-") {
        }
        fields >> type >> source >> options;
        const bool memory = unified ? type == "cgroup2"
                                    : type == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos;
        // Paths in /proc/self/cgroup start at the hierarchy's root, so only a mount of that root
        // can prefix them.
        if (memory && root == "/") {
            mountPoint = point;
        }
    }
    std::ifstream groups("/proc/self/cgroup");
    while (mountPoint && std::getline(groups, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        // For "4:memory:/user", first is 1 and second is 8, giving "memory".
        const std::string controllers = line.substr(first + 1, second - first - 1);
        if (unified ? line.starts_with("0::") : ("," + controllers + ",").find(",memory,") != std::string::npos) {
            // Without relative_path, the leading slash would make the join discard the mount
            // point.
            return *mountPoint / fs::path(line.substr(second + 1)).relative_path();
        }
    }
    return std::nullopt;
}

bool MemoryControlGroup::writeSetting(const fs::path& file, const std::string& value) {
    std::ofstream setting(file);
    setting << value;
    // Flushing forces the write now, so good() reflects a refusal by the kernel.
    setting.flush();
    return setting.good();
}

}  // namespace tilesift::test
