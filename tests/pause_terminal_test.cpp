// The closing pause on a real terminal: the built program runs on a
// pseudo-terminal that is its controlling terminal, the test types a path
// and then one key, as a user at the keyboard would.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "named_cases.h"
#include "support/expected_texts.h"
#include "terminal.h"
#include "test_files.h"

namespace tilesift::test {
namespace {

using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

struct KeyCase {
    std::string name;
    std::string key;
    std::string typedAhead{};  // typed with the path, before the pause began
};

class PauseOnTerminal : public testing::TestWithParam<KeyCase> {};

TEST_P(PauseOnTerminal, WaitsForOneKeyAndRestoresTheTerminal) {
    TempDir folder;
    writeFile(folder / "empty.bin", "");
    PseudoTerminal terminal;
    const std::string settingsBefore = terminal.settings();
    RunningTool tool(terminal, folder.path(), {TILESIFT_PROGRAM});

    std::string shown;
    ASSERT_TRUE(terminal.readUntil(shown, PROMPT, 5s)) << shown;
    terminal.type("empty.bin\n" + GetParam().typedAhead);
    ASSERT_TRUE(terminal.readUntil(shown, PAUSE, 5s)) << shown;
    const std::size_t promptEnd = shown.find(PAUSE) + PAUSE.size();

    // Neither the Enter that ended the path line nor a key typed ahead ends
    // the pause; a tool that took either would be gone well within this.
    std::this_thread::sleep_for(500ms);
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

class SignalDuringPause : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalDuringPause, RestoresTheTerminalAndEndsByTheSignal) {
    TempDir folder;
    writeFile(folder / "empty.bin", "");
    PseudoTerminal terminal;
    const std::string settingsBefore = terminal.settings();
    RunningTool tool(terminal, folder.path(), {TILESIFT_PROGRAM});

    std::string shown;
    ASSERT_TRUE(terminal.readUntil(shown, PROMPT, 5s)) << shown;
    terminal.type("empty.bin\n");
    ASSERT_TRUE(terminal.readUntil(shown, PAUSE, 5s)) << shown;
    ASSERT_NE(terminal.settings(), settingsBefore) << "the pause left the terminal's settings as they were";

    tool.sendSignal(GetParam().signal);
    EXPECT_EQ(tool.waitForExit(terminal, shown, 2s), "killed by signal " + std::to_string(GetParam().signal));
    EXPECT_EQ(terminal.settings(), settingsBefore);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, SignalDuringPause,
                         testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                         SignalCase{"HangUp", SIGHUP}, SignalCase{"Quit", SIGQUIT}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::test
