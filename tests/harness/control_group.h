#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tilesift::test {

// A memory control group of the test's own, below the one the test runs
// in, limited to `limit` bytes; removed when the object goes. Made where
// the system lets the test make one (as root, with the memory controller
// of cgroup v1 or v2). A program joins it through RunLimits::controlGroup
// (program_run.h), given procs().
class MemoryControlGroup {
public:
    explicit MemoryControlGroup(std::uint64_t limit);
    ~MemoryControlGroup();
    MemoryControlGroup(const MemoryControlGroup&) = delete;
    MemoryControlGroup& operator=(const MemoryControlGroup&) = delete;

    // The file a process writes to join it; empty where none could be made.
    const std::string& procs() const { return procs_; }

    // The version of control groups it was made in, 1 or 2; 0 where none
    // could be made.
    int version() const { return version_; }

    // What its processes use now, as its usage file says
    // (memory.usage_in_bytes, or memory.current in v2).
    std::uint64_t used() const;

    // How much of that is file cache on the kernel's inactive list, which
    // the kernel takes back without swapping, as its memory.stat says
    // (total_inactive_file, or inactive_file in v2); 0 where it does not.
    std::uint64_t inactiveFileCache() const;

private:
    // The folder of the test's own group in the hierarchy with the memory
    // controller: cgroup v1's, or v2's.
    static std::optional<std::filesystem::path> ownGroup(bool unified);

    static bool writeSetting(const std::filesystem::path& file, const std::string& value);

    std::filesystem::path folder_;
    std::string procs_;
    int version_ = 0;
};

}  // namespace tilesift::test
