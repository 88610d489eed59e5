// Running out of memory: for the tiles or the search, in a memory control
// group, and while the report is written.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/run_case.h"
#include "harness/control_group.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// Without memory for the tiles, or for the search, the run says so and
// ends; the files are sparse, so that they take no room on the disk.
struct MemoryCase {
    std::string name;
    const char* what;
    std::uintmax_t tiles;
    std::string console;
};

class NotEnoughMemoryFor : public testing::TestWithParam<MemoryCase> {};

TEST_P(NotEnoughMemoryFor, EndsTheRunWithItsMessage) {
#ifdef TILESIFT_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (!toolUnderTest().limitsApply) {
        GTEST_SKIP() << "no memory limit reaches the program here";
    }
    constexpr rlim_t memory = 192 << 20;
    const MemoryCase& c = GetParam();
    TempDir folder;
    writeFile(folder / "big.bin", "");
    fs::resize_file(folder / "big.bin", 8 * c.tiles);

    const ProgramRun run = runTool(folder.path(), "big.bin\n", {.memory = memory});

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + c.console + closing())) << c.what;
    EXPECT_EQ(run.status, "exit status 0") << c.what;
}

const std::string NO_MEMORY = "  Error: Not enough memory to process this file.\n";

INSTANTIATE_TEST_SUITE_P(Table, NotEnoughMemoryFor,
                         testing::Values(MemoryCase{"TheTiles", "no room for the tiles", 1u << 25,
                                                    G_NOT_FOUND + NO_MEMORY},  // 320 MiB of tiles
                                         MemoryCase{"TheSearch", "no room for the search", 1u << 23,
                                                    G_NOT_FOUND + READ_AND_SEARCH + NO_MEMORY}),  // 80 MiB of tiles
                         testing::PrintToStringParamName());

// Where a control group limits memory, the system ends a process that
// takes more instead of refusing it the memory: a file far too large for
// the group is refused before its tiles are loaded, with the message.
TEST(NotEnoughMemory, InAControlGroupIsToldInsteadOfKilled) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "control groups are Linux's";
    }
    const MemoryControlGroup group(std::uint64_t{512} << 20);
    if (group.procs().empty()) {
        GTEST_SKIP() << "no memory control group can be made here";
    }
    TempDir folder;
    writeFile(folder / "big.bin", "");
    fs::resize_file(folder / "big.bin", std::uintmax_t{4} << 30);  // sparse: no room on the disk

    const ProgramRun run = runTool(folder.path(), "big.bin\n", {.controlGroup = group.procs().c_str()});

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + G_NOT_FOUND +
                                     "  Error: Not enough memory to process this file.\n" + closing()));
    EXPECT_EQ(run.status, "exit status 0");
}

// A group's usage counts the file cache that its processes leave, which
// the kernel takes back before it would end one of them: a file whose run
// fits under the limit beside what the group's processes hold is analysed,
// however much of the rest an earlier file's cache fills. A process in the
// group writes 170 MiB of a 200 MiB group first, as in a container that
// has run for a while; then the tool, in the same group, analyses 8 MiB.
TEST(NotEnoughMemory, InAControlGroupTheFileCacheIsRoom) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "control groups are Linux's";
    }
    constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
    const MemoryControlGroup group(200 * MIB);
    if (group.procs().empty()) {
        GTEST_SKIP() << "no memory control group can be made here";
    }
    const std::string version = "cgroup v" + std::to_string(group.version());
    std::printf("In a memory control group of %s.\n", version.c_str());
    SCOPED_TRACE(version);
    TempDir folder;
    std::vector<std::uint16_t> words(std::size_t{1} << 20);
    for (std::size_t t = 0; t < words.size(); ++t) {
        words[t] = static_cast<std::uint16_t>(t);  // 16 equal tiles of each word
    }
    writeFile(folder / "tiles.bin", map16Bytes(words));
    RunLimits limits = LARGE_RUN;
    limits.controlGroup = group.procs().c_str();
    const ProgramRun writer =
        runProgram({"dd", "if=/dev/zero", "of=cache.bin", "bs=1M", "count=170"}, folder.path(), "", limits);
    ASSERT_EQ(writer.status, "exit status 0") << writer.errors;
    const std::uint64_t used = group.used();
    const std::uint64_t cache = group.inactiveFileCache();
    if (cache < 150 * MIB) {
        GTEST_SKIP() << "the kernel kept " << cache / MIB << " MiB of the 170 MiB written as inactive file cache ("
                     << version << ", " << used / MIB << " MiB used)";
    }
    std::printf("The group uses %llu MiB, %llu MiB of it inactive file cache.\n",
                static_cast<unsigned long long>(used / MIB), static_cast<unsigned long long>(cache / MIB));

    std::vector<std::string> command = toolUnderTest().command;
    command.insert(command.end(), {"--no-pause", "tiles.bin"});
    const ProgramRun run = runProgram(command, folder.path(), "", limits);

    EXPECT_EQ(run.console, asWritten(BANNER + typedPath("tiles.bin") + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED +
                                     CLOSING_WITHOUT_PAUSE));
    EXPECT_EQ(run.status, "exit status 0");
    EXPECT_TRUE(fs::is_regular_file(folder / "tiles.txt"));
}

// ---------------------------------------------------------------------------
// Running out of memory while the report is written. Below the least
// memory limit that the whole run fits in, the limit goes down a page at a
// time until the run no longer reaches the report stage; every run on the
// way either writes the report or says there is not enough memory, ends as
// usual, and leaves the previous report as it was.
TEST(NotEnoughMemory, WhileTheReportIsWrittenKeepsThePreviousReport) {
#ifdef TILESIFT_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (!toolUnderTest().limitsApply) {
        GTEST_SKIP() << "no memory limit reaches the program here";
    }
    constexpr rlim_t PAGE = 4096;
    const std::string previous = "the previous report";
    const std::string failedInReport = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH +
                                       "  Creating output file...\n  Error: Not enough memory to process this file.\n" +
                                       closing();
    struct LimitedRun {
        ProgramRun run;
        std::map<std::string, std::string> left;
    };
    const auto runWith = [&](rlim_t memory) {
        TempDir folder;
        writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
        writeFile(folder / "tiles.txt", previous);
        ProgramRun run = runTool(folder.path(), "tiles.bin\n", {.memory = memory});
        return LimitedRun{run, folderContents(folder.path())};
    };
    const auto written = [](const LimitedRun& limited) {
        return limited.run.console.find(REPORT_CREATED) != std::string::npos;
    };

    rlim_t fits = rlim_t{64} << 20;
    rlim_t tooLittle = 0;
    ASSERT_TRUE(written(runWith(fits)));
    while (fits - tooLittle > PAGE) {
        const rlim_t middle = (fits + tooLittle) / 2 / PAGE * PAGE;
        (written(runWith(middle)) ? fits : tooLittle) = middle;
    }

    int failuresInReport = 0;
    for (rlim_t memory = fits + 4 * PAGE; memory > PAGE; memory -= PAGE) {
        const LimitedRun limited = runWith(memory);
        if (!written(limited) && limited.run.console != failedInReport) {
            break;  // the run ended before the report stage, or did not start
        }
        EXPECT_EQ(limited.run.status, "exit status 0") << memory;
        EXPECT_FALSE(holdsTemporaryFile(limited.left)) << memory;
        if (written(limited)) {
            EXPECT_EQ(limited.left.at("tiles.txt"), "file: " + twoEqualTilesReport("tiles.bin")) << memory;
        } else {
            ++failuresInReport;
            EXPECT_EQ(limited.left.at("tiles.txt"), "file: " + previous) << memory;
        }
    }
    EXPECT_GT(failuresInReport, 0) << "no limit ran out of memory while the report was written";
}

}  // namespace
}  // namespace tilesift::test
