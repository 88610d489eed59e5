/*
 * Runs a program on a pseudo-terminal and reports what it shows and how it ends. PseudoTerminal
 * opens both sides, and RunningTool forks a child that opens the slave by name as its terminal.
 * Output reaches the test only through readSome, which waitForExit and readUntil call in short
 * turns until the program ends, the text appears or time is up.
 */
#include "terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace tilesift::test {

PseudoTerminal::PseudoTerminal() {
    // O_NOCTTY keeps the test process from taking this as its own controlling terminal.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname(master_) == nullptr) {
        ADD_FAILURE() << "cannot open a pseudo-terminal";
        return;
    }
    // Copied, because ptsname returns a buffer that a later call may overwrite.
    slaveName_ = ptsname(master_);
    slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        ADD_FAILURE() << "cannot open " << slaveName_;
    }
}

PseudoTerminal::~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

void PseudoTerminal::type(std::string_view keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

bool PseudoTerminal::readUntil(std::string& shown, std::string_view text, Clock::duration limit) const {
    const Clock::time_point end = Clock::now() + limit;
    // The whole of `shown` is searched each time, so text split over two reads is found, and text
    // already there needs no read.
    while (shown.find(text) == std::string::npos) {
        if (Clock::now() >= end) return false;
        readSome(shown, std::chrono::milliseconds(50));
    }
    return true;
}

bool PseudoTerminal::readSome(std::string& shown, std::chrono::milliseconds wait) const {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) {
        return false;
    }
    char buffer[1024];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) {
        return false;
    }
    shown.append(buffer, static_cast<std::size_t>(count));
    return true;
}

std::string PseudoTerminal::settings() const {
    termios t{};
    if (tcgetattr(slave_, &t) != 0) {
        return "no settings";
    }
    return "iflag " + std::to_string(t.c_iflag) + ", oflag " + std::to_string(t.c_oflag) + ", lflag " +
           std::to_string(t.c_lflag) + ", cflag " + std::to_string(t.c_cflag) + ", VMIN " +
           std::to_string(t.c_cc[VMIN]) + ", VTIME " + std::to_string(t.c_cc[VTIME]);
}

std::string PseudoTerminal::unreadInput() const {
    termios t{};
    if (tcgetattr(slave_, &t) != 0) {
        return "no settings";
    }
    // Raw mode also yields a line not yet ended by Enter, and VMIN 0 with VTIME 0 makes read
    // return 0 instead of waiting. The terminal stays raw, so settings() must be called before
    // this.
    cfmakeraw(&t);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(slave_, TCSANOW, &t) != 0) {
        return "cannot switch to raw mode";
    }
    std::string unread;
    char buffer[64];
    ssize_t count;
    while ((count = read(slave_, buffer, sizeof buffer)) > 0) {
        unread.append(buffer, static_cast<std::size_t>(count));
    }
    return unread;
}

RunningTool::RunningTool(const PseudoTerminal& terminal, const std::filesystem::path& folder,
                         const std::vector<std::string>& command) {
    // Built before the fork; the pointers lead into the strings of `command`.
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
        // Only a session leader without a controlling terminal can acquire one by opening it.
        if (setsid() < 0) _exit(127);
        const int tty = open(terminal.slaveName().c_str(), O_RDWR);  // becomes the controlling terminal
        if (tty < 0 || dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || dup2(tty, 2) < 0) _exit(127);
        close(tty);
        close(terminal.master());
        close(terminal.slave());
        if (chdir(folder.c_str()) != 0) _exit(127);
        // A pending alarm survives execvp, so SIGALRM ends a program that hangs.
        alarm(10);
        execvp(argv[0], argv.data());
        // _exit skips the exit handlers and buffered output inherited from the test process.
        _exit(127);
    }
}

RunningTool::~RunningTool() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void RunningTool::sendSignal(int signal) const {
    if (pid_ > 0 && !ended_) kill(pid_, signal);
}

bool RunningTool::running() {
    if (pid_ <= 0 || ended_) return false;
    // Once waitpid has reaped the child, its pid may be used anew, so ended_ bars further waits
    // and signals.
    return waitpid(pid_, &status_, WNOHANG) == 0 ? true : (ended_ = true, false);
}

std::string RunningTool::waitForExit(const PseudoTerminal& terminal, std::string& shown, Clock::duration limit) {
    const Clock::time_point end = Clock::now() + limit;
    while (running()) {
        if (Clock::now() >= end) return "still running";
        // Reading while waiting keeps the program from blocking on a full terminal buffer.
        terminal.readSome(shown, std::chrono::milliseconds(20));
    }
    // Output written just before the end may still be in the terminal.
    while (terminal.readSome(shown, std::chrono::milliseconds(0))) {
    }
    if (!ended_) return "not started";
    if (WIFEXITED(status_)) return "exit status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
    return "wait status " + std::to_string(status_);
}

}  // namespace tilesift::test
