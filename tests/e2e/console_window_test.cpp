// The Windows build in a console window: Wine makes a terminal the
// program's console, so what the test types arrives through the console's
// own Unicode input, as when a user types a path or drops a file there.

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <vector>

#include "harness/terminal.h"
#include "harness/test_files.h"
#include "harness/tool_under_test.h"
#include "harness/wait_until.h"
#include "support/expected_texts.h"

namespace tilesift::test {
namespace {

using namespace std::chrono_literals;

// What the terminal shows, from the control sequences that Wine's console
// sends between the characters: a move of the cursor to the right stands
// for spaces; the others (clearing, hiding the cursor) show nothing.
std::string visible(const std::string& shown) {
    std::string text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\x1b' || i + 1 == shown.size() || shown[i + 1] != '[') {
            text += shown[i];
            continue;
        }
        std::size_t count = 0;
        for (i += 2; i < shown.size() && !(shown[i] >= '@' && shown[i] <= '~'); ++i) {
            if (shown[i] >= '0' && shown[i] <= '9') {
                count = count * 10 + static_cast<std::size_t>(shown[i] - '0');
            }
        }
        if (i < shown.size() && shown[i] == 'C') {
            text.append(count == 0 ? 1 : count, ' ');
        }
    }
    return text;
}

// Waits until Wine's console reads keys one by one (the terminal's line
// editing off): keys typed before that would reach it as a line of text,
// with a line feed where Enter was.
bool waitForConsoleInput(const PseudoTerminal& terminal) {
    return waitUntil(
        [&] {
            termios settings{};
            return tcgetattr(terminal.slave(), &settings) != 0 || (settings.c_lflag & ICANON) == 0;
        },
        10s, 20ms);
}

class ConsoleWindow : public OnPseudoTerminal<> {};

TEST_F(ConsoleWindow, OpensANameTypedOutsideAsciiAndWaitsForAKey) {
    const std::string name = "J\u00fcrgen_\u30e6\u30fc\u30b6\u30fc.bin";
    TempDir folder;
    writeFile(folder / name, map16Bytes({7, 7}));
    PseudoTerminal terminal;
    StartedProgram tool(toolUnderTest().command, folder.path(), terminal);

    std::string shown;
    ASSERT_TRUE(terminal.readUntil(shown, PROMPT, 10s, visible)) << visible(shown);
    ASSERT_TRUE(waitForConsoleInput(terminal));
    terminal.type(name + "\r");
    ASSERT_TRUE(terminal.readUntil(shown, "Press any key", 10s, visible)) << visible(shown);
    EXPECT_NE(visible(shown).find("  File created."), std::string::npos) << visible(shown);
    EXPECT_EQ(readFile(folder / "J\u00fcrgen_\u30e6\u30fc\u30b6\u30fc.txt"), asWritten(twoEqualTilesReport(name)));

    EXPECT_TRUE(holdsThroughout([&] { return tool.running(); }, 300ms, 10ms)) << "the pause did not wait for a key";
    terminal.type("x");
    EXPECT_EQ(terminal.waitForExit(tool, shown, 8s), "exit status 0") << visible(shown);
}

// A file dropped onto the program's icon: Explorer starts it with the
// file's path as its argument, in a console window of its own.
TEST_F(ConsoleWindow, ShowsAFileDroppedOntoTheProgramAndWaitsForAKey) {
    const std::string name = "J\u00fcrgen_\u30e6\u30fc\u30b6\u30fc.bin";
    TempDir folder;
    writeFile(folder / name, map16Bytes({7, 7}));
    const std::string path = windowsPath(folder / name);
    std::vector<std::string> command = toolUnderTest().command;
    command.push_back(path);
    PseudoTerminal terminal;
    StartedProgram tool(command, folder.path(), terminal);

    std::string shown;
    ASSERT_TRUE(terminal.readUntil(shown, "Press any key", 10s, visible)) << visible(shown);
    // The path as if typed at the prompt, in the console's own characters.
    EXPECT_NE(visible(shown).find(PROMPT + path + "\r"), std::string::npos) << visible(shown);
    EXPECT_NE(visible(shown).find("  File created."), std::string::npos) << visible(shown);
    EXPECT_EQ(readFile(folder / "J\u00fcrgen_\u30e6\u30fc\u30b6\u30fc.txt"), asWritten(twoEqualTilesReport(path)));

    EXPECT_TRUE(holdsThroughout([&] { return tool.running(); }, 300ms, 10ms)) << "the pause did not wait for a key";
    terminal.type("x");
    EXPECT_EQ(terminal.waitForExit(tool, shown, 8s), "exit status 0") << visible(shown);
}

}  // namespace
}  // namespace tilesift::test
