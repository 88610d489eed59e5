// The oracles the other tests and the fuzzers check the tool against: the
// pairwise search must find what is plainly in the bytes, and the report
// reader must take a well-formed report and refuse every fault of layout.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/named_cases.h"
#include "support/pairwise_search.h"
#include "support/report_reader.h"

namespace tilesift::oracle {
namespace {

using tilesift::test::PrintTo;  // each case below prints as its name
using Lists = std::vector<std::vector<std::int32_t>>;

TEST(PairwiseSearch, GroupsEqualBytesUnderTheFirstTile) {
    // Tiles 1, 3 and 5 are equal, so are 2 and 4; tile 0 differs from
    // tile 1 in its last byte alone.
    const std::string a("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    // Only the last byte differs from a, so a comparison that stops before the eighth byte would
    // wrongly put tile 0 in the group.
    const std::string b("\x01\x02\x03\x04\x05\x06\x07\x09", 8);
    const std::string c("\x00\x00\x00\x00\x00\x00\x00\x00", 8);
    const PairwiseResult result = pairwiseSearch(a + b + c + b + c + b, std::nullopt);
    // There is one list for each tile, indexed by its number. Only the first tile of a group has
    // entries; tiles 3, 4 and 5 are already listed under an earlier one, so their own lists stay
    // empty.
    EXPECT_EQ(result.lists, (Lists{{}, {3, 5}, {4}, {}, {}, {}}));
    // In the order the search meets them, not sorted: first the duplicates of tile 1, then that of
    // tile 2.
    EXPECT_EQ(result.marked, (std::vector<std::int32_t>{3, 5, 4}));
    // Counts the tiles that head a list, here 1 and 2, and not the three duplicates under them.
    EXPECT_EQ(result.tilesWithDuplicates, 2);
}

TEST(PairwiseSearch, ComparesTheActsLikeBytesWhenGiven) {
    const std::string map16(24, '\x11');
    // Three tiles with the values 0x0125, 0x0025 and 0x0125. Tile 1 differs only in its high byte,
    // so both bytes have to be compared for it to leave the group.
    const std::string actsLike("\x25\x01\x25\x00\x25\x01", 6);
    EXPECT_EQ(pairwiseSearch(map16, std::nullopt).lists, (Lists{{1, 2}, {}, {}}));
    EXPECT_EQ(pairwiseSearch(map16, actsLike).lists, (Lists{{2}, {}, {}}));
    // 12 bytes are not whole tiles; in the next check, 4 acts-like bytes are too few for three
    // tiles, which need 6.
    EXPECT_THROW(pairwiseSearch(std::string(12, '\0'), std::nullopt), std::invalid_argument);
    EXPECT_THROW(pairwiseSearch(map16, std::string(4, '\0')), std::invalid_argument);
}

const std::string HEAD =
    "Duplicate tiles found in C:\\work\\page1.bin\n"
    "(Tile numbers are relative - the first tile in the file will always be called 0,\n"
    "no matter what tile number it actually is in Lunar Magic.)\n"
    "\n";
// There is no line break at the end, as each row brings its own at its start. A report therefore
// ends directly after a separator line.
const std::string COLUMNS =
    " Tile number | List of duplicates\n"
    "-------------|------------------------ --- -- -";
// Tile numbers are upper-case hexadecimal without a prefix or leading zeros, so 1A is tile 26.
// Every row is followed by its own separator line.
const std::string ROWS =
    "\n        1    | 3, 5\n"
    "-------------|------------------------ --- -- -"
    "\n        1A   | 1B\n"
    "-------------|------------------------ --- -- -";
// The counts agree with the rows: 28 tiles make 1B the last valid number, and the 2 tiles with
// duplicates are the two rows. The fault cases rely on this when they change one of them.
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

    // One tile with duplicates takes "has" where two take "have". A number is padded to four
    // columns with a space before the bar, so the five digits of 10000 move the bar one column to
    // the right, and the reader must accept that. 1116F is 69999, the last of the 70000 tiles.
    const ReportReading one =
        readReport(HEAD + "70000 tiles (0x11170) were found, of which 1 (0x1) has one or more duplicates.\n\n" +
                   COLUMNS + "\n        10000 | 1116F\n-------------|------------------------ --- -- -");
    ASSERT_TRUE(one.report.has_value()) << one.error;
    EXPECT_EQ(one.report.value().rows, (std::vector<ReportRow>{{0x10000, {0x1116F}}}));
}

// A report whose layout each case below breaks in one place.
const std::string COUNTS = "28 tiles (0x1C) were found, of which 2 (0x2) have one or more duplicates.\n\n";
// Starts with its own line break and has a higher head than tile 1, so it can follow a changed
// first row and keep the number of rows at the 2 that COUNTS states.
const std::string ROW2 = "\n        1A   | 1B\n-------------|------------------------ --- -- -";
// Everything before the rows is well formed, so a refusal has to come from the rows passed in.
std::string withRows(const std::string& rows) {
    return HEAD + COUNTS + COLUMNS + rows;
}

struct LayoutFaultCase {
    std::string name;
    const char* what;
    std::string text;
};

class ReadReportLayout : public testing::TestWithParam<LayoutFaultCase> {};

TEST_P(ReadReportLayout, RefusesEveryFaultOfLayout) {
    const LayoutFaultCase& c = GetParam();
    const ReportReading reading = readReport(c.text);
    EXPECT_FALSE(reading.report.has_value()) << c.what;
    // The error must also say where the fault is; an empty report with no position would not show
    // that the reader stopped at a fault of layout.
    EXPECT_NE(reading.error.find(" at offset "), std::string::npos) << c.what << ": " << reading.error;
}

// Each text should hold a single fault, or another check could refuse it first. "Have for 1"
// therefore brings one row, to match its count, and leaves only the verb wrong. The cases at the
// end have a correct layout but impossible numbers: 1B stands under tile 1 and again under 1A, 1C
// is 28 where the last tile is 27, and 80000000 is one more than the largest tile number,
// 7FFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadReportLayout,
    testing::Values(
        LayoutFaultCase{"AnotherTitle", "another title", "Duplicates" + REPORT.substr(15)},
        LayoutFaultCase{"NoNote", "no note", "Duplicate tiles found in a.bin\n\n" + COUNTS + COLUMNS + ROWS},
        LayoutFaultCase{
            "CountsThatDisagree", "counts that disagree",
            HEAD + "28 tiles (0x1D) were found, of which 2 (0x2) have one or more duplicates.\n\n" + COLUMNS + ROWS},
        LayoutFaultCase{
            "ALowerCaseCount", "a lower-case count",
            HEAD + "28 tiles (0x1c) were found, of which 2 (0x2) have one or more duplicates.\n\n" + COLUMNS + ROWS},
        LayoutFaultCase{
            "ALeadingZeroInACount", "a leading zero in a count",
            HEAD + "028 tiles (0x1C) were found, of which 2 (0x2) have one or more duplicates.\n\n" + COLUMNS + ROWS},
        LayoutFaultCase{
            "HasFor2", "has for 2",
            HEAD + "28 tiles (0x1C) were found, of which 2 (0x2) has one or more duplicates.\n\n" + COLUMNS + ROWS},
        LayoutFaultCase{
            "HaveFor1", "have for 1",
            HEAD + "28 tiles (0x1C) were found, of which 1 (0x1) have one or more duplicates.\n\n" + COLUMNS + ROW2},
        LayoutFaultCase{"NoColumnHeader", "no column header", HEAD + COUNTS + ROWS},
        LayoutFaultCase{
            "ARowCountOff", "a row count off",
            HEAD + "28 tiles (0x1C) were found, of which 3 (0x3) have one or more duplicates.\n\n" + COLUMNS + ROWS},
        LayoutFaultCase{"ABarOutOfLine", "a bar out of line",
                        withRows("\n        1   | 3, 5\n-------------|------------------------ --- -- -" + ROW2)},
        LayoutFaultCase{"ALowerCaseTile", "a lower-case tile",
                        withRows("\n        1    | 3, 5\n-------------|------------------------ --- -- -"
                                 "\n        1a   | 1B\n-------------|------------------------ --- -- -")},
        LayoutFaultCase{"ALeadingZeroInATile", "a leading zero in a tile",
                        withRows("\n        1    | 03, 5\n-------------|------------------------ --- -- -" + ROW2)},
        LayoutFaultCase{"AListWithoutItsComma", "a list without its comma",
                        withRows("\n        1    | 3 5\n-------------|------------------------ --- -- -" + ROW2)},
        LayoutFaultCase{"AnEmptyList", "an empty list",
                        withRows("\n        1    | \n-------------|------------------------ --- -- -" + ROW2)},
        LayoutFaultCase{"NoSeparatorAfterARow", "no separator after a row", withRows("\n        1    | 3, 5" + ROW2)},
        LayoutFaultCase{"ALineBreakAfterTheLastSeparator", "a line break after the last separator", REPORT + "\n"},
        LayoutFaultCase{"TextAfterTheLastSeparator", "text after the last separator", REPORT + " "},
        LayoutFaultCase{"HeadsDescending", "heads descending",
                        withRows(ROW2 + "\n        1    | 3, 5\n-------------|------------------------ --- -- -")},
        LayoutFaultCase{"AListDescending", "a list descending",
                        withRows("\n        1    | 5, 3\n-------------|------------------------ --- -- -" + ROW2)},
        LayoutFaultCase{"AListBeforeItsHead", "a list before its head",
                        withRows("\n        4    | 3, 5\n-------------|------------------------ --- -- -" + ROW2)},
        LayoutFaultCase{"ATileTwice", "a tile twice",
                        withRows("\n        1    | 3, 1B\n-------------|------------------------ --- -- -" + ROW2)},
        LayoutFaultCase{"ATileBeyondTheCount", "a tile beyond the count",
                        withRows("\n        1    | 3, 1C\n-------------|------------------------ --- -- -" + ROW2)},
        LayoutFaultCase{
            "ATileBeyondAnyTileNumber", "a tile beyond any tile number",
            withRows("\n        1    | 3, 80000000\n-------------|------------------------ --- -- -" + ROW2)}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::oracle
