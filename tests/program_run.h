#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <memory>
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
    bool unprivileged = false;                    // started by root, runs as the user nobody
};

// The user and group that an unprivileged run takes.
inline constexpr uid_t NOBODY = 65534;

// A program running in `folder` with `typed` as its whole standard input
// and its standard output going to a file, which can be looked at while it
// runs. Killed if it is still running when the object goes.
class StartedProgram {
public:
    StartedProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                   const std::string& typed, const RunLimits& limits = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // What it has written to its standard output so far.
    std::string console() const;

    // What it has written to its standard error so far.
    std::string errors() const;

    void sendSignal(int signal) const;

    // Waits for it to end.
    ProgramRun finish();

private:
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    File in_;
    File out_;
    File err_;
    pid_t pid_ = -1;
};

// Runs `command` (the program, then its arguments) in `folder` with `typed`
// as its whole standard input.
ProgramRun runProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                      const std::string& typed, const RunLimits& limits = {});

}  // namespace tilesift::test
