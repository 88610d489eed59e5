#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tilesift::test {

// What a finished run of a program left: everything it wrote to its
// standard output and to its standard error, and how it ended ("exit status
// 0", "killed by signal 9").
struct ProgramRun {
    std::string console;
    std::string errors;
    std::string status;
};

// No file the program writes in the everyday cases comes near this size; a
// program that prints without end cannot fill the disk.
inline constexpr rlim_t RUNAWAY_OUTPUT = 64 * 1024;

struct RunLimits {
    rlim_t failingWritesBeyond = RUNAWAY_OUTPUT;  // writes to any file beyond this many bytes fail
    rlim_t memory = RLIM_INFINITY;                // address space; allocations beyond it fail
    unsigned seconds = 10;                        // a program still running then is killed
};

// Runs `command` (the program, then its arguments) in `folder` with `typed`
// as its whole standard input.
ProgramRun runProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                      const std::string& typed, const RunLimits& limits = {});

}  // namespace tilesift::test
