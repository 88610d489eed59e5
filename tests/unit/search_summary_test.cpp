// The search's counts in words: each count in decimal and then in
// upper-case hexadecimal, and "has" for one tile with duplicates, "have"
// for any other number.

#include "search/search_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "search/search.h"
#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

struct SummaryCase {
    std::string name;
    TileNumber tiles;
    TileNumber withDuplicates;
    std::string line;
};

class SummaryLine : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryLine, CountsInDecimalAndHexadecimal) {
    DuplicateSearch search;
    search.lists.tileCount = GetParam().tiles;
    search.tilesWithDuplicates = GetParam().withDuplicates;
    EXPECT_EQ(summaryLine(search), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SummaryLine,
    testing::Values(
        SummaryCase{"OneWithDuplicates", 3, 1,
                    "3 tiles (0x3) were found, of which 1 (0x1) has one or more duplicates."},
        SummaryCase{"TwoWithDuplicates", 6, 2,
                    "6 tiles (0x6) were found, of which 2 (0x2) have one or more duplicates."},
        SummaryCase{"NoneWithDuplicates", 5, 0,
                    "5 tiles (0x5) were found, of which 0 (0x0) have one or more duplicates."},
        SummaryCase{"HexadecimalDigitsInUpperCase", 300, 100,
                    "300 tiles (0x12C) were found, of which 100 (0x64) have one or more duplicates."},
        SummaryCase{"EveryLetterDigit", 0xABCDEF, 0xFF,
                    "11259375 tiles (0xABCDEF) were found, of which 255 (0xFF) have one or more duplicates."},
        SummaryCase{"MostTiles", 0x7FFFFFFF, 0x7FFFFFFE,
                    "2147483647 tiles (0x7FFFFFFF) were found, of which 2147483646 (0x7FFFFFFE) have one or more "
                    "duplicates."}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
