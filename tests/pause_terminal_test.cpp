// The closing pause on a real terminal: the built program runs on a
// pseudo-terminal that is its controlling terminal, the test types a path
// and then one key, as a user at the keyboard would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "test_files.h"

namespace tilesift::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string PAUSE_PROMPT = "Press any key to continue . . . ";

// A pseudo-terminal: the master side the test types into and reads from,
// and a slave side held open to look at the terminal's settings.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname(master_) == nullptr) {
            ADD_FAILURE() << "cannot open a pseudo-terminal";
            return;
        }
        slaveName_ = ptsname(master_);
        slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
        if (slave_ < 0) {
            ADD_FAILURE() << "cannot open " << slaveName_;
        }
    }
    ~PseudoTerminal() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& slaveName() const { return slaveName_; }

    void type(std::string_view keys) const {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads what the terminal shows into `shown` until it holds `text`;
    // false when that takes longer than `limit`.
    bool readUntil(std::string& shown, std::string_view text, Clock::duration limit) const {
        const Clock::time_point end = Clock::now() + limit;
        while (shown.find(text) == std::string::npos) {
            if (Clock::now() >= end) return false;
            readSome(shown, 50ms);
        }
        return true;
    }

    // Reads what is available within `wait`; false when nothing came.
    bool readSome(std::string& shown, std::chrono::milliseconds wait) const {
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

    // The settings the tool may change, in one comparable text.
    std::string settings() const {
        termios t{};
        if (tcgetattr(slave_, &t) != 0) {
            return "no settings";
        }
        return "iflag " + std::to_string(t.c_iflag) + ", oflag " + std::to_string(t.c_oflag) + ", lflag " +
               std::to_string(t.c_lflag) + ", cflag " + std::to_string(t.c_cflag) + ", VMIN " +
               std::to_string(t.c_cc[VMIN]) + ", VTIME " + std::to_string(t.c_cc[VTIME]);
    }

    // The bytes typed into the terminal that nobody has read.
    std::string unreadInput() const {
        termios t{};
        if (tcgetattr(slave_, &t) != 0) {
            return "no settings";
        }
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

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
};

// The program, started on the terminal in its own session; killed if the
// test leaves before it has ended.
class RunningTool {
public:
    RunningTool(const PseudoTerminal& terminal, const std::filesystem::path& folder) {
        pid_ = fork();
        if (pid_ < 0) {
            ADD_FAILURE() << "fork failed";
            return;
        }
        if (pid_ == 0) {
            if (setsid() < 0) _exit(127);
            const int tty = open(terminal.slaveName().c_str(), O_RDWR);  // becomes the controlling terminal
            if (tty < 0 || dup2(tty, 0) < 0 || dup2(tty, 1) < 0 || dup2(tty, 2) < 0) _exit(127);
            close(tty);
            close(terminal.master());
            close(terminal.slave());
            if (chdir(folder.c_str()) != 0) _exit(127);
            alarm(10);
            execl(TILESIFT_PROGRAM, TILESIFT_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~RunningTool() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    bool running() {
        if (pid_ <= 0 || ended_) return false;
        return waitpid(pid_, &status_, WNOHANG) == 0 ? true : (ended_ = true, false);
    }

    // How the program ended, waiting up to `limit` while showing its output
    // in `shown`; "still running" when it did not end in time.
    std::string waitForExit(const PseudoTerminal& terminal, std::string& shown, Clock::duration limit) {
        const Clock::time_point end = Clock::now() + limit;
        while (running()) {
            if (Clock::now() >= end) return "still running";
            terminal.readSome(shown, 20ms);
        }
        while (terminal.readSome(shown, 0ms)) {
        }
        if (!ended_) return "not started";
        if (WIFEXITED(status_)) return "exit status " + std::to_string(WEXITSTATUS(status_));
        if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
        return "wait status " + std::to_string(status_);
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

struct KeyCase {
    std::string name;
    std::string key;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class PauseOnTerminal : public testing::TestWithParam<KeyCase> {};

TEST_P(PauseOnTerminal, WaitsForOneKeyAndRestoresTheTerminal) {
    TempDir folder;
    writeFile(folder / "empty.bin", "");
    PseudoTerminal terminal;
    const std::string settingsBefore = terminal.settings();
    RunningTool tool(terminal, folder.path());

    std::string shown;
    ASSERT_TRUE(terminal.readUntil(shown, " File path: ", 5s)) << shown;
    terminal.type("empty.bin\n");
    ASSERT_TRUE(terminal.readUntil(shown, PAUSE_PROMPT, 5s)) << shown;
    const std::size_t promptEnd = shown.find(PAUSE_PROMPT) + PAUSE_PROMPT.size();

    // The Enter that ended the path line does not end the pause.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(tool.running()) << shown;

    terminal.type(GetParam().key);
    EXPECT_EQ(tool.waitForExit(terminal, shown, 2s), "exit status 0") << shown;
    // The key is not echoed; only the line break follows the prompt.
    EXPECT_EQ(shown.substr(promptEnd), "\r\n");
    EXPECT_EQ(terminal.settings(), settingsBefore);
    // Nothing of the key is left for the next program to read.
    EXPECT_EQ(terminal.unreadInput(), "");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, PauseOnTerminal,
                         testing::Values(KeyCase{"PlainKey", "x"},
                                         KeyCase{"CtrlC", "\x03"},
                                         KeyCase{"ArrowKeyOfSeveralBytes", "\x1b[A"}),
                         [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tilesift::test
