#include "program_run.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tilesift::test {
namespace {

std::string describeStatus(int status) {
    if (WIFEXITED(status)) {
        return "exit status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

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

}  // namespace

StartedProgram::StartedProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                               const std::string& typed, const RunLimits& limits)
    : in_(std::tmpfile(), std::fclose), out_(std::tmpfile(), std::fclose), err_(std::tmpfile(), std::fclose) {
    if (!in_ || !out_ || !err_ || std::fwrite(typed.data(), 1, typed.size(), in_.get()) != typed.size() ||
        std::fflush(in_.get()) != 0) {
        ADD_FAILURE() << "cannot prepare the standard input and output files";
        return;
    }
    std::rewind(in_.get());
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
        if (chdir(folder.c_str()) != 0 || dup2(fileno(in_.get()), STDIN_FILENO) < 0 ||
            dup2(fileno(out_.get()), STDOUT_FILENO) < 0 || dup2(fileno(err_.get()), STDERR_FILENO) < 0) {
            _exit(127);
        }
        const rlimit fileLimit{limits.failingWritesBeyond, limits.failingWritesBeyond};
        const rlimit memoryLimit{limits.memory, limits.memory};
        if (setrlimit(RLIMIT_FSIZE, &fileLimit) != 0 || setrlimit(RLIMIT_AS, &memoryLimit) != 0) {
            _exit(127);
        }
        if (limits.unprivileged && getuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) {
            _exit(127);
        }
        alarm(limits.seconds);
        execvp(argv[0], argv.data());
        _exit(127);
    }
}

StartedProgram::~StartedProgram() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string StartedProgram::console() const {
    return readAll(out_.get());
}

std::string StartedProgram::errors() const {
    return readAll(err_.get());
}

void StartedProgram::sendSignal(int signal) const {
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

ProgramRun StartedProgram::finish() {
    if (pid_ <= 0) {
        return {};
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            ADD_FAILURE() << "waitpid failed";
            return {};
        }
    }
    pid_ = -1;
    ProgramRun run;
    run.status = describeStatus(status);
    run.console = console();
    run.errors = errors();
    return run;
}

ProgramRun runProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                      const std::string& typed, const RunLimits& limits) {
    return StartedProgram(command, folder, typed, limits).finish();
}

}  // namespace tilesift::test
