// The built program on generated files of 2^20 and 2^23 tiles (64 MiB),
// typed at its prompt as a user would. Each file is made from groups of
// equal tiles scattered through it; the report is read back and checked
// against those groups: which tile heads each row and which tiles it lists.
//
// These runs take seconds and write reports of tens of MB, so they carry
// the CTest label `large` and run on their own: `ctest --preset large`.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console_texts.h"
#include "program_run.h"
#include "test_files.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;

using TileNumber = std::int32_t;

// ---------------------------------------------------------------------------
// A run that accepts the first word typed, with standard input from a file:
// the pause takes one character.

const std::string CLOSING = "\n Press any key to continue . . . \n";

// A report of 2^23 tiles lists up to about 70 MB of tile numbers; the run
// takes about a second, several under a loaded machine.
const RunLimits LARGE_RUN{.failingWritesBeyond = rlim_t{512} << 20, .memory = RLIM_INFINITY, .seconds = 120};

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
};

void PrintTo(const LargeCase& c, std::ostream* os) {
    *os << c.name;
}

struct GeneratedFile {
    std::vector<std::uint32_t> groupOf;  // for every tile, the group it belongs to
    std::uint32_t groupCount = 0;
    std::string map16;
    std::string actsLike;  // empty without a companion file
};

// Every group appears at least once; the duplicates are drawn from all
// groups at random, so group sizes vary, and a seeded shuffle spreads
// every group over the whole file.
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
        file.groupOf[t] = t < file.groupCount ? t : anyGroup(random);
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

struct Row {
    TileNumber head;
    std::vector<TileNumber> duplicates;
};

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

// Reads a report's rows, holding it to the layout on the way: the bar
// under the header's, upper-case hexadecimal without leading zeros, ", "
// between entries, a separator after every row and nothing after the last.
class RowReader {
public:
    explicit RowReader(std::string_view text) : text_(text) {}

    // The rows from `position` on; nullopt and `error` set on a layout fault.
    std::optional<std::vector<Row>> rowsFrom(std::size_t position) {
        position_ = position;
        std::vector<Row> rows;
        while (position_ < text_.size()) {
            Row row;
            if (!take("\n        ") || !hexNumber(row.head) || !take(std::string(fill(row.head), ' ') + " | ")) {
                return std::nullopt;
            }
            do {
                TileNumber entry = 0;
                if (!hexNumber(entry)) {
                    return std::nullopt;
                }
                row.duplicates.push_back(entry);
            } while (tryTake(", "));
            if (!take("\n" + SEPARATOR)) {
                return std::nullopt;
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    std::string error;

private:
    static std::size_t fill(TileNumber head) {
        const std::size_t digits = hex(head).size();
        return digits < 4 ? 4 - digits : 0;
    }

    bool tryTake(std::string_view expected) {
        if (text_.substr(position_, expected.size()) != expected) {
            return false;
        }
        position_ += expected.size();
        return true;
    }

    bool take(std::string_view expected) {
        return tryTake(expected) || fail("expected \"" + std::string(expected) + "\"");
    }

    bool hexNumber(TileNumber& value) {
        const std::size_t first = position_;
        std::int64_t number = 0;
        while (position_ < text_.size() && position_ - first < 8) {
            const char c = text_[position_];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) {
                break;
            }
            number = number * 16 + digit;
            ++position_;
        }
        if (position_ == first || (text_[first] == '0' && position_ - first > 1)) {
            return fail("expected a tile number in upper-case hexadecimal");
        }
        value = static_cast<TileNumber>(number);
        return true;
    }

    bool fail(const std::string& what) {
        error = what + " at byte " + std::to_string(position_) + ": \"" + std::string(text_.substr(position_, 40)) +
                "\"";
        return false;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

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

std::string reportHead(const std::string& typed, std::size_t tileCount, std::size_t rowCount) {
    return "Duplicate tiles found in " + typed +
           "\n(Tile numbers are relative - the first tile in the file will always be called 0,\n"
           "no matter what tile number it actually is in Lunar Magic.)\n\n" +
           std::to_string(tileCount) + " tiles (0x" + hex(static_cast<std::int64_t>(tileCount)) +
           ") were found, of which " + std::to_string(rowCount) + " (0x" + hex(static_cast<std::int64_t>(rowCount)) +
           (rowCount == 1 ? ") has" : ") have") + " one or more duplicates.\n\n Tile number | List of duplicates\n" +
           SEPARATOR;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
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
                               (expected.empty() ? NO_DUPLICATES : REPORT_CREATED) + CLOSING);
    EXPECT_EQ(namesIn(folder.path()), names);
    EXPECT_TRUE(readFile(folder / "tiles.bin") == file.map16) << "the Map16 file changed";
    if (param.companion) {
        EXPECT_TRUE(readFile(folder / "tilesG.bin") == file.actsLike) << "the companion file changed";
    }
    if (expected.empty()) {
        return;
    }

    const std::string report = readFile(folder / "tiles.txt");
    const std::string head = reportHead("tiles.bin", file.groupOf.size(), expected.size());
    ASSERT_EQ(report.substr(0, head.size()), head);
    RowReader reader(report);
    const std::optional<std::vector<Row>> rows = reader.rowsFrom(head.size());
    ASSERT_TRUE(rows.has_value()) << reader.error;
    EXPECT_EQ(rows->size(), expected.size());
    EXPECT_EQ(listedTiles(*rows), listedTiles(expected));
    EXPECT_EQ(firstDifference(*rows, expected), "");
}

INSTANTIATE_TEST_SUITE_P(
    Large, LargeFile,
    testing::Values(LargeCase{"TwoToThe20HalfDuplicatesWithActsLike", 20, 50, true},
                    LargeCase{"TwoToThe23NinetyNinePercentDuplicates", 23, 99, false},
                    LargeCase{"TwoToThe23NoDuplicates", 23, 0, false}),
    [](const testing::TestParamInfo<LargeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tilesift::test
