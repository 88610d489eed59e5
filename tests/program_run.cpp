#include "program_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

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

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string readAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, count);
    }
    return text;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& command, const std::filesystem::path& folder,
                      const std::string& typed, const RunLimits& limits) {
    File in(std::tmpfile(), std::fclose);
    File out(std::tmpfile(), std::fclose);
    File err(std::tmpfile(), std::fclose);
    if (!in || !out || !err || std::fwrite(typed.data(), 1, typed.size(), in.get()) != typed.size() ||
        std::fflush(in.get()) != 0) {
        ADD_FAILURE() << "cannot prepare the standard input and output files";
        return {};
    }
    std::rewind(in.get());
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return {};
    }
    if (child == 0) {
        if (chdir(folder.c_str()) != 0 || dup2(fileno(in.get()), STDIN_FILENO) < 0 ||
            dup2(fileno(out.get()), STDOUT_FILENO) < 0 || dup2(fileno(err.get()), STDERR_FILENO) < 0) {
            _exit(127);
        }
        const rlimit fileLimit{limits.failingWritesBeyond, limits.failingWritesBeyond};
        const rlimit memoryLimit{limits.memory, limits.memory};
        if (setrlimit(RLIMIT_FSIZE, &fileLimit) != 0 || setrlimit(RLIMIT_AS, &memoryLimit) != 0) {
            _exit(127);
        }
        alarm(limits.seconds);
        execvp(argv[0], argv.data());
        _exit(127);
    }

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            ADD_FAILURE() << "waitpid failed";
            return {};
        }
    }
    ProgramRun run;
    run.status = describeStatus(status);
    run.console = readAll(out.get());
    run.errors = readAll(err.get());
    return run;
}

}  // namespace tilesift::test
