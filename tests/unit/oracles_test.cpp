// The oracles the other tests and the fuzzers check the tool against: the
// pairwise search must find what is plainly in the bytes, and the report
// reader must take a well-formed report and refuse every fault of layout.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/pairwise_search.h"
#include "support/report_reader.h"

namespace tilesift::oracle {
namespace {

using Lists = std::vector<std::vector<std::int32_t>>;

TEST(PairwiseSearch, GroupsEqualBytesUnderTheFirstTile) {
    // Tiles 1, 3 and 5 are equal, so are 2 and 4; tile 0 differs from
    // tile 1 in its last byte alone.
    const std::string a("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    const std::string b("\x01\x02\x03\x04\x05\x06\x07\x09", 8);
    const std::string c("\x00\x00\x00\x00\x00\x00\x00\x00", 8);
    const PairwiseResult result = pairwiseSearch(a + b + c + b + c + b, std::nullopt);
    EXPECT_EQ(result.lists, (Lists{{}, {3, 5}, {4}, {}, {}, {}}));
    EXPECT_EQ(result.marked, (std::vector<std::int32_t>{3, 5, 4}));
    EXPECT_EQ(result.tilesWithDuplicates, 2);
}

TEST(PairwiseSearch, ComparesTheActsLikeBytesWhenGiven) {
    const std::string map16(24, '\x11');
    const std::string actsLike("\x25\x01\x25\x00\x25\x01", 6);
    EXPECT_EQ(pairwiseSearch(map16, std::nullopt).lists, (Lists{{1, 2}, {}, {}}));
    EXPECT_EQ(pairwiseSearch(map16, actsLike).lists, (Lists{{2}, {}, {}}));
    EXPECT_THROW(pairwiseSearch(std::string(12, '\0'), std::nullopt), std::invalid_argument);
    EXPECT_THROW(pairwiseSearch(map16, std::string(4, '\0')), std::invalid_argument);
}

const std::string HEAD =
    "Duplicate tiles found in C:\\work\\page1.bin\n"
    "(Tile numbers are relative - the first tile in the file will always be called 0,\n"
    "no matter what tile number it actually is in Lunar Magic.)\n"
    "\n";
const std::string COLUMNS =
    " Tile number | List of duplicates\n"
    "-------------|------------------------ --- -- -";
const std::string ROWS =
    "\n        1    | 3, 5\n"
    "-------------|------------------------ --- -- -"
    "\n        1A   | 1B\n"
    "-------------|------------------------ --- -- -";
const std::string REPORT =
    HEAD + "28 tiles (0x1C) were found, of which 2 (0x2) have one or more duplicates.\n\n" + COLUMNS + ROWS;

TEST(ReadReport, ReadsAWellFormedReport) {
    const ReportReading reading = readReport(REPORT);
    ASSERT_TRUE(reading.report.has_value()) << reading.error;
    const Report& report = reading.report.value();
    EXPECT_EQ(report.map16Path, "C:\\work\\page1.bin");
    EXPECT_EQ(report.tileCount, 28);
    EXPECT_EQ(report.tilesWithDuplicates, 2);
    EXPECT_EQ(report.rows, (std::vector<ReportRow>{{1, {3, 5}}, {0x1A, {0x1B}}}));

    const ReportReading one =
        readReport(HEAD + "70000 tiles (0x11170) were found, of which 1 (0x1) has one or more duplicates.\n\n" +
                   COLUMNS + "\n        10000 | 1116F\n-------------|------------------------ --- -- -");
    ASSERT_TRUE(one.report.has_value()) << one.error;
    EXPECT_EQ(one.report.value().rows, (std::vector<ReportRow>{{0x10000, {0x1116F}}}));
}

TEST(ReadReport, RefusesEveryFaultOfLayout) {
    const std::string counts = "28 tiles (0x1C) were found, of which 2 (0x2) have one or more duplicates.\n\n";
    const std::string row2 = "\n        1A   | 1B\n-------------|------------------------ --- -- -";
    const auto withRows = [&](const std::string& rows) { return HEAD + counts + COLUMNS + rows; };
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"another title", "Duplicates" + REPORT.substr(15)},
        {"no note", "Duplicate tiles found in a.bin\n\n" + counts + COLUMNS + ROWS},
        {"counts that disagree",
         HEAD + "28 tiles (0x1D) were found, of which 2 (0x2) have one or more duplicates.\n\n" + COLUMNS + ROWS},
        {"a lower-case count",
         HEAD + "28 tiles (0x1c) were found, of which 2 (0x2) have one or more duplicates.\n\n" + COLUMNS + ROWS},
        {"a leading zero in a count",
         HEAD + "028 tiles (0x1C) were found, of which 2 (0x2) have one or more duplicates.\n\n" + COLUMNS + ROWS},
        {"has for 2",
         HEAD + "28 tiles (0x1C) were found, of which 2 (0x2) has one or more duplicates.\n\n" + COLUMNS + ROWS},
        {"have for 1",
         HEAD + "28 tiles (0x1C) were found, of which 1 (0x1) have one or more duplicates.\n\n" + COLUMNS + row2},
        {"no column header", HEAD + counts + ROWS},
        {"a row count off",
         HEAD + "28 tiles (0x1C) were found, of which 3 (0x3) have one or more duplicates.\n\n" + COLUMNS + ROWS},
        {"a bar out of line", withRows("\n        1   | 3, 5\n-------------|------------------------ --- -- -" + row2)},
        {"a lower-case tile", withRows("\n        1    | 3, 5\n-------------|------------------------ --- -- -"
                                       "\n        1a   | 1B\n-------------|------------------------ --- -- -")},
        {"a leading zero in a tile",
         withRows("\n        1    | 03, 5\n-------------|------------------------ --- -- -" + row2)},
        {"a list without its comma",
         withRows("\n        1    | 3 5\n-------------|------------------------ --- -- -" + row2)},
        {"an empty list", withRows("\n        1    | \n-------------|------------------------ --- -- -" + row2)},
        {"no separator after a row", withRows("\n        1    | 3, 5" + row2)},
        {"a line break after the last separator", REPORT + "\n"},
        {"text after the last separator", REPORT + " "},
        {"heads descending", withRows(row2 + "\n        1    | 3, 5\n-------------|------------------------ --- -- -")},
        {"a list descending",
         withRows("\n        1    | 5, 3\n-------------|------------------------ --- -- -" + row2)},
        {"a list before its head",
         withRows("\n        4    | 3, 5\n-------------|------------------------ --- -- -" + row2)},
        {"a tile twice", withRows("\n        1    | 3, 1B\n-------------|------------------------ --- -- -" + row2)},
        {"a tile beyond the count",
         withRows("\n        1    | 3, 1C\n-------------|------------------------ --- -- -" + row2)},
        {"a tile beyond any tile number",
         withRows("\n        1    | 3, 80000000\n-------------|------------------------ --- -- -" + row2)},
    };
    for (const Case& c : cases) {
        const ReportReading reading = readReport(c.text);
        EXPECT_FALSE(reading.report.has_value()) << c.what;
        EXPECT_NE(reading.error.find(" at offset "), std::string::npos) << c.what << ": " << reading.error;
    }
}

}  // namespace
}  // namespace tilesift::oracle
