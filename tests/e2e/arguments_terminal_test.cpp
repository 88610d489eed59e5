// A path given on the command line, on a real terminal: what the user sees
// is what the same path typed at the prompt shows, the typed text and its
// Enter included.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "harness/terminal.h"
#include "harness/test_files.h"
#include "support/expected_texts.h"

namespace tilesift::test {
namespace {

using namespace std::chrono_literals;

// What the terminal shows from the start up to the pause's prompt, the key
// that ends the pause then typed; `typed` is typed at the prompt, if any.
std::string shownUpToThePause(const TempDir& folder, const std::vector<std::string>& command,
                              const std::string& typed) {
    PseudoTerminal terminal;
    StartedProgram tool(command, folder.path(), terminal);
    std::string shown;
    if (!typed.empty()) {
        EXPECT_TRUE(terminal.readUntil(shown, PROMPT, 5s)) << shown;
        terminal.type(typed);
    }
    EXPECT_TRUE(terminal.readUntil(shown, PAUSE, 5s)) << shown;
    terminal.type("x");
    std::string rest;
    EXPECT_EQ(terminal.waitForExit(tool, rest, 5s), "exit status 0") << rest;
    return shown;
}

class PathArgumentOnTerminal : public OnPseudoTerminal<> {};

TEST_F(PathArgumentOnTerminal, ShowsWhatTheSamePathTypedAtThePromptShows) {
    TempDir folder;
    writeFile(folder / "tiles.bin", map16Bytes({7, 7, 9, 7}));

    // The Enter key sends a carriage return, which the terminal hands on as a line break.
    const std::string typedRun = shownUpToThePause(folder, {TILESIFT_PROGRAM}, "tiles.bin\r");
    const std::string argumentRun = shownUpToThePause(folder, {TILESIFT_PROGRAM, "tiles.bin"}, "");

    EXPECT_EQ(argumentRun, typedRun);
    EXPECT_NE(argumentRun.find("  File created."), std::string::npos) << argumentRun;
}

}  // namespace
}  // namespace tilesift::test
