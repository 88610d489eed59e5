/*
 * Starts a program in a child process with prepared standard streams and limits, follows it and
 * tells in words how it ended. The streams object is made first; the child connects it between
 * fork and exec, and the parent then drops the ends it does not need. The methods of
 * StartedProgram share pid_, status_ and ended_: once the child is reaped, ended_ keeps them from
 * signalling or waiting for that process number again. Files as streams can be read after the end,
 * while pipes let a test talk to the program as it runs.
 */
#include "program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace tilesift::test {
namespace {

using namespace std::chrono_literals;

// Everything in `file` so far, read without moving its position.
std::string readAll(std::FILE* file) {
    std::string text;
    if (file == nullptr) {
        return text;
    }
    char buffer[4096];
    ssize_t count;
    off_t at = 0;
    // The child shares the file's offset through its duplicated descriptor, so a seek here would
    // change where its next write lands.
    while ((count = pread(fileno(file), buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
        at += count;
    }
    return text;
}

// The -1 makes a second call do nothing; the old number may belong to another file by then.
void closeEnd(int& end) {
    if (end >= 0) {
        close(end);
        end = -1;
    }
}

}  // namespace

FileStreams::FileStreams(const std::string& typed)
    : in_(std::tmpfile(), std::fclose), out_(std::tmpfile(), std::fclose), err_(std::tmpfile(), std::fclose) {
    // The child reads the descriptor, not this FILE's buffer, so the text has to be flushed before
    // the fork.
    if (!in_ || !out_ || !err_ || std::fwrite(typed.data(), 1, typed.size(), in_.get()) != typed.size() ||
        std::fflush(in_.get()) != 0) {
        ADD_FAILURE() << "cannot prepare the standard input and output files";
        return;
    }
    // The child inherits the offset; left at the end, its first read would find no input.
    std::rewind(in_.get());
}

bool FileStreams::connectInChild() const {
    return in_ && out_ && err_ && dup2(fileno(in_.get()), STDIN_FILENO) >= 0 &&
           dup2(fileno(out_.get()), STDOUT_FILENO) >= 0 && dup2(fileno(err_.get()), STDERR_FILENO) >= 0;
}

std::string FileStreams::console() const {
    return readAll(out_.get());
}

std::string FileStreams::errors() const {
    return readAll(err_.get());
}

PipeStreams::PipeStreams() : err_(std::tmpfile(), std::fclose) {
    // Closed on exec, so that no other program started meanwhile holds an
    // end open.
    if (pipe2(input_, O_CLOEXEC) != 0 || pipe2(output_, O_CLOEXEC) != 0 || !err_) {
        ADD_FAILURE() << "cannot make the pipes";
    }
}

PipeStreams::~PipeStreams() {
    for (int* end : {&input_[0], &input_[1], &output_[0], &output_[1]}) {
        closeEnd(*end);
    }
}

// The copies dup2 makes do not carry the close-on-exec flag, so they outlive the exec while the
// original ends close.
bool PipeStreams::connectInChild() const {
    return input_[0] >= 0 && output_[1] >= 0 && err_ && dup2(input_[0], STDIN_FILENO) >= 0 &&
           dup2(output_[1], STDOUT_FILENO) >= 0 && dup2(fileno(err_.get()), STDERR_FILENO) >= 0;
}

// Were the parent to keep the child's ends, reading the output would never reach its end, as a
// writer would still be open.
void PipeStreams::afterStart() {
    closeEnd(input_[0]);
    closeEnd(output_[1]);
}

void PipeStreams::closeInput() {
    closeEnd(input_[1]);
}

void PipeStreams::closeOutput() {
    closeEnd(output_[0]);
}

std::string PipeStreams::errors() const {
    return readAll(err_.get());
}

namespace {

// Moves the calling process into the control group whose cgroup.procs file
// is `procs`; only calls that are safe between fork and exec.
bool joinControlGroup(const char* procs) {
    const int file = open(procs, O_WRONLY | O_CLOEXEC);
    // The kernel takes "0" as the process that writes it, so no process number has to be formatted
    // here.
    const bool joined = file >= 0 && write(file, "0", 1) == 1;
    if (file >= 0) {
        close(file);
    }
    return joined;
}

}  // namespace

StartedProgram::StartedProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                               StandardStreams& streams, const RunLimits& limits) {
    // Built before the fork, because allocating in the child of a threaded process can deadlock.
    // The pointers borrow from command, which outlives the exec call.
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) {
        ADD_FAILURE() << "fork failed";
        return;
    }
    if (pid_ == 0) {
        // A failed step of the setup shows as "exit status 127". _exit skips the exit handlers and
        // stdio buffers inherited from the test process.
        if (chdir(folder.c_str()) != 0 || !streams.connectInChild()) {
            _exit(127);
        }
        const rlimit fileLimit{limits.failingWritesBeyond, limits.failingWritesBeyond};
        const rlimit memoryLimit{limits.memory, limits.memory};
        if (setrlimit(RLIMIT_FSIZE, &fileLimit) != 0 || setrlimit(RLIMIT_AS, &memoryLimit) != 0) {
            _exit(127);
        }
        // Joined while the child still has the rights it started with, since the next step may
        // give up root.
        if (limits.controlGroup != nullptr && !joinControlGroup(limits.controlGroup)) {
            _exit(127);
        }
        // The groups go first: after setuid the process may no longer change them.
        if (limits.unprivileged && getuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) {
            _exit(127);
        }
        // An ignored signal stays ignored across exec. With SIGXFSZ, for example, a write past the
        // file limit then fails instead of ending the program.
        if (limits.ignoredSignal != 0 && signal(limits.ignoredSignal, SIG_IGN) == SIG_ERR) {
            _exit(127);
        }
        // From here on a successful exec stops the child with SIGTRAP, until the tracing parent
        // continues it.
        if (limits.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(127);
        }
        // The alarm survives exec, and SIGALRM ends a program that does not handle it.
        alarm(limits.seconds);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    streams.afterStart();
}

StartedProgram::~StartedProgram() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// Asks without blocking, and reaps the child if it has ended, which also fills status_ and usage_.
// A failed wait counts as ended, so that loops on this method stop.
bool StartedProgram::running() {
    if (pid_ <= 0 || ended_) {
        return false;
    }
    const pid_t waited = wait4(pid_, &status_, WNOHANG, &usage_);
    if (waited == 0 || (waited < 0 && errno == EINTR)) {
        return true;
    }
    if (waited < 0) {
        ADD_FAILURE() << "waitpid failed";
    }
    ended_ = true;
    return false;
}

void StartedProgram::sendSignal(int signal) const {
    if (pid_ > 0 && !ended_) {
        kill(pid_, signal);
    }
}

// True means the child is stopped at the picked call and still has to be continued or killed;
// false means it has ended.
bool StartedProgram::runUntilSystemCall(const SystemCallPick& stopsAt) {
    if (pid_ <= 0 || ended_) {
        return false;
    }
    if (traceUntil(pid_, stopsAt, status_)) {
        return true;
    }
    // Ended, and reaped; or not to be traced any more, and then not to be
    // left stopped.
    if (!WIFEXITED(status_) && !WIFSIGNALED(status_)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    ended_ = true;
    return false;
}

void StartedProgram::letGo() const {
    if (pid_ > 0 && !ended_) {
        stopTracing(pid_);
    }
}

std::string StartedProgram::wait() {
    if (pid_ > 0 && !ended_) {
        pid_t waited;
        while ((waited = wait4(pid_, &status_, 0, &usage_)) < 0 && errno == EINTR) {
        }
        if (waited < 0) {
            ADD_FAILURE() << "waitpid failed";
        }
        ended_ = true;
    }
    return ending();
}

// Leaves the program running when the limit passes. With meanwhile given there is no sleep between
// the checks, so the callback sets the pace; it can empty an output pipe that would otherwise fill
// up and block the program.
std::string StartedProgram::waitFor(Clock::duration limit, const std::function<void()>& meanwhile) {
    const Clock::time_point end = Clock::now() + limit;
    while (running()) {
        if (Clock::now() >= end) {
            return "still running";
        }
        if (meanwhile) {
            meanwhile();
        } else {
            std::this_thread::sleep_for(20ms);
        }
    }
    return ending();
}

// User and system time together, as wait4 reported them; zero while the program has not ended.
std::chrono::microseconds StartedProgram::processorTime() const {
    const auto microseconds = [](const timeval& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
    };
    return ended_ ? microseconds(usage_.ru_utime) + microseconds(usage_.ru_stime) : std::chrono::microseconds::zero();
}

std::string StartedProgram::ending() const {
    if (pid_ <= 0 || !ended_) {
        return "not started";
    }
    if (WIFEXITED(status_)) {
        return "exit status " + std::to_string(WEXITSTATUS(status_));
    }
    if (WIFSIGNALED(status_)) {
        return "killed by signal " + std::to_string(WTERMSIG(status_));
    }
    return "wait status " + std::to_string(status_);
}

ProgramRun runProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                      const std::string& typed, const RunLimits& limits) {
    FileStreams streams(typed);
    StartedProgram program(command, folder, streams, limits);
    ProgramRun run;
    // Waiting comes first, so that both files are complete when read. Files, unlike pipes, cannot
    // fill up and block a program nobody reads from.
    run.status = program.wait();
    run.console = streams.console();
    run.errors = streams.errors();
    return run;
}

ProgramCopy::ProgramCopy(const std::filesystem::path& program) : path_(folder_ / program.filename().string()) {
    // Mode 0755 on folder and copy lets a program started as another user reach and execute it.
    std::filesystem::permissions(folder_.path(), std::filesystem::perms(0755));
    std::filesystem::copy_file(program, path_);
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
}

}  // namespace tilesift::test
