#include "pagemap/page_map_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "search/search.h"
#include "support/named_cases.h"
#include "support/tile_records.h"

namespace tilesift {
namespace {

using test::Map16Tile;
using test::randomTiles;

using test::PrintTo;

// The tiles' text read back as page_map_data.h describes it: one number a
// tile, in base 32, most significant digit first, its last digit one of
// LAST_DIGITS and any before it one of MORE_DIGITS, written with no more
// digits than it needs and at most 7. `error` says where the text breaks
// that.
struct Decoded {
    std::vector<std::uint64_t> distances;
    std::string error;
};

Decoded decode(std::string_view text) {
    constexpr int NOT_A_DIGIT = -1;
    std::array<int, 256> last{};
    std::array<int, 256> more{};
    last.fill(NOT_A_DIGIT);
    more.fill(NOT_A_DIGIT);
    for (int i = 0; i < 32; ++i) {
        last[static_cast<unsigned char>(LAST_DIGITS[static_cast<std::size_t>(i)])] = i;
        more[static_cast<unsigned char>(MORE_DIGITS[static_cast<std::size_t>(i)])] = i;
    }
    Decoded decoded;
    std::uint64_t number = 0;
    int digits = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::string where = " at character " + std::to_string(at) + " ('" + text[at] + "')";
        if (more[c] != NOT_A_DIGIT) {
            if (digits == 0 && more[c] == 0) {
                decoded.error = "a number begins with a zero digit" + where;
                return decoded;
            }
            number = number * 32 + static_cast<std::uint64_t>(more[c]);
            ++digits;
        } else if (last[c] != NOT_A_DIGIT) {
            decoded.distances.push_back(number * 32 + static_cast<std::uint64_t>(last[c]));
            number = 0;
            digits = 0;
        } else {
            decoded.error = "no digit" + where;
            return decoded;
        }
        if (digits >= 7) {
            decoded.error = "a number of more than 7 digits" + where;
            return decoded;
        }
    }
    if (digits != 0) {
        decoded.error = "the text ends inside a number";
    }
    return decoded;
}

// What the text must say of `tiles`: for each tile, how far back the first
// tile equal to it is (its words and, when loaded, its 'Acts like' value),
// 0 for that first tile itself and for a tile that no other tile equals.
std::vector<std::uint64_t> expectedDistances(const std::vector<Map16Tile>& tiles, bool actsLikeLoaded) {
    std::map<std::tuple<std::array<std::uint16_t, 4>, std::uint16_t>, std::size_t> firstOf;
    std::vector<std::uint64_t> distances(tiles.size());
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        const auto key = std::make_tuple(tiles[t].words, actsLikeLoaded ? tiles[t].actsLike : std::uint16_t{0});
        const auto [first, isNew] = firstOf.emplace(key, t);
        distances[t] = isNew ? 0 : t - first->second;
    }
    return distances;
}

// `count` tiles that all differ, but for tile 0 and the tiles `copies` of it.
std::vector<Map16Tile> copiesOfTheFirst(std::size_t count, const std::vector<std::size_t>& copies) {
    std::vector<Map16Tile> tiles(count);
    for (std::size_t t = 0; t < count; ++t) {
        tiles[t].words = {static_cast<std::uint16_t>(t), static_cast<std::uint16_t>(t >> 16), 1, 0};
    }
    tiles[0].words = {};
    for (const std::size_t t : copies) {
        tiles[t].words = {};
    }
    return tiles;
}

struct TileDataCase {
    std::string name;
    std::function<std::vector<Map16Tile>()> tiles;
    bool actsLikeLoaded = false;
};

class TileData : public testing::TestWithParam<TileDataCase> {};

TEST_P(TileData, ReadsBackAsEachTilesDistanceToTheFirstEqualTile) {
    const std::vector<Map16Tile> tiles = GetParam().tiles();
    const bool actsLikeLoaded = GetParam().actsLikeLoaded;
    const Expected<DuplicateSearch> search = findDuplicates(test::tilesOf(tiles, actsLikeLoaded));
    ASSERT_TRUE(search);
    std::ostringstream text;
    writeTileData(text, search->lists);

    const Decoded decoded = decode(text.str());
    ASSERT_EQ(decoded.error, "");
    const std::vector<std::uint64_t> expected = expectedDistances(tiles, actsLikeLoaded);
    ASSERT_EQ(decoded.distances.size(), expected.size()) << "numbers in the text, against tiles";
    std::string differences;
    int differing = 0;
    for (std::size_t t = 0; t < expected.size(); ++t) {
        if (decoded.distances[t] != expected[t] && ++differing <= 5) {
            differences += "\n  tile " + std::to_string(t) + ": " + std::to_string(decoded.distances[t]) +
                           " back, not " + std::to_string(expected[t]);
        }
    }
    EXPECT_EQ(differing, 0) << differences;
}

// The group shapes of the browser test's files (tests/browser/page_map_test.py):
// half the tiles copies of random earlier ones (its files of 256, 300 and
// 600 tiles), so with 'Acts like' values that part equal tiles (700), and
// at 2^16 tiles; and the edges: no tiles, no copies, one group of all, and
// distances on each side of a further digit, up to 5 digits, in a text
// that fills several of the writer's blocks.
INSTANTIATE_TEST_SUITE_P(
    PageMap, TileData,
    testing::Values(TileDataCase{"NoTiles", [] { return std::vector<Map16Tile>{}; }},
                    TileDataCase{"NoCopies", [] { return randomTiles(256, 7, 0.0, 0); }},
                    TileDataCase{"AllOneGroup",
                                 [] {
                                     return std::vector<Map16Tile>(300, Map16Tile{{1, 2, 3, 4}, 0});
                                 }},
                    TileDataCase{"HalfCopies", [] { return randomTiles(600, 3, 0.5, 0); }},
                    TileDataCase{"HalfCopiesActingDifferently", [] { return randomTiles(700, 2, 0.5, 3); }, true},
                    TileDataCase{"HalfCopiesActsLikeNotLoaded", [] { return randomTiles(700, 2, 0.5, 3); }, false},
                    TileDataCase{"HalfCopiesOf2To16", [] { return randomTiles(std::size_t{1} << 16, 4, 0.5, 0); }},
                    TileDataCase{"DistancesAtEachFurtherDigit",
                                 [] {
                                     return copiesOfTheFirst(
                                         (std::size_t{1} << 20) + 1,
                                         {31, 32, 1023, 1024, 32767, 32768, (1 << 20) - 1, 1 << 20});
                                 }}),
    testing::PrintToStringParamName());

// What the format promises of its digits: 32 of each kind, no character
// twice, printable, and none that HTML gives a meaning to.
TEST(TileDataDigits, AreDistinctPrintableAndMeanNothingToHtml) {
    const std::string all = std::string(LAST_DIGITS) + std::string(MORE_DIGITS);
    EXPECT_EQ(LAST_DIGITS.size(), 32U);
    EXPECT_EQ(MORE_DIGITS.size(), 32U);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all.find(all[i]), i) << "'" << all[i] << "' is a digit twice";
        EXPECT_TRUE(all[i] > ' ' && all[i] <= '~') << "digit " << i << " is not printable";
        EXPECT_EQ(std::string_view("&<>\"'").find(all[i]), std::string_view::npos) << "'" << all[i] << "'";
    }
}

}  // namespace
}  // namespace tilesift
