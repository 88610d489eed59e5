#include "harness/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    while ((count = pread(fileno(file), buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
        at += count;
    }
    return text;
}

void closeEnd(int& end) {
    if (end >= 0) {
        close(end);
        end = -1;
    }
}

}  // namespace

FileStreams::FileStreams(const std::string& typed)
    : in_(std::tmpfile(), std::fclose), out_(std::tmpfile(), std::fclose), err_(std::tmpfile(), std::fclose) {
    if (!in_ || !out_ || !err_ || std::fwrite(typed.data(), 1, typed.size(), in_.get()) != typed.size() ||
        std::fflush(in_.get()) != 0) {
        ADD_FAILURE() << "cannot prepare the standard input and output files";
        return;
    }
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

bool PipeStreams::connectInChild() const {
    return input_[0] >= 0 && output_[1] >= 0 && err_ && dup2(input_[0], STDIN_FILENO) >= 0 &&
           dup2(output_[1], STDOUT_FILENO) >= 0 && dup2(fileno(err_.get()), STDERR_FILENO) >= 0;
}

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
    const bool joined = file >= 0 && write(file, "0", 1) == 1;
    if (file >= 0) {
        close(file);
    }
    return joined;
}

// The file through which the system shows fs.protected_symlinks to every
// program.
constexpr const char* PROTECTED_SYMLINKS = "/proc/sys/fs/protected_symlinks";

// The steps of giving a process a setting of its own, each of which may be
// refused.
enum SettingStep { settingSeen, ownNamespace, privateMounts, fileOverSetting, settingRead };

// Moves the calling process into a mount namespace of its own, whose mounts
// are private to it (so that none made there reaches any other namespace),
// and lays `file` over the system's file `setting` there: the process, and
// the program it becomes, read the one through the other. Only calls that
// are safe between fork and exec; the step that failed, or settingSeen.
SettingStep seeFileAsSetting(const char* file, const char* setting) {
    if (unshare(CLONE_NEWNS) != 0) {
        return ownNamespace;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return privateMounts;
    }
    if (mount(file, setting, nullptr, MS_BIND, nullptr) != 0) {
        return fileOverSetting;
    }
    return settingSeen;
}

// Tries seeFileAsSetting in a process of its own, with a text that the
// system never shows there, and reads the setting back through it.
std::string probePrivateSetting() {
    TempDir folder;
    const std::filesystem::path file = folder / "protected_symlinks";
    const std::string marker = "a setting of this process's own\n";
    writeFile(file, marker);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return "no pipe can be made to try a mount namespace";
    }
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return "no process can be started to try a mount namespace";
    }
    if (child == 0) {
        SettingStep step = seeFileAsSetting(file.c_str(), PROTECTED_SYMLINKS);
        int error = errno;
        if (step == settingSeen) {
            char seen[128];
            const int setting = open(PROTECTED_SYMLINKS, O_RDONLY | O_CLOEXEC);
            const ssize_t count = setting >= 0 ? read(setting, seen, sizeof seen) : -1;
            error = errno;
            if (count != static_cast<ssize_t>(marker.size()) || std::memcmp(seen, marker.data(), marker.size()) != 0) {
                step = settingRead;
            }
        }
        const bool told = write(report[1], &error, sizeof error) == sizeof error;
        _exit(told ? step : 100);
    }
    close(report[1]);
    int error = 0;
    const bool told = read(report[0], &error, sizeof error) == sizeof error;
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!told || !WIFEXITED(status)) {
        return "the process that tried a mount namespace did not say how it went";
    }
    const std::string why = std::string(" (") + std::strerror(error) + ")";
    switch (WEXITSTATUS(status)) {
        case settingSeen:
            return "";
        case ownNamespace:
            return "no mount namespace may be made here, which takes root's rights on a system that allows them" + why;
        case privateMounts:
            return "the mounts of a new namespace cannot be made private here" + why;
        case fileOverSetting:
            return std::string("no file may be mounted over ") + PROTECTED_SYMLINKS + " here" + why;
        default:
            return std::string("a file mounted over ") + PROTECTED_SYMLINKS + " is not what a program reads there";
    }
}

}  // namespace

std::string privateSettingUnavailable() {
    static const std::string why = probePrivateSetting();
    return why;
}

namespace {

// The steps of hiding /proc from a process, each of which may be refused.
enum ProcStep { procHidden, procNamespace, procPrivateMounts, procMounted, procStillSeen };

// Moves the calling process into a mount namespace of its own, whose mounts
// are private to it, and mounts an empty file system over /proc there.
// Only calls that are safe between fork and exec; the step that failed, or
// procHidden.
ProcStep hideProc() {
    if (unshare(CLONE_NEWNS) != 0) {
        return procNamespace;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return procPrivateMounts;
    }
    if (mount("tilesift-no-proc", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k,mode=0555") != 0) {
        return procMounted;
    }
    return procHidden;
}

// Tries hideProc in a process of its own, and looks for its own entry in
// /proc there.
std::string probeHiddenProc() {
    const pid_t child = fork();
    if (child < 0) {
        return "no process can be started to try a mount namespace";
    }
    if (child == 0) {
        ProcStep step = hideProc();
        if (step == procHidden && access("/proc/self/fd", F_OK) == 0) {
            step = procStillSeen;
        }
        _exit(step);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) {
        return "the process that tried to hide /proc did not say how it went";
    }
    switch (WEXITSTATUS(status)) {
        case procHidden:
            return "";
        case procNamespace:
            return "no mount namespace may be made here, which takes root's rights on a system that allows them";
        case procPrivateMounts:
            return "the mounts of a new namespace cannot be made private here";
        case procMounted:
            return "no file system may be mounted over /proc here";
        default:
            return "/proc is still seen through the file system mounted over it";
    }
}

}  // namespace

std::string hiddenProcUnavailable() {
    static const std::string why = probeHiddenProc();
    return why;
}

StartedProgram::StartedProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                               StandardStreams& streams, const RunLimits& limits) {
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
        if (chdir(folder.c_str()) != 0 || !streams.connectInChild()) {
            _exit(127);
        }
        const rlimit fileLimit{limits.failingWritesBeyond, limits.failingWritesBeyond};
        const rlimit memoryLimit{limits.memory, limits.memory};
        if (setrlimit(RLIMIT_FSIZE, &fileLimit) != 0 || setrlimit(RLIMIT_AS, &memoryLimit) != 0) {
            _exit(127);
        }
        if (limits.controlGroup != nullptr && !joinControlGroup(limits.controlGroup)) {
            _exit(127);
        }
        // While the process still has the rights to mount.
        if (limits.protectedSymlinks != nullptr &&
            seeFileAsSetting(limits.protectedSymlinks, PROTECTED_SYMLINKS) != settingSeen) {
            _exit(127);
        }
        if (limits.procHidden && hideProc() != procHidden) {
            _exit(127);
        }
        if (limits.unprivileged && getuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) {
            _exit(127);
        }
        if (limits.ignoredSignal != 0 && signal(limits.ignoredSignal, SIG_IGN) == SIG_ERR) {
            _exit(127);
        }
        if (limits.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(127);
        }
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

bool StartedProgram::runUntilSystemCall(const SystemCallPick& stopsAt, const SystemCallRefusal& refuses) {
    if (pid_ <= 0 || ended_) {
        return false;
    }
    if (traceUntil(pid_, stopsAt, refuses, trace_)) {
        return true;
    }
    status_ = trace_.status;
    usage_ = trace_.usage;
    // Ended, and reaped; or not to be traced any more, and then not to be
    // left stopped.
    if (!WIFEXITED(status_) && !WIFSIGNALED(status_)) {
        kill(pid_, SIGKILL);
        wait4(pid_, &status_, 0, &usage_);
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

std::string StartedProgram::waitFor(Clock::duration limit, const std::function<void()>& meanwhile,
                                    Clock::duration pause) {
    // With something to do meanwhile, that and `pause` are the pause between
    // looks.
    const auto ended = [&] {
        if (!running()) {
            return true;
        }
        if (meanwhile) {
            meanwhile();
        }
        return false;
    };
    return waitUntil(ended, limit, meanwhile ? pause : Clock::duration(20ms)) ? ending() : "still running";
}

std::chrono::microseconds StartedProgram::processorTime() const {
    const auto microseconds = [](const timeval& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
    };
    return ended_ ? microseconds(usage_.ru_utime) + microseconds(usage_.ru_stime) : std::chrono::microseconds::zero();
}

std::uint64_t StartedProgram::peakMemory() const {
    constexpr std::uint64_t KIB = 1024;  // ru_maxrss counts kibibytes
    return ended_ ? static_cast<std::uint64_t>(usage_.ru_maxrss) * KIB : 0;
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

ProgramRun finish(StartedProgram& program, const FileStreams& streams) {
    ProgramRun run;
    run.status = program.wait();
    run.console = streams.console();
    run.errors = streams.errors();
    return run;
}

ProgramRun runProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                      const std::string& typed, const RunLimits& limits) {
    FileStreams streams(typed);
    StartedProgram program(command, folder, streams, limits);
    return finish(program, streams);
}

ProgramCopy::ProgramCopy(const std::filesystem::path& program) : path_(folder_ / program.filename().string()) {
    std::filesystem::permissions(folder_.path(), std::filesystem::perms(0755));
    std::filesystem::copy_file(program, path_);
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
}

}  // namespace tilesift::test
