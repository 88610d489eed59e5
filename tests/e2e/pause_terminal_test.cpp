// The closing pause on a real terminal: the built program runs on a
// pseudo-terminal that is its controlling terminal, the test types a path
// and then one key, as a user at the keyboard would.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>

#include "harness/terminal.h"
#include "harness/test_files.h"
#include "harness/wait_until.h"
#include "support/expected_texts.h"
#include "support/named_cases.h"

namespace tilesift::test {
namespace {

using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

struct KeyCase {
    std::string name;
    std::string key;
    std::string typedAhead{};  // typed with the path, before the pause began
};

// The tool started on a terminal, and what the terminal has shown.
template <class Terminal = PseudoTerminal>
struct ToolOnTerminal {
    explicit ToolOnTerminal(const RunLimits& limits = {}) : tool{{TILESIFT_PROGRAM}, folder.path(), terminal, limits} {}

    TempDir folder;
    Terminal terminal;
    std::string settingsBefore = terminal.settings();
    StartedProgram tool;
    std::string shown;
};

// Types the name of an empty Map16 file at the prompt, with `typedAhead`
// after it, and waits for the pause.
template <class Terminal>
testing::AssertionResult reachThePause(ToolOnTerminal<Terminal>& run, const std::string& typedAhead = "") {
    writeFile(run.folder / "empty.bin", "");
    if (!run.terminal.readUntil(run.shown, PROMPT, 5s)) {
        return testing::AssertionFailure() << "no prompt: " << run.shown;
    }
    run.terminal.type("empty.bin\n" + typedAhead);
    if (!run.terminal.readUntil(run.shown, PAUSE, 5s)) {
        return testing::AssertionFailure() << "no pause: " << run.shown;
    }
    return testing::AssertionSuccess();
}

class PauseOnTerminal : public OnPseudoTerminal<testing::TestWithParam<KeyCase>> {};

TEST_P(PauseOnTerminal, WaitsForOneKeyAndRestoresTheTerminal) {
    ToolOnTerminal<> run;
    ASSERT_TRUE(reachThePause(run, GetParam().typedAhead));
    auto& [folder, terminal, settingsBefore, tool, shown] = run;
    const std::size_t promptEnd = shown.find(PAUSE) + PAUSE.size();

    // Neither the Enter that ended the path line nor a key typed ahead ends
    // the pause; a tool that took either would be gone well within this.
    EXPECT_TRUE(holdsThroughout([&program = tool] { return program.running(); }, 500ms, 10ms)) << shown;

    terminal.type(GetParam().key);
    EXPECT_EQ(terminal.waitForExit(tool, shown, 2s), "exit status 0") << shown;
    // The key is not echoed; only the line break follows the prompt.
    EXPECT_EQ(shown.substr(promptEnd), "\r\n");
    EXPECT_EQ(terminal.settings(), settingsBefore);
    // Nothing of the key is left for the next program to read.
    EXPECT_EQ(terminal.unreadInput(), "");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, PauseOnTerminal,
                         testing::Values(KeyCase{"PlainKey", "x"}, KeyCase{"CtrlC", "\x03"},
                                         KeyCase{"ArrowKeyOfSeveralBytes", "\x1b[A"},
                                         // In one write with the path: on the terminal before the prompt.
                                         KeyCase{"KeyTypedAheadIsDropped", "x", "y"}),
                         testing::PrintToStringParamName());

// A signal from elsewhere during the pause (`kill`, `timeout`, a closed
// terminal tab): the terminal's settings are put back, and the tool ends
// as the signal ends a program.
struct SignalCase {
    std::string name;
    int signal;
};

class SignalDuringPause : public OnPseudoTerminal<testing::TestWithParam<SignalCase>> {};

TEST_P(SignalDuringPause, RestoresTheTerminalAndEndsByTheSignal) {
    ToolOnTerminal<> run;
    ASSERT_TRUE(reachThePause(run));
    auto& [folder, terminal, settingsBefore, tool, shown] = run;
    ASSERT_NE(terminal.settings(), settingsBefore) << "the pause left the terminal's settings as they were";

    tool.sendSignal(GetParam().signal);
    EXPECT_EQ(terminal.waitForExit(tool, shown, 2s), "killed by signal " + std::to_string(GetParam().signal));
    EXPECT_EQ(terminal.settings(), settingsBefore);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, SignalDuringPause,
                         testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"HangUp", SIGHUP}, SignalCase{"Quit", SIGQUIT}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Job control: the tool as a shell's job, stopped during the pause by a
// SIGTSTP from elsewhere (Ctrl-Z itself is a key there) and continued, as
// `fg` does.

// The state that /proc gives the process `pid`: 'T' when it is stopped; 0
// when there is no such process.
char processState(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || nameEnd + 2 >= stat.size() ? '\0' : stat[nameEnd + 2];
}

// Whether `condition` holds within two seconds.
bool soon(const std::function<bool()>& condition) {
    return waitUntil(condition, 2s, 10ms);
}

// A stop during the pause: by SIGTSTP, which the tool takes to put the
// terminal's settings back first, or by SIGSTOP, which no program can
// take. While the tool is stopped, the test does what a shell does when
// its job stops: it puts its own settings on the terminal. SIGCONT, as
// `fg` sends it, then gives the pause its own settings back.
struct StopCase {
    std::string name;
    int signal;
    bool putsTheTerminalBack;  // before it stops
};

class JobStoppedDuringPause : public OnPseudoTerminal<testing::TestWithParam<StopCase>> {};

TEST_P(JobStoppedDuringPause, WaitsForOneKeyAgainWhenContinued) {
    ToolOnTerminal<JobTerminal> run;
    auto& [folder, terminal, settingsBefore, tool, shown] = run;
    termios shells{};
    ASSERT_EQ(tcgetattr(terminal.slave(), &shells), 0);
    ASSERT_TRUE(reachThePause(run));
    const std::size_t promptEnd = shown.find(PAUSE) + PAUSE.size();
    const std::string pauseSettings = terminal.settings();
    ASSERT_NE(pauseSettings, settingsBefore) << "the pause left the terminal's settings as they were";
    const pid_t job = terminal.job();
    ASSERT_GT(job, 0);

    kill(job, GetParam().signal);
    ASSERT_TRUE(soon([&] { return processState(job) == 'T'; })) << "not stopped: " << processState(job);
    EXPECT_EQ(terminal.settings(), GetParam().putsTheTerminalBack ? settingsBefore : pauseSettings);
    ASSERT_EQ(tcsetattr(terminal.slave(), TCSANOW, &shells), 0);

    kill(job, SIGCONT);
    EXPECT_TRUE(soon([&] { return run.terminal.settings() == pauseSettings; })) << terminal.settings();
    EXPECT_TRUE(tool.running());
    terminal.type("x");
    EXPECT_EQ(terminal.waitForExit(tool, shown, 2s), "exit status 0") << shown;
    // The key is not echoed; only the line break follows the prompt.
    EXPECT_EQ(shown.substr(promptEnd), "\r\n");
    EXPECT_EQ(terminal.settings(), settingsBefore);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, JobStoppedDuringPause,
                         testing::Values(StopCase{"StopFromElsewhere", SIGTSTP, true},
                                         StopCase{"StopThatCannotBeCaught", SIGSTOP, false}),
                         testing::PrintToStringParamName());

// A signal that the tool was started to ignore (`nohup` ignores SIGHUP)
// stays ignored during the pause: the tool neither ends nor stops for it,
// and the pause goes on in its own mode until a key ends it.
class IgnoredSignalDuringPause : public OnPseudoTerminal<testing::TestWithParam<SignalCase>> {};

TEST_P(IgnoredSignalDuringPause, LeavesThePauseWaitingForAKey) {
    ToolOnTerminal<JobTerminal> run({.ignoredSignal = GetParam().signal});
    ASSERT_TRUE(reachThePause(run));
    auto& [folder, terminal, settingsBefore, tool, shown] = run;
    const std::size_t promptEnd = shown.find(PAUSE) + PAUSE.size();
    const std::string pauseSettings = terminal.settings();
    const pid_t job = terminal.job();
    ASSERT_GT(job, 0);

    kill(job, GetParam().signal);
    // A tool that took the signal would be gone or stopped well within this.
    EXPECT_TRUE(
        holdsThroughout([&program = tool, job] { return program.running() && processState(job) != 'T'; }, 500ms, 10ms));
    EXPECT_TRUE(tool.running());
    EXPECT_NE(processState(job), 'T');
    EXPECT_EQ(terminal.settings(), pauseSettings);

    terminal.type("x");
    EXPECT_EQ(terminal.waitForExit(tool, shown, 2s), "exit status 0") << shown;
    EXPECT_EQ(shown.substr(promptEnd), "\r\n");
    EXPECT_EQ(terminal.settings(), settingsBefore);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, IgnoredSignalDuringPause,
                         testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"HangUp", SIGHUP}, SignalCase{"Quit", SIGQUIT},
                                         SignalCase{"Stop", SIGTSTP}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::test
