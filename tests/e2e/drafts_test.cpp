// The report's drafts: leftovers of runs now gone removed, a few a run,
// and nothing else; a run ended by a signal at each moment of its draft's
// life; the draft's way where the file system has no files without a
// name, tells a write error only at close, or shows no /proc; and a run
// held up while another writes the same report. The rows are RunCase's
// (run_case.h).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_case.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// ---------------------------------------------------------------------------
// Drafts: every draft of a report has a name of its own that no one can
// guess, so that none is ever in the way; those that runs now gone left
// behind (killed by SIGKILL, say) are removed, and nothing else.

// `count` drafts of tiles.txt as a killed run leaves them: partly written,
// and last written an hour ago.
std::vector<std::string> abandonedDrafts(int count) {
    std::vector<std::string> names;
    for (int n = 0; n < count; ++n) {
        char digits[13];
        std::snprintf(digits, sizeof digits, "%012x", 0x5a5a00 + n * 7919);
        names.push_back(std::string(".tiles.txt.") + digits + ".tilesift-tmp");
    }
    return names;
}

void writeAbandoned(const fs::path& file) {
    writeFile(file, "Duplicate tiles found in tiles.bin\n(Tile num");
    fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
}

// A draft of tiles.txt, as a killed run leaves it (writeAbandoned).
const std::string LEFTOVER = ".tiles.txt.0123456789ab.tilesift-tmp";

// A Map16 file of 255 bytes of name, named like an old draft of a report:
// 230 dots, then "0123456789ab.tilesift-tmp". Its report's name, of 255
// bytes too, begins with the same 252.
const std::string LONGEST_DRAFT_LIKE_INPUT = std::string(230, '.') + "0123456789ab.tilesift-tmp";

INSTANTIATE_TEST_SUITE_P(
    Drafts, ToolRun,
    testing::Values(
        // 14 of them, with the two draft-shaped names that stay: no more than
        // a run judges (LEFTOVERS_JUDGED), so that this one removes them all.
        RunCase{.name = "AbandonedOnesAreRemoved",
                .makeFiles =
                    [](const fs::path& folder) {
                        Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tiles.txt", "the previous report"}}}(folder);
                        for (const std::string& name : abandonedDrafts(14)) {
                            writeAbandoned(folder / name);
                        }
                        // Not drafts of this report, or not abandoned: they stay.
                        writeAbandoned(folder / ".other.txt.00000000abcd.tilesift-tmp");
                        writeAbandoned(folder / ".tiles.txt.00000000ABCD.tilesift-tmp");
                        writeAbandoned(folder / ".tiles.txt.00000000abcd.tilesift-tmp.kept");
                        writeAbandoned(folder / "tiles.txt.00000000abcd.tilesift-tmp");
                        writeFile(folder / ".tiles.txt.0000000fresh0.tilesift-tmp", "written a moment ago");
                        writeFile(folder / ".tiles.txt.0000000fe5a0.tilesift-tmp", "written a moment ago");
                        fs::create_directory(folder / ".tiles.txt.00000000f01d.tilesift-tmp");
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .removed = abandonedDrafts(14)},
        // Only what is provably a leftover draft of the report is removed,
        // told from the file itself and not from its name: not an input
        // file named like its own report's draft (a name of 255 bytes, too
        // long for a draft of its report to have that form), not another
        // report's draft whose name begins the same, not a link named like
        // a draft, nor what it leads to.
        RunCase{.name = "InputNamedLikeItsOwnReportsDraftStays",
                .makeFiles =
                    [](const fs::path& folder) {
                        writeAbandoned(folder / LONGEST_DRAFT_LIKE_INPUT);
                        writeFile(folder / LONGEST_DRAFT_LIKE_INPUT, TWO_EQUAL_TILES);
                        fs::last_write_time(folder / LONGEST_DRAFT_LIKE_INPUT,
                                            fs::file_time_type::clock::now() - 24h * 365 * 6);
                    },
                .typed = LONGEST_DRAFT_LIKE_INPUT + "\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{LONGEST_DRAFT_LIKE_INPUT.substr(0, 252) + "txt",
                             twoEqualTilesReport(LONGEST_DRAFT_LIKE_INPUT)}}},
        RunCase{.name = "AnotherReportsDraftSharingItsNamesStartStays",
                .makeFiles =
                    [](const fs::path& folder) {
                        Files{.files = {{std::string(236, 'n') + ".bin", TWO_EQUAL_TILES}}}(folder);
                        // 255 bytes: as drafts of this report were once named, cut short.
                        writeAbandoned(folder / ("." + std::string(228, 'n') + ".0123456789ab.tilesift-tmp"));
                    },
                .typed = std::string(236, 'n') + ".bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{std::string(236, 'n') + ".txt", twoEqualTilesReport(std::string(236, 'n') + ".bin")}}},
        RunCase{.name = "LinkNamedLikeADraftStaysAndSoDoesItsTarget",
                .makeFiles =
                    [](const fs::path& folder) {
                        Files{.folders = {"elsewhere"},
                              .files = {{"tiles.bin", TWO_EQUAL_TILES}},
                              .links = {{".tiles.txt.0123456789ab.tilesift-tmp", "elsewhere/precious.txt"}}}(folder);
                        writeAbandoned(folder / "elsewhere/precious.txt");
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        // A file with a draft's name and every other mark of a leftover but
        // a second name: the file is someone's under that other name, and
        // stays. With its one name, the same file goes.
        RunCase{.name = "HardLinkedLeftoverStays",
                .makeFiles =
                    [](const fs::path& folder) {
                        TILES_AND_PREVIOUS_REPORT(folder);
                        writeAbandoned(folder / LEFTOVER);
                        fs::create_hard_link(folder / LEFTOVER, folder / "notes.txt");
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "TheSameLeftoverWithOneNameGoes",
                .makeFiles =
                    [](const fs::path& folder) {
                        TILES_AND_PREVIOUS_REPORT(folder);
                        writeAbandoned(folder / LEFTOVER);
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .removed = {LEFTOVER}},
        // A new file that takes the leftover's name after the run judged the
        // leftover (as it holds the leftover's lock) and before it removes
        // it: the run removes only the file it judged, and the new one stays.
        RunCase{.name = "FileTakingALeftoversNameMeanwhileStays",
                .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
                .makeFiles =
                    [](const fs::path& folder) {
                        TILES_AND_PREVIOUS_REPORT(folder);
                        writeAbandoned(folder / LEFTOVER);
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .stopAt = [](const SystemCallExit& call) { return lockedFileEndingIn(call, "/" + LEFTOVER); },
                .whileStopped =
                    [](const fs::path& folder, const StartedProgram&) {
                        writeFile(folder / "newcomer", "a file of its own, just made");
                        fs::rename(folder / "newcomer", folder / LEFTOVER);
                    }},
        // The names that earlier versions gave their drafts, taken in advance,
        // block nothing.
        RunCase{.name = "NamesTakenInAdvanceAreNoObstacle",
                .makeFiles =
                    [](const fs::path& folder) {
                        Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tiles.txt", "the previous report"}}}(folder);
                        writeFile(folder / ".tiles.txt.tilesift-tmp", "taken");
                        for (int n = 1; n < 100; ++n) {
                            writeFile(folder / (".tiles.txt." + std::to_string(n) + ".tilesift-tmp"), "taken");
                        }
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}}),
    testing::PrintToStringParamName());

// A signal that ends the tool at a moment of its draft's life: the draft
// goes with it, and the previous report stays as it was. The draft is made
// without a name, and named only once it is whole, just before it takes
// the report's place; where the file system has no files without a name
// (here: the tool is told so, at the moment it makes one), it is named
// from the start.

RunCase endedAt(std::string name, int signal, SystemCallPick stopAt) {
    return RunCase{.name = std::move(name),
                   .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
                   .makeFiles = TILES_AND_PREVIOUS_REPORT,
                   .typed = "tiles.bin\n",
                   .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + "  Creating output file...\n",
                   .status = "killed by signal " + std::to_string(signal),
                   .stopAt = std::move(stopAt),
                   .whileStopped = [signal](const fs::path&, const StartedProgram& tool) { tool.sendSignal(signal); }};
}

bool unnamedDraftMade(const SystemCallExit& call) {
    return createdUnnamedFileIn(call, "");
}

bool draftNamed(const SystemCallExit& call) {
    return namedFileEndingIn(call, ".tilesift-tmp");
}

// Where the file system has no files without a name: the draft made under
// its name.
bool namedDraftMadeInstead(const SystemCallExit& call) {
    return !failUnnamedFile(call) && createdFileEndingIn(call, ".tilesift-tmp");
}

INSTANTIATE_TEST_SUITE_P(EndedAsTheDraftIsMade, ToolRun,
                         testing::Values(endedAt("Interrupt", SIGINT, unnamedDraftMade),
                                         endedAt("Terminate", SIGTERM, unnamedDraftMade),
                                         endedAt("HangUp", SIGHUP, unnamedDraftMade),
                                         endedAt("Quit", SIGQUIT, unnamedDraftMade),
                                         endedAt("Kill", SIGKILL, unnamedDraftMade),
                                         endedAt("KillWhileWriting", SIGKILL, firstWriteToUnnamedFile()),
                                         endedAt("InterruptAsItIsNamed", SIGINT, draftNamed),
                                         endedAt("TerminateAsItIsNamed", SIGTERM, draftNamed),
                                         endedAt("InterruptWithoutUnnamedFiles", SIGINT, namedDraftMadeInstead),
                                         endedAt("QuitWithoutUnnamedFiles", SIGQUIT, namedDraftMadeInstead)),
                         testing::PrintToStringParamName());

// Where the file system has no files without a name, the draft is named
// from the start and takes the report's place all the same.
INSTANTIATE_TEST_SUITE_P(
    WithoutUnnamedFiles, ToolRun,
    testing::Values(RunCase{
        .name = "TheNamedDraftTakesTheReportsPlace",
        .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
        .makeFiles = TILES_AND_PREVIOUS_REPORT,
        .typed = "tiles.bin\n",
        .console = BANNER + PROMPT + REPORTED + closing(),
        .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
        .stopAt = namedDraftMadeInstead,
        .whileStopped = [](const fs::path&, const StartedProgram&) {}}),
    testing::PrintToStringParamName());

// Where the file system has no files without a name, a write that fails
// (here: beyond a file size limit) leaves no named draft behind either,
// and the previous report as it was.
INSTANTIATE_TEST_SUITE_P(
    FailedWriteWithoutUnnamedFiles, ToolRun,
    testing::Values(RunCase{
        .name = "LeavesNoNamedDraftAndThePreviousReport",
        .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
        .makeFiles = Files{.files = {{"many.bin", fortyPairs()}, {"many.txt", "the previous report"}}},
        .typed = "many.bin\n",
        .limits = {.failingWritesBeyond = 1024},
        .console = BANNER + PROMPT + NOT_WRITTEN + closing(),
        .stopAt = namedDraftMadeInstead,
        .whileStopped = [](const fs::path&, const StartedProgram&) {}}),
    testing::PrintToStringParamName());

// A write error that the file system tells only when the file is closed
// (as NFS does): the draft is closed once more before it takes the
// report's place, to hear it, and the previous report stays.
INSTANTIATE_TEST_SUITE_P(
    WriteErrorToldAtClose, ToolRun,
    testing::Values(RunCase{
        .name = "KeepsThePreviousReport",
        .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
        .makeFiles = TILES_AND_PREVIOUS_REPORT,
        .typed = "tiles.bin\n",
        .console = BANNER + PROMPT + NOT_WRITTEN + closing(),
        .stopAt = closeOfLastCopyFailing(EIO),
        .whileStopped = [](const fs::path&, const StartedProgram&) {}}),
    testing::PrintToStringParamName());

// Without /proc (a container that has none), the draft without a name is
// given its name through its descriptor, rather than copied into a named
// draft, and takes the report's place.
INSTANTIATE_TEST_SUITE_P(WithoutProc, ToolRun,
                         testing::Values(RunCase{.name = "TheDraftIsNamedThroughItsDescriptor",
                                                 .platform = onlyPosix("/proc and links to a descriptor are Linux's"),
                                                 .makeFiles = TILES_AND_PREVIOUS_REPORT,
                                                 .typed = "tiles.bin\n",
                                                 .limits = {.procHidden = true},
                                                 .console = BANNER + PROMPT + REPORTED + closing(),
                                                 .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                                                 .stopAt =
                                                     [](const SystemCallExit& call) {
                                                         return namedByDescriptorEndingIn(call, ".tilesift-tmp");
                                                     },
                                                 .whileStopped = [](const fs::path&, const StartedProgram&) {}}),
                         testing::PrintToStringParamName());

// A run held up long after its draft was last written (stopped, say) does
// not lose it to another run on the same report, which takes it for one
// whose run is gone only if no run holds its lock: here the other run
// comes while the draft looks an hour old, and writes the report; the
// held-up run then goes on and puts its own in place.
RunCase stalled(std::string name, SystemCallPick stopAt) {
    return RunCase{.name = std::move(name),
                   .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
                   .makeFiles = TILES_AND_PREVIOUS_REPORT,
                   .typed = "tiles.bin\n",
                   .console = BANNER + PROMPT + REPORTED + closing(),
                   .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                   .stopAt = std::move(stopAt),
                   .whileStopped = [](const fs::path& folder, const StartedProgram&) {
                       for (const std::string& draft : namesIn(folder)) {
                           if (draft.ends_with(".tilesift-tmp")) {
                               fs::last_write_time(folder / draft, fs::file_time_type::clock::now() - 1h);
                           }
                       }
                       const ProgramRun other = runTool(folder, "tiles.bin\n");
                       EXPECT_EQ(other.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
                   }};
}

INSTANTIATE_TEST_SUITE_P(StalledRun, ToolRun,
                         testing::Values(stalled("KeepsItsDraftOnceItIsNamed",
                                                 [](const SystemCallExit& call) {
                                                     return draftNamed(call) ||
                                                            createdFileEndingIn(call, ".tilesift-tmp");
                                                 }),
                                         stalled("KeepsItsDraftWithoutUnnamedFiles",
                                                 [](const SystemCallExit& call) {
                                                     return !failUnnamedFile(call) &&
                                                            wroteToFileEndingIn(call, ".tilesift-tmp");
                                                 })),
                         testing::PrintToStringParamName());

// Many leftovers: each run judges only a few of them, so that names planted
// by the thousand cost a run no more than a few; the runs after it remove
// the rest.
TEST(Drafts, ManyLeftoversAreRemovedAFewARun) {
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    const std::vector<std::string> abandoned = abandonedDrafts(40);
    for (const std::string& name : abandoned) {
        writeAbandoned(folder / name);
    }
    std::vector<std::size_t> left;
    for (int run = 0; run < 3; ++run) {
        const ProgramRun tool = runTool(folder.path(), "tiles.bin\n");
        EXPECT_EQ(tool.console, asWritten(BANNER + PROMPT + REPORTED + closing())) << "run " << run;
        const std::vector<std::string> names = namesIn(folder.path());
        left.push_back(static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [&](const std::string& name) {
            return std::find(abandoned.begin(), abandoned.end(), name) != abandoned.end();
        })));
    }
    EXPECT_EQ(left, (std::vector<std::size_t>{24, 8, 0})) << "leftovers after each run";
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"}));
}

// A draft that another run is still writing is never taken for one whose
// run is gone, however long ago it was last written.
TEST(Drafts, OneBeingWrittenIsKept) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "the draft is marked by a run of the Linux program";
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    const fs::path draft = folder / ".tiles.txt.0123456789ab.tilesift-tmp";
    writeFile(draft, "being written");
    fs::last_write_time(draft, fs::file_time_type::clock::now() - 1h);
    const int writer = open(draft.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);

    const ProgramRun run = runTool(folder.path(), "tiles.bin\n");
    close(writer);

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(readFile(draft), "being written");
    EXPECT_EQ(readFile(folder / "tiles.txt"), twoEqualTilesReport("tiles.bin"));
}

}  // namespace
}  // namespace tilesift::test
