/*
 * Opens a pseudo-terminal pair, connects a child process to its slave side and plays the user at
 * the master side. connectInChild runs in the child, while the test's own process types and reads
 * through the master. readUntil and waitForExit gather output through readSome, which appends to
 * the caller's text, so one string can carry a run's output across calls.
 */
#include "harness/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tilesift::test {

using namespace std::chrono_literals;

PseudoTerminal::PseudoTerminal() : PseudoTerminal(Quietly{}) {
    if (!failure_.empty()) {
        ADD_FAILURE() << failure_;
    }
}

PseudoTerminal::PseudoTerminal(Quietly) {
    failure_ = openPair();
}

PseudoTerminal::~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

std::string PseudoTerminal::openPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname(master_) == nullptr) {
        return std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    }
    slaveName_ = ptsname(master_);
    // O_NOCTTY keeps this terminal from becoming the test process's own. While this end stays
    // open, the master reports no hang-up when the program closes its copies.
    slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        return "cannot open a pseudo-terminal: " + slaveName_ + ": " + std::strerror(errno);
    }
    return "";
}

std::string PseudoTerminal::unavailable() {
    return PseudoTerminal(Quietly{}).failure_;
}

bool PseudoTerminal::connectInChild() const {
    // Only a session leader without a terminal acquires one by opening it, so the new session
    // comes first.
    if (setsid() < 0) return false;
    const int tty = open(slaveName_.c_str(), O_RDWR);  // becomes the controlling terminal
    if (tty < 0 || dup2(tty, STDIN_FILENO) < 0 || dup2(tty, STDOUT_FILENO) < 0 || dup2(tty, STDERR_FILENO) < 0) {
        return false;
    }
    close(tty);
    // A master kept open in the program would hold off the hang-up when the test closes its own.
    close(master_);
    close(slave_);
    return true;
}

bool JobTerminal::connectInChild() const {
    if (!PseudoTerminal::connectInChild()) return false;
    // Only the job returns, to go on as the program; the parent stays in this function until it
    // ends.
    const pid_t job = fork();
    if (job < 0) return false;
    if (job == 0) {
        // The terminal's foreground group, taken from a group in the
        // background, where doing so would stop it but for SIGTTOU held back.
        sigset_t ttou;
        sigset_t before;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        // The group must exist before it can be given the terminal. The mask goes back last
        // because a blocked signal stays blocked across exec.
        return setpgid(0, 0) == 0 && sigprocmask(SIG_BLOCK, &ttou, &before) == 0 &&
               tcsetpgrp(STDIN_FILENO, getpid()) == 0 && sigprocmask(SIG_SETMASK, &before, nullptr) == 0;
    }
    // The parent, as a shell: waits for the job to end (not for it to stop),
    // and ends as it did.
    int status = 0;
    while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

pid_t JobTerminal::job() const {
    return tcgetpgrp(master());
}

void PseudoTerminal::type(std::string_view keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

bool PseudoTerminal::readUntil(std::string& shown, std::string_view text, Clock::duration limit, View view) const {
    const Clock::time_point end = Clock::now() + limit;
    // Text left in `shown` by an earlier read counts too, so waiting for a second showing needs a
    // cleared string.
    const auto holdsText = [&] {
        return (view != nullptr ? view(shown).find(text) : shown.find(text)) != std::string::npos;
    };
    while (!holdsText()) {
        if (Clock::now() >= end) return false;
        readSome(shown, 50ms);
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

std::string PseudoTerminal::waitForExit(StartedProgram& program, std::string& shown, Clock::duration limit) const {
    // Reading goes on during the wait because a program whose output nobody takes blocks once the
    // terminal's buffer is full.
    const std::string ending = program.waitFor(limit, [&] { readSome(shown, 20ms); });
    while (readSome(shown, 0ms)) {
    }
    return ending;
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
    // Outside line mode, keys typed without Enter can be read too. The terminal stays raw, so
    // settings() has to be compared before this.
    cfmakeraw(&t);
    // With both at 0, a read of an empty terminal returns 0 instead of blocking, which ends the
    // loop below.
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

}  // namespace tilesift::test
