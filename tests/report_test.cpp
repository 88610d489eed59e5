/*
 * Checks the text of the duplicate report, the choice of its file name and the message when it
 * cannot be created. The layout tests build tiles in memory, run the real findDuplicates on them
 * and compare what writeReportText puts into a string stream. The path tests need real files,
 * because whether a name leads to an input file depends on links on the disk. Each of those works
 * in a temporary folder of its own.
 */
#include "report/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "test_files.h"

namespace tilesift {
namespace {

using test::TempDir;
using test::writeFile;

// Tiles numbered from 0 whose words are the given values, so that equal
// values make duplicates.
DuplicateSearch searchOf(const std::vector<std::uint16_t>& values) {
    Map16Tiles tiles = allocateTiles(static_cast<TileNumber>(values.size()), false);
    for (std::size_t t = 0; t < values.size(); ++t) {
        // One value fills all four words, so two tiles are equal exactly when their values are.
        tiles.tiles[t] = Map16Tile{{values[t], values[t], values[t], values[t]}, 0};
    }
    return std::move(*findDuplicates(tiles));
}

std::string reportText(std::string_view path, const DuplicateSearch& search) {
    std::ostringstream report;
    writeReportText(report, path, search);
    return report.str();
}

TEST(ReportText, LaysOutTheGroupsUnderTheirLowestTile) {
    // Tile 1 recurs as 3 and 5, and tile 2 as 4. The count of 2 is that of the groups, not of the
    // five tiles in them, and tile 0, which has no duplicate, gets no row.
    EXPECT_EQ(reportText("C:\\work\\page1.bin", searchOf({0, 1, 2, 1, 2, 1})),
              "Duplicate tiles found in C:\\work\\page1.bin\n"
              "(Tile numbers are relative - the first tile in the file will always be called 0,\n"
              "no matter what tile number it actually is in Lunar Magic.)\n"
              "\n"
              "6 tiles (0x6) were found, of which 2 (0x2) have one or more duplicates.\n"
              "\n"
              " Tile number | List of duplicates\n"
              "-------------|------------------------ --- -- -\n"
              "        1    | 3, 5\n"
              "-------------|------------------------ --- -- -\n"
              "        2    | 4\n"
              "-------------|------------------------ --- -- -");
}

TEST(ReportText, SaysHasForASingleTileWithDuplicates) {
    const std::string text = reportText("a.bin", searchOf({4, 4, 5}));
    EXPECT_NE(text.find("\n3 tiles (0x3) were found, of which 1 (0x1) has one or more duplicates.\n\n"),
              std::string::npos)
        << text;
}

TEST(ReportText, CountsTilesInDecimalAndHexadecimal) {
    std::vector<std::uint16_t> values(300);
    for (std::size_t t = 0; t < values.size(); ++t) {
        // Tiles 0 to 99 recur as 200 to 299, while 100 to 199 stay alone: 100 groups among 300
        // tiles.
        values[t] = static_cast<std::uint16_t>(t % 200);
    }
    const std::string text = reportText("a.bin", searchOf(values));
    EXPECT_NE(text.find("\n300 tiles (0x12C) were found, of which 100 (0x64) have one or more duplicates.\n\n"),
              std::string::npos);
}

TEST(ReportText, AlignsTheBarUnderTheHeadersUpToFourDigits) {
    struct Case {
        TileNumber head;
        const char* row;
    };
    // The number is padded to four digits, which keeps the bar in its column up to FFFF; 10000 has
    // five and pushes the bar one place to the right. The line breaks around each row make the
    // search match it whole, so a further duplicate would fail the case.
    const Case cases[] = {
        {0xF, "\n        F    | 10\n"},
        {0x10, "\n        10   | 11\n"},
        {0xFF, "\n        FF   | 100\n"},
        {0x100, "\n        100  | 101\n"},
        {0xFFF, "\n        FFF  | 1000\n"},
        {0x1000, "\n        1000 | 1001\n"},
        {0xFFFF, "\n        FFFF | 10000\n"},
        {0x10000, "\n        10000 | 10001\n"},
    };
    for (const Case& c : cases) {
        // Every tile different but the head and the tile after it.
        std::vector<std::uint16_t> words(static_cast<std::size_t>(c.head) + 2);
        Map16Tiles tiles = allocateTiles(static_cast<TileNumber>(words.size()), false);
        for (std::size_t t = 0; t < words.size(); ++t) {
            // 16 bits cannot tell more than 65536 tiles apart, so the number is spread over two
            // words: tile 0x10000 gets 0 and 1, and so differs from tile 0 with 0 and 0.
            const auto low = static_cast<std::uint16_t>(t), high = static_cast<std::uint16_t>(t >> 16);
            tiles.tiles[t] = Map16Tile{{low, high, 0, 0}, 0};
        }
        // Makes the pair: the tile after the head becomes its only duplicate.
        tiles.tiles[static_cast<std::size_t>(c.head) + 1] = tiles.tiles[static_cast<std::size_t>(c.head)];
        const std::string text = reportText("a.bin", *findDuplicates(tiles));
        EXPECT_NE(text.find(c.row), std::string::npos) << c.row;
    }
}

TEST(ReportText, ListsLargeGroupsInFullWithoutATrailingLineBreak) {
    // 70000 equal tiles form one group: tile 0 heads it and 69999 others follow, the last being
    // 0x1116F. Their numbers pass FFFF, where a 16-bit count would wrap.
    const DuplicateSearch search = searchOf(std::vector<std::uint16_t>(70000, 1));
    const std::string text = reportText("a.bin", search);
    EXPECT_NE(text.find("        0    | 1, 2, 3, "), std::string::npos);
    EXPECT_NE(text.find(", FFFF, 10000, "), std::string::npos);
    EXPECT_TRUE(text.ends_with(", 1116F\n-------------|------------------------ --- -- -")) << text.substr(text.size() - 80);
    // Starts at the first bar, the one in the header line, because the sentences above the table
    // have commas of their own. From there on only the list has any: 69999 numbers, 69998 commas.
    const std::string row = text.substr(text.find(" | "));
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 69998);
}

TEST(ReportPath, ReplacesTheLastThreeCharacters) {
    EXPECT_EQ(reportPath("C:\\work\\page1.bin"), "C:\\work\\page1.txt");
    EXPECT_EQ(reportPath("tiles.dat"), "tiles.txt");
    EXPECT_EQ(reportPath("bin"), "txt");
    // With fewer than three characters there is no tail to replace, so the ending is appended.
    EXPECT_EQ(reportPath("ab"), "ab.txt");
}

TEST(ReportPath, NeverNamesAnInputFile) {
    struct Case {
        const char* what;
        void (*prepare)(const std::filesystem::path& dir);
        const char* entered;
        const char* report;
    };
    // Where the usual name leads to an input file, writing the report would destroy that input, so
    // ".txt" is appended to the whole entered name instead.
    const Case cases[] = {
        {"a Map16 file ending in txt",
         [](const auto& dir) { writeFile(dir / "tiles.txt", ""); },
         "tiles.txt", "tiles.txt.txt"},
        {"a report name linked to the Map16 file",
         [](const auto& dir) {
             writeFile(dir / "page.bin", "");
             // The names differ, but opening page.txt for writing would follow the link and empty
             // page.bin.
             std::filesystem::create_symlink(dir / "page.bin", dir / "page.txt");
         },
         "page.bin", "page.bin.txt"},
        {"a report name that is the companion under another name",
         [](const auto& dir) {
             writeFile(dir / "page.bin", "");
             writeFile(dir / "pageG.bin", "");
             // A hard link has no target to resolve; only comparing the files themselves shows
             // that both names are one file.
             std::filesystem::create_hard_link(dir / "pageG.bin", dir / "page.txt");
         },
         "page.bin", "page.bin.txt"},
        {"a report name that only looks like the Map16 file",
         [](const auto& dir) {
             writeFile(dir / "page.bin", "");
             // An existing file that is no input does not block the name, so an earlier report is
             // replaced rather than a second one started.
             writeFile(dir / "page.txt", "old report");
         },
         "page.bin", "page.txt"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that links left by one cannot change the result of the
        // next.
        TempDir dir;
        c.prepare(dir.path());
        const std::string entered = (dir / c.entered).string();
        EXPECT_EQ(reportPath(entered), (dir / c.report).string()) << c.what;
    }
}

TEST(ReportPath, IsEmptyWhenBothNamesAreInputFiles) {
    TempDir dir;
    writeFile(dir / "tiles.txt", "");
    // The first choice, tiles.txt, is the input itself, and the fallback now links to it, so
    // neither name can be used.
    std::filesystem::create_symlink(dir / "tiles.txt", dir / "tiles.txt.txt");
    EXPECT_EQ(reportPath((dir / "tiles.txt").string()), "");
}

TEST(WriteReport, SaysSoWhenTheReportCannotBeCreated) {
    TempDir dir;
    // A folder in the report's place makes creating the file fail for root too, which taking away
    // write permission would not.
    std::filesystem::create_directory(dir / "page.txt");
    std::ostringstream console;
    writeReport(console, (dir / "page.bin").string(), searchOf({1, 1}));
    EXPECT_EQ(console.str(), "  Creating output file...\n  Error: The output file could not be created.\n");
}

}  // namespace
}  // namespace tilesift
