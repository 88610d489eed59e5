/*
 * Feeds a table of strings through escapedHtml, and writes one set of tiles as a page twice,
 * without dumps and with them. Both pages share the tiles and the search result, so only the
 * options passed last can make them differ. The pages are searched for a few marks, not compared
 * whole.
 */
#include "pagemap/page_map_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "search/search.h"
#include "support/made_inputs.h"
#include "support/named_cases.h"
#include "support/tile_records.h"

namespace tilesift {
namespace {

using test::Map16Tile;
using test::PrintTo;  // each case below prints as its name
using test::randomDumps;
using test::randomTiles;

// What comes from a path may end no element and no attribute of the page.
struct EscapeCase {
    // Ends the generated test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    std::string name;
    const char* text;
    const char* escaped;
};

class EscapedHtml : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedHtml, WritesEveryCharacterWithAMeaningAsAReference) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(escapedHtml(c.text), c.escaped) << c.text;
}

// An ampersand is escaped even where it already begins a reference: "a&amp;b" gives "a&amp;amp;b".
// Bytes outside ASCII pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Table, EscapedHtml,
                         testing::Values(EscapeCase{"PlainName", "page1.bin", "page1.bin"},
                                         EscapeCase{"AngleBrackets", "<script>.bin", "&lt;script&gt;.bin"},
                                         EscapeCase{"AnAmpersand", "a&amp;b", "a&amp;amp;b"},
                                         EscapeCase{"Quotes", "\"it's\"", "&quot;it&#39;s&quot;"},
                                         EscapeCase{"EndOfTheTitle", "</title><b>", "&lt;/title&gt;&lt;b&gt;"},
                                         EscapeCase{"OutsideAscii", "J\xC3\xBCrgen \xE3\x83\xA6",
                                                    "J\xC3\xBCrgen \xE3\x83\xA6"},
                                         EscapeCase{"Empty", "", ""}),
                         testing::PrintToStringParamName());

// The page carries the pictures' data, the switch and the script that
// draws them only when the dumps are given.
TEST(PageMapText, CarriesPicturesOnlyWithTheDumps) {
    const std::vector<Map16Tile> records = randomTiles(300, 5, 0.5, 0);
    const Map16Tiles tiles = test::tilesOf(records, false);
    const Expected<DuplicateSearch> search = findDuplicates(tiles);
    // Stops the test here when the search gave no value, since *search is read below.
    ASSERT_TRUE(search);
    Dumps dumps = randomDumps(3);
    // A known colour to look for: the page must write it as six upper-case hex digits, leading
    // zero kept.
    dumps.backdrop = 0x0A0B0C;
    std::ostringstream plain;
    writePageMapText(plain, "a.bin", *search, tiles, {});
    std::ostringstream withPictures;
    writePageMapText(withPictures, "a.bin", *search, tiles, {.firstTile = std::nullopt, .dumps = &dumps});

    // Finding each mark in the second page shows that its absence from the first is no
    // misspelling.
    for (const std::string_view part : {"id=\"pictures\"", "id=\"showpictures\"", "data-backdrop=\"0A0B0C\""}) {
        EXPECT_EQ(plain.str().find(part), std::string::npos) << part;
        EXPECT_NE(withPictures.str().find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace tilesift
