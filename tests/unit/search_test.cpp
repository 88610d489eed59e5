#include "search/search.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/named_cases.h"
#include "support/pairwise_search.h"
#include "support/tile_records.h"

namespace tilesift {
namespace {

using Lists = std::vector<std::vector<TileNumber>>;
using test::Map16Tile;
using test::PrintTo;  // each case below prints as its name

Map16Tile tile(std::uint16_t word, std::uint16_t actsLike = 0) {
    return Map16Tile{{word, word, word, word}, actsLike};
}

std::uint16_t littleEndian(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                  << 8);
}

// Tiles made of a Map16 file's bytes and a companion's, low byte first, as
// the files store them. The 'Acts like' values are filled in whether or
// not a search is to compare them.
std::vector<Map16Tile> tilesOf(std::string_view map16, std::string_view actsLike) {
    std::vector<Map16Tile> tiles(map16.size() / 8);
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        for (std::size_t k = 0; k < 4; ++k) {
            tiles[t].words[k] = littleEndian(map16, 8 * t + 2 * k);
        }
        tiles[t].actsLike = littleEndian(actsLike, 2 * t);
    }
    return tiles;
}

Lists listsOf(const DuplicateSearch& search) {
    Lists lists;
    for (TileNumber t = 0; t < search.lists.tileCount; ++t) {
        const std::span<const TileNumber> list = duplicatesOf(search.lists, t);
        lists.emplace_back(list.begin(), list.end());
    }
    return lists;
}

std::vector<TileNumber> markedOf(const DuplicateSearch& search) {
    const std::span<const TileNumber> marked = markedTiles(search.lists);
    return {marked.begin(), marked.end()};
}

DuplicateSearch search(const std::vector<Map16Tile>& tiles, bool actsLikeLoaded = false) {
    return std::move(*findDuplicates(test::tilesOf(tiles, actsLikeLoaded)));
}

TEST(FindDuplicates, FindsNothingInNoTilesOrOne) {
    EXPECT_EQ(search({}).tilesWithDuplicates, 0);
    EXPECT_EQ(search({tile(7)}).tilesWithDuplicates, 0);
    EXPECT_EQ(listsOf(search({tile(7)})), Lists{{}});
}

TEST(FindDuplicates, GroupsUnderTheLowestTileWithLaterTilesAscending) {
    // Tiles 1, 3 and 5 are equal, so are 2 and 4.
    const DuplicateSearch result = search({tile(0), tile(1), tile(2), tile(1), tile(2), tile(1)});
    EXPECT_EQ(listsOf(result), (Lists{{}, {3, 5}, {4}, {}, {}, {}}));
    EXPECT_EQ(markedOf(result), (std::vector<TileNumber>{3, 5, 4}));
    EXPECT_EQ(result.tilesWithDuplicates, 2);
}

TEST(FindDuplicates, PutsAllEqualTilesInTheFirstTilesList) {
    const DuplicateSearch result = search(std::vector<Map16Tile>(5, tile(9)));
    EXPECT_EQ(listsOf(result), (Lists{{1, 2, 3, 4}, {}, {}, {}, {}}));
    EXPECT_EQ(result.tilesWithDuplicates, 1);
}

TEST(FindDuplicates, TellsBytesInADifferentOrderApart) {
    const Map16Tile a{{0x0102, 0x0304, 0x0506, 0x0708}, 0};
    const Map16Tile b{{0x0201, 0x0403, 0x0605, 0x0807}, 0};
    const Map16Tile c{{0x0304, 0x0102, 0x0506, 0x0708}, 0};
    EXPECT_EQ(search({a, b, c}).tilesWithDuplicates, 0);
}

// Two tiles that differ in one bit of one byte: of the 8 bytes in the Map16
// file, or of the 2 in the companion, which count only when loaded.
struct FlippedByteCase {
    std::string name;
    const char* what;
    std::size_t byte;  // of the second tile's 8 bytes, then its 2 'Acts like' bytes
    unsigned char flip;
    bool equalWithActsLike;
    bool equalWithoutActsLike;
};

class FindDuplicatesByByte : public testing::TestWithParam<FlippedByteCase> {};

TEST_P(FindDuplicatesByByte, TellsApartTilesThatDifferInAnyOneComparedByte) {
    const FlippedByteCase& c = GetParam();
    const std::string map16(
        "\x00\x7F\x80\xFF\x12\x34\xF8\x10"
        "\x00\x7F\x80\xFF\x12\x34\xF8\x10",
        16);
    const std::string actsLike("\x25\x01\x25\x01", 4);
    std::string secondMap16 = map16;
    std::string secondActsLike = actsLike;
    char& changed = c.byte < 8 ? secondMap16[8 + c.byte] : secondActsLike[2 + c.byte - 8];
    changed = static_cast<char>(changed ^ c.flip);
    const std::vector<Map16Tile> tiles = tilesOf(secondMap16, secondActsLike);
    for (const bool actsLikeLoaded : {true, false}) {
        const bool equal = actsLikeLoaded ? c.equalWithActsLike : c.equalWithoutActsLike;
        const DuplicateSearch result = search(tiles, actsLikeLoaded);
        EXPECT_EQ(listsOf(result), equal ? (Lists{{1}, {}}) : (Lists{{}, {}}))
            << c.what << (actsLikeLoaded ? " with" : " without") << " 'Acts like'";
        EXPECT_EQ(result.tilesWithDuplicates, equal ? 1 : 0)
            << c.what << (actsLikeLoaded ? " with" : " without") << " 'Acts like'";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FindDuplicatesByByte,
                         testing::Values(FlippedByteCase{"NoByte", "no byte", 0, 0x00, true, true},
                                         FlippedByteCase{"TileByte0", "tile byte 0", 0, 0x01, false, false},
                                         FlippedByteCase{"TileByte1", "tile byte 1", 1, 0x02, false, false},
                                         FlippedByteCase{"TileByte2", "tile byte 2", 2, 0x04, false, false},
                                         FlippedByteCase{"TileByte3", "tile byte 3", 3, 0x08, false, false},
                                         FlippedByteCase{"TileByte4", "tile byte 4", 4, 0x10, false, false},
                                         FlippedByteCase{"TileByte5", "tile byte 5", 5, 0x20, false, false},
                                         FlippedByteCase{"TileByte6", "tile byte 6", 6, 0x40, false, false},
                                         FlippedByteCase{"TileByte7", "tile byte 7", 7, 0x80, false, false},
                                         FlippedByteCase{"ActsLikeByte0", "'Acts like' byte 0", 8, 0x01, false, true},
                                         FlippedByteCase{"ActsLikeByte1", "'Acts like' byte 1", 9, 0x80, false, true}),
                         testing::PrintToStringParamName());

// Files whose tiles vary in every one of their 10 bytes, each drawn from
// two or three values: tiles are copies of a few, some of them with one
// byte changed, so that groups are large and many tiles differ from a
// group in a single byte. The search must find what the pairwise search on
// the raw bytes finds.
TEST(FindDuplicates, AgreesWithThePairwiseSearchOnRandomFiles) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        const bool actsLikeLoaded = seed % 2 == 0;

        std::array<std::string, 10> values;  // for each byte of a tile, then of its 'Acts like' value
        for (std::string& byteValues : values) {
            byteValues.resize(2 + below(2));
            for (char& value : byteValues) {
                value = static_cast<char>(below(256));
            }
        }
        const auto anyValue = [&](std::size_t byte) { return values[byte][below(values[byte].size())]; };
        std::vector<std::string> pool(1 + below(8));
        for (std::string& pooled : pool) {
            for (std::size_t byte = 0; byte < values.size(); ++byte) {
                pooled += anyValue(byte);
            }
        }
        std::string map16;
        std::string actsLike;
        for (std::size_t t = below(400); t > 0; --t) {
            std::string bytes = pool[below(pool.size())];
            if (below(3) == 0) {
                const std::size_t byte = below(values.size());
                bytes[byte] = anyValue(byte);
            }
            map16 += bytes.substr(0, 8);
            actsLike += bytes.substr(8);
        }

        const oracle::PairwiseResult expected =
            oracle::pairwiseSearch(map16, actsLikeLoaded ? std::optional<std::string_view>(actsLike) : std::nullopt);
        const DuplicateSearch result = search(tilesOf(map16, actsLike), actsLikeLoaded);
        ASSERT_EQ(listsOf(result), expected.lists) << "seed " << seed;
        ASSERT_EQ(markedOf(result), expected.marked) << "seed " << seed;
        ASSERT_EQ(result.tilesWithDuplicates, expected.tilesWithDuplicates) << "seed " << seed;
    }
}

}  // namespace
}  // namespace tilesift
