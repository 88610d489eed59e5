// The Windows build under Wine, replacing a report that another program
// holds open for a moment, as virus scanners and search indexers do with
// new files: the tool waits and tries again rather than give up.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "program_run.h"
#include "support/expected_texts.h"
#include "test_files.h"
#include "tool_under_test.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(HeldReport, IsReplacedOnceTheProgramHoldingItLetsGo) {
    ASSERT_TRUE(fs::is_regular_file(TILESIFT_HOLD_FILE_PROGRAM))
        << TILESIFT_HOLD_FILE_PROGRAM << " is missing: build it with `cmake --workflow --preset windows`";
    TempDir folder;
    writeFile(folder / "tiles.bin", map16Bytes({7, 7}));
    writeFile(folder / "tiles.txt", "the previous report");

    // It holds the report until the tool's draft is there, and half a
    // second after: the tool then finds the report held when it is to
    // replace it.
    FileStreams holderStreams("");
    StartedProgram holder({"wine", TILESIFT_HOLD_FILE_PROGRAM, "tiles.txt", "500"}, folder.path(), holderStreams,
                          {.seconds = 60});
    const Clock::time_point end = Clock::now() + 30s;
    while (holderStreams.console().find("held") == std::string::npos && Clock::now() < end && holder.running()) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(holderStreams.console().find("held"), std::string::npos) << holderStreams.console();

    const ProgramRun run = runProgram(toolUnderTest().command, folder.path(), "tiles.bin\n", {.seconds = 60});

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    EXPECT_EQ(holder.wait(), "exit status 0");
    EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin")));
    // Nothing else left behind: no draft, and no file of the system's.
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"}));
}

}  // namespace
}  // namespace tilesift::test
