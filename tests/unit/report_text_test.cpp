/*
 * Checks the text report of a duplicate search, character for character in two small cases and by
 * searching the text for chosen lines in the others. Each test makes tiles, runs the search on
 * them and turns the result into text, either with reportText, whose note calls the tile numbers
 * relative, or with writeReportText and a first tile that is added to each number printed. The two
 * parameterized suites cover the widths a group's head can have, since the fill before the bar
 * depends on its count of hexadecimal digits.
 */
#include "report/report_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "map16/map16.h"
#include "search/search.h"
#include "support/made_inputs.h"
#include "support/named_cases.h"
#include "support/tile_records.h"

namespace tilesift {
namespace {

using test::PrintTo;
using test::reportText;
using test::searchOf;

TEST(ReportText, LaysOutTheGroupsUnderTheirLowestTile) {
    // Tiles 1, 3 and 5 are equal, and so are 2 and 4. Tile 0 equals no other tile, so it gets no
    // row, and the text ends at the last rule without a line break.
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
    // The line breaks in the pattern tie it to a whole line with an empty line after it.
    EXPECT_NE(text.find("\n3 tiles (0x3) were found, of which 1 (0x1) has one or more duplicates.\n\n"),
              std::string::npos)
        << text;
}

TEST(ReportText, CountsTilesInDecimalAndHexadecimal) {
    std::vector<std::uint16_t> values(300);
    for (std::size_t t = 0; t < values.size(); ++t) {
        // Values 0 to 99 come twice, at t and t + 200, and 100 to 199 once, which makes 100 groups
        // of two.
        values[t] = static_cast<std::uint16_t>(t % 200);
    }
    const std::string text = reportText("a.bin", searchOf(values));
    EXPECT_NE(text.find("\n300 tiles (0x12C) were found, of which 100 (0x64) have one or more duplicates.\n\n"),
              std::string::npos);
}

// A group's head and its row, the head numbered with one to five digits.
struct AlignedRow {
    // Ends up in the test's name through PrintToStringParamName, so it has to be unique within the
    // suite and made of letters, digits or underscores.
    std::string name;
    TileNumber head;
    // Begins and ends with a line break, so a match also shows that the list holds just the one
    // duplicate.
    const char* row;
};

class ReportRows : public testing::TestWithParam<AlignedRow> {};

TEST_P(ReportRows, AlignTheBarUnderTheHeadersUpToFourDigits) {
    const AlignedRow& c = GetParam();
    // Every tile different but the head and the tile after it.
    Map16Tiles tiles = std::move(*allocateTiles(c.head + 2, false));
    for (std::size_t t = 0; t < static_cast<std::size_t>(tiles.tileCount); ++t) {
        // One 16-bit word can't tell more than 0x10000 tiles apart: with the low half alone, tile
        // 0x10000 would equal tile 0 and join its group. The high half in the second word keeps
        // them different.
        const auto low = static_cast<std::uint16_t>(t), high = static_cast<std::uint16_t>(t >> 16);
        test::setTile(tiles, t, test::Map16Tile{{low, high, 0, 0}, 0});
    }
    // The head's copy goes into the last of the head + 2 tiles and makes the only group.
    test::setTile(tiles, static_cast<std::size_t>(c.head) + 1, test::tileAt(tiles, static_cast<std::size_t>(c.head)));
    const std::string text = reportText("a.bin", searchOf(tiles));
    EXPECT_NE(text.find(c.row), std::string::npos) << c.row;
}

// Up to four digits the fill keeps the bar in one column; the five digits of 10000 push it one
// place to the right.
INSTANTIATE_TEST_SUITE_P(ReportText, ReportRows,
                         testing::Values(AlignedRow{"HeadF", 0xF, "\n        F    | 10\n"},
                                         AlignedRow{"Head10", 0x10, "\n        10   | 11\n"},
                                         AlignedRow{"HeadFF", 0xFF, "\n        FF   | 100\n"},
                                         AlignedRow{"Head100", 0x100, "\n        100  | 101\n"},
                                         AlignedRow{"HeadFFF", 0xFFF, "\n        FFF  | 1000\n"},
                                         AlignedRow{"Head1000", 0x1000, "\n        1000 | 1001\n"},
                                         AlignedRow{"HeadFFFF", 0xFFFF, "\n        FFFF | 10000\n"},
                                         AlignedRow{"Head10000", 0x10000, "\n        10000 | 10001\n"}),
                         testing::PrintToStringParamName());

TEST(ReportText, NumbersTheTilesAsTheEditorDoesFromTheFirstTileGiven) {
    std::ostringstream report;
    // Tile 1 of the file is printed as 0x200 + 1 = 201, and the numbers in the lists move by the
    // same amount.
    writeReportText(report, "page2.bin", searchOf({0, 1, 2, 1, 2, 1}), 0x200);
    EXPECT_EQ(report.str(),
              "Duplicate tiles found in page2.bin\n"
              "(Tile numbers are as in Lunar Magic: the first tile in the file is tile 200.)\n"
              "\n"
              "6 tiles (0x6) were found, of which 2 (0x2) have one or more duplicates.\n"
              "\n"
              " Tile number | List of duplicates\n"
              "-------------|------------------------ --- -- -\n"
              "        201  | 203, 205\n"
              "-------------|------------------------ --- -- -\n"
              "        202  | 204\n"
              "-------------|------------------------ --- -- -");
}

// Two equal tiles from a first tile: the fill goes with the number printed.
struct FirstTileRow {
    std::string name;
    // A first tile of 0 still gets the note that names the first tile, not the one about relative
    // numbers.
    TileNumber firstTile;
    const char* note;
    const char* row;
};

class ReportFromFirstTile : public testing::TestWithParam<FirstTileRow> {};

TEST_P(ReportFromFirstTile, FillsAfterTheNumberPrinted) {
    const FirstTileRow& c = GetParam();
    std::ostringstream report;
    writeReportText(report, "a.bin", searchOf({3, 3}), c.firstTile);
    EXPECT_NE(report.str().find(c.note), std::string::npos) << report.str();
    EXPECT_NE(report.str().find(c.row), std::string::npos) << report.str();
    // The counts don't move with the first tile.
    EXPECT_NE(report.str().find("\n2 tiles (0x2) were found, of which 1 (0x1) has"), std::string::npos);
}

// The group's head is tile 0 of the file in each case, so a fill worked out from that index would
// be three spaces throughout. The last case ends at 7FFFFFFF, the largest signed 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    ReportText, ReportFromFirstTile,
    testing::Values(
        FirstTileRow{"From0", 0, "the first tile in the file is tile 0.)", "\n        0    | 1\n"},
        FirstTileRow{"FromF", 0xF, "the first tile in the file is tile F.)", "\n        F    | 10\n"},
        FirstTileRow{"FromFE", 0xFE, "the first tile in the file is tile FE.)", "\n        FE   | FF\n"},
        FirstTileRow{"FromFFF", 0xFFF, "the first tile in the file is tile FFF.)", "\n        FFF  | 1000\n"},
        FirstTileRow{"FromFFFF", 0xFFFF, "the first tile in the file is tile FFFF.)", "\n        FFFF | 10000\n"},
        FirstTileRow{"From7FFFFFFE", 0x7FFFFFFE, "the first tile in the file is tile 7FFFFFFE.)",
                     "\n        7FFFFFFE | 7FFFFFFF\n"}),
    testing::PrintToStringParamName());

TEST(ReportText, ListsLargeGroupsInFullWithoutATrailingLineBreak) {
    const DuplicateSearch search = searchOf(std::vector<std::uint16_t>(70000, 1));
    const std::string text = reportText("a.bin", search);
    EXPECT_NE(text.find("        0    | 1, 2, 3, "), std::string::npos);
    EXPECT_NE(text.find(", FFFF, 10000, "), std::string::npos);
    // The last tile is 69999, which is 1116F in hexadecimal.
    EXPECT_TRUE(text.ends_with(", 1116F\n-------------|------------------------ --- -- -"))
        << text.substr(text.size() - 80);
    // The first " | " stands in the column headings, so the cut drops the note above them, which
    // has a comma of its own. The commas left are those between the 69999 duplicates of tile 0,
    // one fewer than the duplicates.
    const std::string row = text.substr(text.find(" | "));
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 69998);
}

}  // namespace
}  // namespace tilesift
