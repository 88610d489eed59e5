// The closing pause on a real terminal: the built program runs on a
// pseudo-terminal that is its controlling terminal, the test types a path
// and then one key, as a user at the keyboard would.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "terminal.h"
#include "test_files.h"

namespace tilesift::test {
namespace {

using namespace std::chrono_literals;

const std::string PAUSE_PROMPT = "Press any key to continue . . . ";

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
    RunningTool tool(terminal, folder.path(), {TILESIFT_PROGRAM});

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
