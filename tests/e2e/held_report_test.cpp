// The Windows build under Wine, replacing a report that another program
// holds open for a moment, as virus scanners and search indexers do with
// new files, whatever that program lets others do with it meanwhile: the
// tool waits and tries again rather than give up, waits for no lock that a
// reader can take, and when it is ended from outside while it waits leaves
// no draft. And runs of the tool at once on one report, each of which
// finds the report held by the others now and then: every run puts the
// report in place whole, and none leaves anything behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "harness/program_run.h"
#include "harness/test_files.h"
#include "harness/tool_under_test.h"
#include "harness/wait_until.h"
#include "support/expected_texts.h"
#include "support/named_cases.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// What the tool prints just before it opens the report.
const std::string ABOUT_TO_WRITE = "  Creating output file...";

// The folder after a run: the Map16 file and its report, and nothing else.
const std::vector<std::string> MAP16_AND_REPORT{"tiles.bin", "tiles.txt"};

// The names in `folder` once Wine's server has closed what a killed run held
// open, which it does once it sees the run gone: the Map16 file and its
// report alone, within a bound, or whatever is there then.
std::vector<std::string> namesOnceWineLetsGo(const fs::path& folder) {
    std::vector<std::string> names;
    waitUntil(
        [&] {
            names = namesIn(folder);
            return names == MAP16_AND_REPORT;
        },
        10s, 10ms);
    return names;
}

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

// The whole console of a run that left the report as it was.
std::string reportNotWritten() {
    return asWritten(BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_WRITTEN + closing());
}

// The hold_file program (tests/windows/hold_file.cpp) holding `file` in
// `folder` as `how` says, for `longer` milliseconds once the test lets it
// go; false, with the failure added, when it does not say that it holds it.
bool startHolding(std::unique_ptr<StartedProgram>& holder, FileStreams& streams, const fs::path& folder,
                  const std::string& file, const std::string& longer, const std::string& how) {
    if (!fs::is_regular_file(TILESIFT_HOLD_FILE_PROGRAM)) {
        ADD_FAILURE() << TILESIFT_HOLD_FILE_PROGRAM << " is missing: build it with `cmake --workflow --preset windows`";
        return false;
    }
    holder = std::make_unique<StartedProgram>(underWine({TILESIFT_HOLD_FILE_PROGRAM, file, longer, how}), folder,
                                              streams, RunLimits{.seconds = 60});
    waitUntil([&] { return streams.console().find("held") != std::string::npos || !holder->running(); }, 30s, 10ms);
    if (streams.console().find("held") == std::string::npos) {
        ADD_FAILURE() << "the holding program does not hold " << file << ":\n" << streams.console();
        return false;
    }
    return true;
}

// Whether `name` has the form of a draft of tiles.txt:
// ".tiles.txt.<12 hexadecimal digits>.tilesift-tmp".
bool isDraftOfTilesTxt(const std::string& name) {
    const std::string start = ".tiles.txt.";
    const std::string end = ".tilesift-tmp";
    return name.size() == start.size() + 12 + end.size() && name.starts_with(start) && name.ends_with(end) &&
           name.find_first_not_of("0123456789abcdef", start.size()) == start.size() + 12;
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
    TempDir folder;
    writeMap16AndEarlierReport(folder.path());

    FileStreams holderStreams("");
    std::unique_ptr<StartedProgram> holder;
    ASSERT_TRUE(startHolding(holder, holderStreams, folder.path(), "tiles.txt", "500", GetParam().share));

    // Once the tool says that it is about to write the report, the holder
    // is let go, and holds the report half a second longer: the tool meets
    // the report held, however long Wine took to start it.
    FileStreams toolStreams("tiles.bin\n");
    StartedProgram tool(toolUnderTest().command, folder.path(), toolStreams, {.seconds = 60});
    bool released = false;
    const std::string status = tool.waitFor(
        60s,
        [&] {
            if (!released && toolStreams.console().find(ABOUT_TO_WRITE) != std::string::npos) {
                writeFile(folder / "tiles.txt.release", "");
                released = true;
            }
        },
        5ms);

    EXPECT_EQ(toolStreams.console(), reportCreated());
    EXPECT_EQ(status, "exit status 0");
    // It took the release file away, and let go only after it.
    EXPECT_EQ(holder->wait(), "exit status 0") << holderStreams.console();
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
// A reader's lock.

// A program that may only read the report may still lock any byte of it,
// among them the one far beyond its end that a run writing the report in
// place locks for its turn. A run that puts its draft in the report's
// place waits for no such lock: it ends well within the lock's hold, here
// held until the run has ended, the report whole, new or as it was, and
// nothing else left behind. (Wine's rename replaces no file that another
// program has open, whatever it shares; there the run finds the report
// held, waits the 2 seconds it waits for any held report, and leaves it as
// it was.)
TEST(ReaderLockingTheReport, HoldsNoRunUp) {
    TempDir folder;
    writeMap16AndEarlierReport(folder.path());
    FileStreams holderStreams("");
    std::unique_ptr<StartedProgram> holder;
    ASSERT_TRUE(startHolding(holder, holderStreams, folder.path(), "tiles.txt", "0", "lock"));

    FileStreams toolStreams("tiles.bin\n");
    StartedProgram tool(toolUnderTest().command, folder.path(), toolStreams, {.seconds = 60});
    std::optional<Clock::time_point> announced;
    const std::string status = tool.waitFor(
        60s,
        [&] {
            if (!announced && toolStreams.console().find(ABOUT_TO_WRITE) != std::string::npos) {
                announced = Clock::now();
            }
        },
        5ms);
    const Clock::time_point ended = Clock::now();
    const bool stillHeld = holder->running();
    writeFile(folder / "tiles.txt.release", "");
    EXPECT_EQ(holder->wait(), "exit status 0") << holderStreams.console();

    ASSERT_TRUE(announced.has_value()) << toolStreams.console();
    EXPECT_LT(ended - *announced, 5s) << "the run waited for the reader's lock";
    EXPECT_TRUE(stillHeld) << "the lock was let go before the run ended";
    EXPECT_EQ(status, "exit status 0");
    const std::string report = readFile(folder / "tiles.txt");
    if (toolStreams.console() == reportCreated()) {
        EXPECT_EQ(report, asWritten(twoEqualTilesReport("tiles.bin")));
    } else {
        EXPECT_EQ(toolStreams.console(), reportNotWritten());
        EXPECT_EQ(report, "the previous report");
    }
    EXPECT_EQ(namesIn(folder.path()), MAP16_AND_REPORT);
}

// ---------------------------------------------------------------------------
// Ended while it waits for a held report.

// Whether the process `program` holds a descriptor of a file whose path
// ends in `end`.
bool holdsDescriptorOf(pid_t program, const std::string& end) {
    std::error_code error;
    for (fs::directory_iterator entry("/proc/" + std::to_string(program) + "/fd", error), last; !error && entry != last;
         entry.increment(error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry->path(), unreadable).native().ends_with(end)) {
            return true;
        }
    }
    return false;
}

// Whether the Windows program run under Wine as process `program` has let
// go of the report and pauses between tries to put its draft in the
// report's place. It holds no descriptor of the report any more: the
// rename that Wine has replaces no file that is open, so the run closes
// the report before its first try; the waits of its earlier steps come
// while it still holds it. And its first thread, which runs the program,
// sits in a sleep, or waits to be woken through the pipe whose two ends
// Wine keeps in the process for waits with a time limit, not in a call to
// Wine's server, which is answered through a pipe whose writing end only
// the server holds. Looked at in that order, as each holds from then on.
bool pausingWithoutTheReport(pid_t program) {
    if (holdsDescriptorOf(program, "/tiles.txt")) {
        return false;
    }
    const std::string process = "/proc/" + std::to_string(program);
    std::ifstream call(process + "/task/" + std::to_string(program) + "/syscall");
    long number = -1;
    if (!(call >> number)) {
        return false;  // "running"
    }
    if (number == SYS_pselect6 || number == SYS_select || number == SYS_nanosleep || number == SYS_clock_nanosleep) {
        return true;
    }
    std::string descriptor;
    if (number != SYS_read || !(call >> descriptor)) {
        return false;
    }
    std::error_code error;
    const fs::path pipe =
        fs::read_symlink(process + "/fd/" + std::to_string(std::stol(descriptor, nullptr, 16)), error);
    if (error || !pipe.native().starts_with("pipe:")) {
        return false;
    }
    int ends = 0;
    for (fs::directory_iterator entry(process + "/fd", error), end; !error && entry != end; entry.increment(error)) {
        std::error_code unreadable;
        ends += fs::read_symlink(entry->path(), unreadable) == pipe ? 1 : 0;
    }
    return ends >= 2;
}

// A run that finds the report held as it is about to put its draft in the
// report's place waits for the program holding it, and tries again. Ended
// meanwhile from outside, with nothing it can catch (Task Manager's "End
// task"), it leaves nothing behind: its draft stays marked to be removed
// with the run through every wait, and Wine's server removes it when it
// closes what the run held. The report is held sharing reads and writes,
// never its removal, so that the run opens it and writes its draft first
// (held sharing nothing, the run would wait to open it, before it made any
// draft).
TEST(EndedWhileWaitingForAHeldReport, LeavesNothingBehind) {
    TempDir folder;
    writeMap16AndEarlierReport(folder.path());
    FileStreams holderStreams("");
    std::unique_ptr<StartedProgram> holder;
    ASSERT_TRUE(startHolding(holder, holderStreams, folder.path(), "tiles.txt", "0", "readwrite"));

    FileStreams toolStreams("tiles.bin\n");
    StartedProgram tool(toolUnderTest().command, folder.path(), toolStreams, {.seconds = 60});
    // Ended the moment it is seen pausing between tries, its draft beside
    // the report.
    bool waiting = false;
    waitUntil(
        [&] {
            if (!tool.running()) {
                return true;
            }
            const std::vector<std::string> names = namesIn(folder.path());
            waiting = toolStreams.console().find(ABOUT_TO_WRITE) != std::string::npos &&
                      std::any_of(names.begin(), names.end(), isDraftOfTilesTxt) && pausingWithoutTheReport(tool.pid());
            return waiting;
        },
        30s, 1ms);
    ASSERT_TRUE(waiting) << "the run was not seen waiting with its draft:\n" << toolStreams.console();
    tool.sendSignal(SIGKILL);
    EXPECT_EQ(tool.wait(), "killed by signal 9");

    EXPECT_EQ(namesOnceWineLetsGo(folder.path()), MAP16_AND_REPORT);
    EXPECT_EQ(readFile(folder / "tiles.txt"), "the previous report");
    writeFile(folder / "tiles.txt.release", "");
    EXPECT_EQ(holder->wait(), "exit status 0") << holderStreams.console();
}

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
    // Ended as soon as its draft holds a byte: the draft is marked for
    // removal before its first write, and the instant between its making
    // and its mark is one of the few a kill may catch.
    bool draftWritten = false;
    waitUntil(
        [&] {
            if (!tool.running()) {
                return true;
            }
            for (const std::string& name : namesIn(folder.path())) {
                std::error_code unknown;
                draftWritten =
                    draftWritten || (isDraftOfTilesTxt(name) && fs::file_size(folder / name, unknown) > 0 && !unknown);
            }
            return draftWritten;
        },
        60s, 1ms);
    ASSERT_TRUE(draftWritten) << "the run ended before its draft was written:\n" << streams.console();
    tool.sendSignal(SIGKILL);
    EXPECT_EQ(tool.wait(), "killed by signal 9");

    EXPECT_EQ(namesOnceWineLetsGo(folder.path()), MAP16_AND_REPORT);
    EXPECT_EQ(readFile(folder / "tiles.txt"), "the previous report");
}

}  // namespace
}  // namespace tilesift::test
