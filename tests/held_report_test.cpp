// The Windows build under Wine, replacing a report that another program
// holds open for a moment, as virus scanners and search indexers do with
// new files, whatever that program lets others do with it meanwhile: the
// tool waits and tries again rather than give up. And runs of the tool at
// once on one report, each of which finds the report held by the others
// now and then: every run puts the report in place whole, and none leaves
// anything behind.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "named_cases.h"
#include "program_run.h"
#include "support/expected_texts.h"
#include "test_files.h"
#include "tool_under_test.h"
#include "wait_until.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// What the tool prints just before it opens the report.
const std::string ABOUT_TO_WRITE = "  Creating output file...";

// The folder after a run: the Map16 file and its report, and nothing else.
const std::vector<std::string> MAP16_AND_REPORT{"tiles.bin", "tiles.txt"};

// A folder with a Map16 file of two equal tiles and an earlier report on
// it.
void writeMap16AndEarlierReport(const fs::path& folder) {
    writeFile(folder / "tiles.bin", map16Bytes({7, 7}));
    writeFile(folder / "tiles.txt", "the previous report");
}

// The whole console of a run that put the report in place.
std::string reportCreated() {
    return asWritten(BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing());
}

// ---------------------------------------------------------------------------
// Held by another program.

// How the holding program shares the report with others: the word that
// tests/windows/hold_file.cpp takes. It never shares its removal.
struct HeldCase {
    std::string name;
    std::string share;
};

class HeldReport : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldReport, IsReplacedOnceTheProgramHoldingItLetsGo) {
    ASSERT_TRUE(fs::is_regular_file(TILESIFT_HOLD_FILE_PROGRAM))
        << TILESIFT_HOLD_FILE_PROGRAM << " is missing: build it with `cmake --workflow --preset windows`";
    TempDir folder;
    writeMap16AndEarlierReport(folder.path());

    FileStreams holderStreams("");
    StartedProgram holder({"wine", TILESIFT_HOLD_FILE_PROGRAM, "tiles.txt", "500", GetParam().share}, folder.path(),
                          holderStreams, {.seconds = 60});
    waitUntil([&] { return holderStreams.console().find("held") != std::string::npos || !holder.running(); }, 30s,
              10ms);
    ASSERT_NE(holderStreams.console().find("held"), std::string::npos) << holderStreams.console();

    // Once the tool says that it is about to write the report, the holder
    // is let go, and holds the report half a second longer: the tool meets
    // the report held, however long Wine took to start it.
    FileStreams toolStreams("tiles.bin\n");
    StartedProgram tool(toolUnderTest().command, folder.path(), toolStreams, {.seconds = 60});
    bool released = false;
    const std::string status = tool.waitFor(60s, [&] {
        if (!released && toolStreams.console().find(ABOUT_TO_WRITE) != std::string::npos) {
            writeFile(folder / "tiles.txt.release", "");
            released = true;
        }
        std::this_thread::sleep_for(5ms);
    });

    EXPECT_EQ(toolStreams.console(), reportCreated());
    EXPECT_EQ(status, "exit status 0");
    // It took the release file away, and let go only after it.
    EXPECT_EQ(holder.wait(), "exit status 0") << holderStreams.console();
    EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin")));
    // Nothing else left behind: no draft, and no file of the system's.
    EXPECT_EQ(namesIn(folder.path()), MAP16_AND_REPORT);
}

INSTANTIATE_TEST_SUITE_P(ByAnotherProgram, HeldReport,
                         testing::Values(HeldCase{.name = "SharingReads", .share = "read"},
                                         HeldCase{.name = "SharingReadsAndWrites", .share = "readwrite"},
                                         HeldCase{.name = "SharingNothing", .share = "none"}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Runs at once on one report.

TEST(ReportRunsAtOnce, EachPutsTheReportInPlaceWholeAndLeavesNothingElse) {
    constexpr int ROUNDS = 20;
    constexpr int RUNS = 4;
    TempDir folder;
    for (int round = 1; round <= ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Every round meets an earlier report, and nothing that an earlier
        // round left behind: each round is judged on its own.
        for (const std::string& name : namesIn(folder.path())) {
            std::error_code ignored;
            fs::remove_all(folder / name, ignored);
        }
        writeMap16AndEarlierReport(folder.path());

        // Started together, the Wine programs starting side by side; then
        // each waited for.
        std::vector<std::unique_ptr<FileStreams>> streams;
        std::vector<std::unique_ptr<StartedProgram>> runs;
        for (int run = 0; run < RUNS; ++run) {
            streams.push_back(std::make_unique<FileStreams>("tiles.bin\n"));
            runs.push_back(std::make_unique<StartedProgram>(toolUnderTest().command, folder.path(), *streams.back(),
                                                            RunLimits{.seconds = 60}));
        }
        for (int run = 0; run < RUNS; ++run) {
            EXPECT_EQ(runs[run]->wait(), "exit status 0") << "run " << run + 1;
            EXPECT_EQ(streams[run]->console(), reportCreated()) << "run " << run + 1;
        }

        EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin")));
        EXPECT_EQ(namesIn(folder.path()), MAP16_AND_REPORT);
    }
}

// ---------------------------------------------------------------------------
// Ended while it writes.

// A Map16 file of `pairs` pairs of equal tiles, each pair's second tile far
// from its first: a report of a row a pair, long enough to take a while.
std::string pairedTiles(std::uint32_t pairs) {
    std::string bytes(std::size_t{16} * pairs, '\0');
    for (std::uint32_t t = 0; t < 2 * pairs; ++t) {
        const std::uint32_t pair = t % pairs;
        for (int k = 0; k < 4; ++k) {
            bytes[8 * std::size_t{t} + static_cast<std::size_t>(k)] = static_cast<char>(pair >> (8 * k));
        }
    }
    return bytes;
}

// A run ended from outside while its draft is there, as Task Manager's "End
// task" or a shutdown ends a program, with nothing it can catch: the
// system removes the draft with the run, and the previous report stays.
TEST(EndedWhileWriting, LeavesNothingBehind) {
    TempDir folder;
    writeFile(folder / "tiles.bin", pairedTiles(1u << 19));
    writeFile(folder / "tiles.txt", "the previous report");
    FileStreams streams("tiles.bin\n");
    StartedProgram tool(toolUnderTest().command, folder.path(), streams,
                        RunLimits{.failingWritesBeyond = rlim_t{1} << 30, .seconds = 120});
    // Ended as soon as its draft is there beside the report.
    bool draftSeen = false;
    waitUntil(
        [&] {
            if (!tool.running()) {
                return true;
            }
            for (const std::string& name : namesIn(folder.path())) {
                draftSeen = draftSeen || name.ends_with(".tilesift-tmp");
            }
            return draftSeen;
        },
        60s, 1ms);
    ASSERT_TRUE(draftSeen) << "the run ended before its draft was seen:\n" << streams.console();
    tool.sendSignal(SIGKILL);
    EXPECT_EQ(tool.wait(), "killed by signal 9");

    // Wine's server closes what the run held open once it sees it gone.
    std::vector<std::string> names;
    waitUntil(
        [&] {
            names = namesIn(folder.path());
            return names == MAP16_AND_REPORT;
        },
        10s, 10ms);
    EXPECT_EQ(names, MAP16_AND_REPORT);
    EXPECT_EQ(readFile(folder / "tiles.txt"), "the previous report");
}

}  // namespace
}  // namespace tilesift::test
