#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tilesift::test {

using Clock = std::chrono::steady_clock;

// A pseudo-terminal: the master side the test types into and reads from,
// and a slave side held open to look at the terminal's settings.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& slaveName() const { return slaveName_; }

    void type(std::string_view keys) const;

    // Reads what the terminal shows into `shown` until it holds `text`;
    // false when that takes longer than `limit`.
    bool readUntil(std::string& shown, std::string_view text, Clock::duration limit) const;

    // Reads what is available within `wait`; false when nothing came.
    bool readSome(std::string& shown, std::chrono::milliseconds wait) const;

    // The settings a program may change, in one comparable text.
    std::string settings() const;

    // The bytes typed into the terminal that nobody has read.
    std::string unreadInput() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
};

// A program started on the terminal in its own session, in `folder`;
// killed if the test leaves before it has ended, and after 10 seconds.
class RunningTool {
public:
    RunningTool(const PseudoTerminal& terminal, const std::filesystem::path& folder,
                const std::vector<std::string>& command);
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    bool running();

    void sendSignal(int signal) const;

    // How the program ended, waiting up to `limit` while showing its output
    // in `shown`; "still running" when it did not end in time.
    std::string waitForExit(const PseudoTerminal& terminal, std::string& shown, Clock::duration limit);

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

}  // namespace tilesift::test
