// The built program on generated files of 2^20 and 2^23 tiles (64 MiB),
// typed at its prompt as a user would. Each file is made from groups of
// equal tiles scattered through it; the report is read back and checked
// against those groups: which tile heads each row and which tiles it lists.
//
// These runs take seconds and write reports of tens of MB, so they carry
// the CTest label `large` and run on their own: `ctest --preset large`.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "harness/program_run.h"
#include "harness/test_files.h"
#include "harness/tool_under_test.h"
#include "support/expected_texts.h"
#include "support/named_cases.h"
#include "support/report_reader.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;

using test::PrintTo;  // names the cases
using TileNumber = std::int32_t;

std::string hex(std::int64_t value) {
    std::ostringstream text;
    text << std::uppercase << std::hex << value;
    return text.str();
}

// ---------------------------------------------------------------------------
// Generated files.

// A bijection on 64-bit values that scatters neighbouring inputs over all
// bits: distinct inputs give distinct, unrelated-looking values.
std::uint64_t scatter(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The bytes of the tiles of group `key`. Groups come in runs of nine
// whose bytes differ in one bit of one byte alone, each in another byte,
// so that a search that overlooked any byte would merge them.
std::uint64_t groupBytes(std::uint64_t salt, std::uint64_t key) {
    const std::uint64_t base = scatter(salt + key / 9);
    const std::uint64_t variant = key % 9;
    return variant == 0 ? base : base ^ (std::uint64_t{1} << (8 * (variant - 1) + base % 8));
}

struct LargeCase {
    std::string name;
    int log2Tiles;
    int duplicatePercent;  // share of tiles that equal an earlier tile
    bool companion;        // with a companion file; groups 2k and 2k + 1 then share their bytes
    bool inPairs = false;  // every duplicate of a group of its own: groups of exactly two tiles
};

struct GeneratedFile {
    std::vector<std::uint32_t> groupOf;  // for every tile, the group it belongs to
    std::uint32_t groupCount = 0;
    std::string map16;
    std::string actsLike;  // empty without a companion file
};

// Every group appears at least once; the duplicates are drawn from all
// groups at random, so group sizes vary (unless the case is in pairs), and
// a seeded shuffle spreads every group over the whole file.
GeneratedFile generate(const LargeCase& c) {
    const std::uint32_t tileCount = std::uint32_t{1} << c.log2Tiles;
    const auto duplicates = static_cast<std::uint32_t>(std::uint64_t{tileCount} * c.duplicatePercent / 100);
    GeneratedFile file;
    file.groupCount = tileCount - duplicates;
    std::mt19937_64 random(0x7115EEDu + static_cast<unsigned>(c.log2Tiles * 100 + c.duplicatePercent));
    const std::uint64_t salt = random();

    file.groupOf.resize(tileCount);
    std::uniform_int_distribution<std::uint32_t> anyGroup(0, file.groupCount - 1);
    for (std::uint32_t t = 0; t < tileCount; ++t) {
        if (t < file.groupCount) {
            file.groupOf[t] = t;
        } else {
            file.groupOf[t] = c.inPairs ? t - file.groupCount : anyGroup(random);
        }
    }
    std::shuffle(file.groupOf.begin(), file.groupOf.end(), random);

    file.map16.resize(std::size_t{8} * tileCount);
    file.actsLike.resize(c.companion ? std::size_t{2} * tileCount : 0);
    for (std::uint32_t t = 0; t < tileCount; ++t) {
        const std::uint32_t group = file.groupOf[t];
        const std::uint64_t bytes = groupBytes(salt, c.companion ? group / 2 : group);
        for (int k = 0; k < 8; ++k) {
            file.map16[8 * std::size_t{t} + k] = static_cast<char>(bytes >> (8 * k));
        }
        if (c.companion) {
            // Paired groups differ in bit 0 of 'Acts like' alone.
            const auto actsLike = static_cast<std::uint16_t>((bytes >> 48) ^ (group & 1));
            file.actsLike[2 * std::size_t{t}] = static_cast<char>(actsLike & 0xFF);
            file.actsLike[2 * std::size_t{t} + 1] = static_cast<char>(actsLike >> 8);
        }
    }
    return file;
}

// ---------------------------------------------------------------------------
// Report rows: what the groups call for, and what the report holds.

using Row = oracle::ReportRow;

// One row for every group of two or more tiles, headed by its first tile
// and listing the others in file order; rows in the order of their heads.
std::vector<Row> expectedRows(const GeneratedFile& file) {
    std::vector<std::int32_t> rowOf(file.groupCount, -1);
    std::vector<std::uint32_t> size(file.groupCount, 0);
    for (std::uint32_t group : file.groupOf) {
        ++size[group];
    }
    std::vector<Row> rows;
    for (std::size_t t = 0; t < file.groupOf.size(); ++t) {
        const std::uint32_t group = file.groupOf[t];
        if (rowOf[group] >= 0) {
            rows[static_cast<std::size_t>(rowOf[group])].duplicates.push_back(static_cast<TileNumber>(t));
        } else if (size[group] > 1) {
            rowOf[group] = static_cast<std::int32_t>(rows.size());
            rows.push_back(Row{static_cast<TileNumber>(t), {}});
        }
    }
    return rows;
}

// The first row that differs, described; empty when the rows agree. Kept
// short, as the rows of a large file would flood a failure message.
std::string firstDifference(const std::vector<Row>& actual, const std::vector<Row>& expected) {
    for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        const Row& a = actual[i];
        const Row& e = expected[i];
        if (a.head != e.head || a.duplicates != e.duplicates) {
            return "row " + std::to_string(i) + ": tile " + hex(a.head) + " lists " +
                   std::to_string(a.duplicates.size()) + " tiles from " + hex(a.duplicates.front()) + " to " +
                   hex(a.duplicates.back()) + ", expected tile " + hex(e.head) + " with " +
                   std::to_string(e.duplicates.size()) + " from " + hex(e.duplicates.front()) + " to " +
                   hex(e.duplicates.back());
        }
    }
    if (actual.size() != expected.size()) {
        return std::to_string(actual.size()) + " rows, expected " + std::to_string(expected.size());
    }
    return "";
}

std::size_t listedTiles(const std::vector<Row>& rows) {
    std::size_t count = 0;
    for (const Row& row : rows) {
        count += row.duplicates.size();
    }
    return count;
}

// ---------------------------------------------------------------------------

class LargeFile : public testing::TestWithParam<LargeCase> {};

TEST_P(LargeFile, ReportListsEveryGroupOfEqualTiles) {
    const LargeCase& param = GetParam();
    const GeneratedFile file = generate(param);
    const std::vector<Row> expected = expectedRows(file);
    ASSERT_EQ(listedTiles(expected), file.groupOf.size() - file.groupCount);

    TempDir folder;
    writeFile(folder / "tiles.bin", file.map16);
    std::vector<std::string> names = {"tiles.bin"};
    if (param.companion) {
        writeFile(folder / "tilesG.bin", file.actsLike);
        names.push_back("tilesG.bin");
    }
    if (!expected.empty()) {
        names.push_back("tiles.txt");
    }
    std::sort(names.begin(), names.end());

    const ProgramRun run = runProgram({TILESIFT_PROGRAM}, folder.path(), "tiles.bin\n", LARGE_RUN);

    EXPECT_EQ(run.status, "exit status 0");
    EXPECT_EQ(run.console, BANNER + PROMPT + (param.companion ? G_FOUND : G_NOT_FOUND) + READ_AND_SEARCH +
                               (expected.empty() ? NO_DUPLICATES : REPORT_CREATED) + closing());
    EXPECT_EQ(namesIn(folder.path()), names);
    EXPECT_TRUE(readFile(folder / "tiles.bin") == file.map16) << "the Map16 file changed";
    if (param.companion) {
        EXPECT_TRUE(readFile(folder / "tilesG.bin") == file.actsLike) << "the companion file changed";
    }
    if (expected.empty()) {
        return;
    }

    const oracle::ReportReading reading = oracle::readReport(readFile(folder / "tiles.txt"));
    ASSERT_TRUE(reading.report.has_value()) << reading.error;
    const oracle::Report& report = reading.report.value();
    EXPECT_EQ(report.map16Path, "tiles.bin");
    EXPECT_EQ(report.tileCount, static_cast<TileNumber>(file.groupOf.size()));
    EXPECT_EQ(report.tilesWithDuplicates, static_cast<TileNumber>(expected.size()));
    EXPECT_EQ(report.rows.size(), expected.size());
    EXPECT_EQ(listedTiles(report.rows), listedTiles(expected));
    EXPECT_EQ(firstDifference(report.rows, expected), "");
}

INSTANTIATE_TEST_SUITE_P(Large, LargeFile,
                         testing::Values(LargeCase{"TwoToThe20HalfDuplicatesWithActsLike", 20, 50, true},
                                         LargeCase{"TwoToThe23NinetyNinePercentDuplicates", 23, 99, false},
                                         LargeCase{"TwoToThe23NoDuplicates", 23, 0, false}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// A coarse guard against a gross slowdown that would otherwise land unseen
// (a hash table far too small, a report written a few bytes at a time): a
// run takes at most SLOWDOWN_LIMIT times the processor time of the floor,
// `cat` of the files the run reads and writes into one output, the least
// that any program making the report has to do. Not a benchmark, and so
// that it cannot flake: processor time, which other work on the machine
// stretches far less than wall time, and the best of three runs of each.
// The limit lies well above what the tool takes on these files and well
// below what such slowdowns take. The figures it was set from are
// measurements of one machine, which go stale as the tool and the machine
// change, so they are kept with the other measurements behind the code's
// choices, where they can be redone: bench/README.md, "What was done".
constexpr double SLOWDOWN_LIMIT = 27;

using Seconds = std::chrono::duration<double>;

// The least processor time that three runs of `command` in `folder` take,
// each of which must end with status 0; nothing when one does not.
std::optional<Seconds> bestOfThree(const std::vector<std::string>& command, const fs::path& folder,
                                   const std::string& typed) {
    std::optional<Seconds> best;
    for (int round = 0; round < 3; ++round) {
        FileStreams streams(typed);
        StartedProgram program(command, folder, streams, LARGE_RUN);
        const std::string ending = program.wait();
        if (ending != "exit status 0") {
            ADD_FAILURE() << command.front() << ": " << ending;
            return std::nullopt;
        }
        const Seconds time = program.processorTime();
        best = best ? std::min(*best, time) : time;
    }
    return best;
}

class RunTime : public testing::TestWithParam<LargeCase> {};

TEST_P(RunTime, StaysWithinAFewTimesTheFloor) {
    const GeneratedFile file = generate(GetParam());
    TempDir folder;
    writeFile(folder / "tiles.bin", file.map16);
    std::vector<std::string> floorCommand = {"cat", "tiles.bin"};
    if (GetParam().companion) {
        writeFile(folder / "tilesG.bin", file.actsLike);
        floorCommand.push_back("tilesG.bin");
    }

    const std::optional<Seconds> run = bestOfThree({TILESIFT_PROGRAM}, folder.path(), "tiles.bin\n");
    ASSERT_TRUE(run.has_value());
    if (fs::exists(folder / "tiles.txt")) {
        floorCommand.push_back("tiles.txt");
    }
    const std::optional<Seconds> least = bestOfThree(floorCommand, folder.path(), "");
    ASSERT_TRUE(least.has_value());

    EXPECT_LT(*run, SLOWDOWN_LIMIT * *least) << "the run took " << run->count() << " s of processor time, "
                                             << *run / *least << " times the floor's " << least->count() << " s";
}

INSTANTIATE_TEST_SUITE_P(Large, RunTime,
                         testing::Values(LargeCase{"TwoToThe20NoDuplicates", 20, 0, false},
                                         LargeCase{"TwoToThe20InPairsWithActsLike", 20, 50, true, true}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::test
