#pragma once

// Starting a program for a test: one launcher, StartedProgram, and a hook,
// StandardStreams, for where the program's standard input and output go:
//
//   FileStreams     typed input from a file, output to files that can be
//                   read while it runs;
//   PipeStreams     pipes whose other ends the test holds;
//   PseudoTerminal  (terminal.h) a terminal of the program's own session.
//
// The limits (file size, memory, the kill timer, the user), the settings
// of the system's that it sees, and how the program starts (a signal
// ignored, traced) apply the same way whichever streams a program has.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/system_calls.h"
#include "harness/test_files.h"
#include "harness/wait_until.h"

namespace tilesift::test {

// No file the program writes in the everyday cases comes near this size; a
// program that prints without end cannot fill the disk.
inline constexpr rlim_t RUNAWAY_OUTPUT = 64 * 1024;

struct RunLimits {
    rlim_t failingWritesBeyond = RUNAWAY_OUTPUT;  // writes to any file beyond this many bytes fail
    rlim_t memory = RLIM_INFINITY;                // address space; allocations beyond it fail
    unsigned seconds = 10;                        // a program still running then is killed
    bool unprivileged = false;                    // started by root, runs as the user nobody
    const char* controlGroup = nullptr;           // the cgroup.procs file of a control group it joins
    int ignoredSignal = 0;                        // ignored from its start, as under nohup; 0: none
    bool traced = false;                          // held at its start for runUntilSystemCall (system_calls.h)
    // A file whose text the program sees as fs.protected_symlinks ("0\n" or
    // "1\n"): bind-mounted over /proc/sys/fs/protected_symlinks in a mount
    // namespace of the program's own, so that the machine's setting, and
    // what every other program sees, stays as it is. Where that cannot be
    // done (privateSettingUnavailable), the process ends before the
    // program starts, with exit status 127.
    const char* protectedSymlinks = nullptr;
    // /proc hidden from the program: an empty file system mounted over it
    // in a mount namespace of the program's own, as in a container without
    // /proc; the machine's /proc, and what every other program sees, stays
    // as it is. Where that cannot be done (hiddenProcUnavailable), the
    // process ends before the program starts, with exit status 127.
    bool procHidden = false;
};

// Why no program can be given a setting of its own here (RunLimits::
// protectedSymlinks): no mount namespace may be made, as for a user other
// than root or in some containers; empty when it can.
std::string privateSettingUnavailable();

// Why no program can be shown an empty /proc of its own here
// (RunLimits::procHidden); empty when it can.
std::string hiddenProcUnavailable();

// The runs on files of 2^20 and 2^23 tiles: a report lists up to about
// 70 MB of tile numbers, and a run takes about a second, several under a
// loaded machine.
inline constexpr RunLimits LARGE_RUN{.failingWritesBeyond = rlim_t{512} << 20, .memory = RLIM_INFINITY, .seconds = 120};

// The user and group that an unprivileged run takes.
inline constexpr uid_t NOBODY = 65534;

// A copy of the program at `program` in a folder of its own that anyone
// may enter, for a run as the user nobody, who may not reach the build
// folder (in a clone under /root, say). Removed when the object goes.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::filesystem::path& program);

    const std::filesystem::path& path() const { return path_; }

private:
    TempDir folder_;
    std::filesystem::path path_;
};

// Where a started program's standard input, output and error go.
class StandardStreams {
public:
    virtual ~StandardStreams() = default;

    // In the new process, before the program replaces it: makes its
    // descriptors 0, 1 and 2 and closes those of the test's own ends that
    // would otherwise stay open in it. Only calls that are safe between
    // fork and exec; false when one failed.
    virtual bool connectInChild() const = 0;

    // In the test, once the process is there: closes the ends that only the
    // program uses.
    virtual void afterStart() {}
};

// Standard input read from a file that holds `typed`, the whole of it;
// standard output and error written to files.
class FileStreams : public StandardStreams {
public:
    explicit FileStreams(const std::string& typed);

    bool connectInChild() const override;

    // What the program has written to its standard output so far.
    std::string console() const;

    // What it has written to its standard error so far.
    std::string errors() const;

private:
    using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
    File in_;
    File out_;
    File err_;
};

// Standard input and output through pipes, the test holding the other ends;
// standard error written to a file.
class PipeStreams : public StandardStreams {
public:
    PipeStreams();
    ~PipeStreams() override;
    PipeStreams(const PipeStreams&) = delete;
    PipeStreams& operator=(const PipeStreams&) = delete;

    bool connectInChild() const override;
    void afterStart() override;

    // What the test writes here, the program reads.
    int input() const { return input_[1]; }

    // What the program writes, the test reads here.
    int output() const { return output_[0]; }

    // The end of the program's input.
    void closeInput();

    // The reader goes away: the program's writes to its output fail from
    // then on.
    void closeOutput();

    // What it has written to its standard error so far.
    std::string errors() const;

private:
    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> err_;
};

// A program running in `folder` with `streams` as its standard input and
// output, within `limits`. Killed if it is still running when the object
// goes.
class StartedProgram {
public:
    StartedProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                   StandardStreams& streams, const RunLimits& limits = {});
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool running();

    // Its process id, for a look at it in /proc while it runs.
    pid_t pid() const { return pid_; }

    void sendSignal(int signal) const;

    // A program started traced (RunLimits::traced): runs it until the exit
    // of the first system call that `stopsAt` picks, and leaves it stopped
    // there; false when it ended before. Meanwhile the calls that `refuses`
    // refuses fail without being made. Called again, it runs the program
    // on from there. letGo lets it go on, untraced.
    bool runUntilSystemCall(const SystemCallPick& stopsAt, const SystemCallRefusal& refuses = {});
    void letGo() const;

    // Waits for it to end, as long as its kill timer lets it run; how it
    // ended: "exit status 0", "killed by signal 9".
    std::string wait();

    // Waits up to `limit`, calling `meanwhile` between looks (which must
    // not hold up for long), with a pause of `pause` after each call; how it
    // ended, or "still running". Without `meanwhile` it looks every 20 ms.
    std::string waitFor(Clock::duration limit, const std::function<void()>& meanwhile,
                        Clock::duration pause = Clock::duration::zero());

    // The processor time it took, in its own code and in the system's for
    // it, once it has ended (as wait or waitFor found); zero before.
    std::chrono::microseconds processorTime() const;

    // The most memory it held at once (its peak resident set, as getrusage
    // tells it), in bytes, once it has ended; zero before.
    std::uint64_t peakMemory() const;

private:
    std::string ending() const;

    pid_t pid_ = -1;
    int status_ = 0;
    rusage usage_{};
    bool ended_ = false;
    Trace trace_{};
};

// What a finished run of a program left: everything it wrote to its
// standard output and to its standard error, and how it ended.
struct ProgramRun {
    std::string console;
    std::string errors;
    std::string status;
};

// Waits for `program` to end, as wait does; what it wrote to `streams` and
// how it ended.
ProgramRun finish(StartedProgram& program, const FileStreams& streams);

// Runs `command` (the program, then its arguments) in `folder` with `typed`
// as its whole standard input and its output going to files.
ProgramRun runProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                      const std::string& typed, const RunLimits& limits = {});

}  // namespace tilesift::test
