#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilesift {

// Linux control groups' memory limits, read from their files' text: which
// groups hold the process, and how much room their limits leave.

// The text of a file of the system's (under /proc or /sys); empty when it
// cannot be read.
using ReadSystemFile = std::function<std::string(const std::string& name)>;

// Where the process is a member of a control group with the memory
// controller: the group's folder, the folder of the hierarchy's root
// (`top`, where the walk up the groups ends), the names of the
// controller's limit, usage and statistics files in each group's folder,
// and the key in the statistics of the file cache that the kernel takes
// back, without swapping, before it would end a process of the group (its
// inactive file pages, counted over the group and the groups below it).
struct MemoryGroup {
    std::string top;
    std::string folder;
    std::string limitFile;
    std::string usedFile;
    std::string statFile;
    std::string reclaimableKey;
};

// The memory groups that `membership`, the text of /proc/self/cgroup,
// names, where the controller is mounted where systems mount it:
// "0::PATH" (cgroup v2) under /sys/fs/cgroup, and under
// /sys/fs/cgroup/unified beside v1; "N:...memory...:PATH" (v1) under
// /sys/fs/cgroup/memory. Lines of neither form are passed over.
std::vector<MemoryGroup> memoryGroups(std::string_view membership);

// The number at the start of a limit or usage file; nullopt for "max" and
// for text that starts with no number.
std::optional<std::uint64_t> numberAtStart(std::string_view text);

// The value of `key` in `stat`, the text of a file of lines "key value"
// such as memory.stat; the key must be the line's whole first word.
// nullopt where no line has that key, or its value is no number.
std::optional<std::uint64_t> statValue(std::string_view stat, std::string_view key);

// The least room under the limit of `group` and under those of every group
// above it up to its top, each limit less what its group uses, plus the
// file cache that the kernel would take back from it (none where its
// statistics do not say), and never more than the limit; nullopt where
// none of them has a limit. A level whose usage cannot be read is passed
// over.
std::optional<std::uint64_t> roomInGroups(const MemoryGroup& group, const ReadSystemFile& read);

// The least room under the limits of every memory group of the process and
// of the groups above them, reading /proc/self/cgroup and the groups' files
// through `read`; nullopt where none has a limit.
std::optional<std::uint64_t> memoryLeftInGroups(const ReadSystemFile& read);

}  // namespace tilesift
