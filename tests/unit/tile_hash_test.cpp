#include "search/tile_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "search/search.h"
#include "support/named_cases.h"
#include "support/tile_records.h"

namespace tilesift {
namespace {

using test::Map16Tile;
using test::PrintTo;  // each case below prints as its name

Map16Tile tileOf(std::uint64_t bytes, std::uint16_t actsLike) {
    return {std::bit_cast<std::array<std::uint16_t, 4>>(bytes), actsLike};
}

// The key the search files `tile` under.
TileKey keyFor(const Map16Tile& tile, bool actsLikeLoaded) {
    const std::vector<Map16Tile> one = {tile};
    return keyOf(test::tilesOf(one, actsLikeLoaded), 0);
}

std::vector<TileNumber> listOf(const DuplicateSearch& search, TileNumber tile) {
    const std::span<const TileNumber> list = duplicatesOf(search.lists, tile);
    return {list.begin(), list.end()};
}

// The search files tiles under a tag of their hash and compares the tiles
// themselves only when the tags match. Different tiles practically never
// share a tag under a random key, so the other tests never reach that
// comparison; under these keys some do.

// Two tiles that differ in their first byte alone, 1 against 2, under a key
// that gives those two bytes the same value: their whole hashes are equal.
TEST(TileHash, TilesWithEqualHashesAreStillToldApart) {
    HashKey key = hashKeyFromSeed(1);
    key.tables[0][2] = key.tables[0][1];
    const Map16Tile a = tileOf(0x0807060504030201ULL, 5);
    const Map16Tile b = tileOf(0x0807060504030202ULL, 5);
    ASSERT_EQ(tileHash(key, keyFor(a, true)), tileHash(key, keyFor(b, true)));

    const std::vector<Map16Tile> tiles = {a, b, b, a};
    const DuplicateSearch search = std::move(*findDuplicatesHashedWith(test::tilesOf(tiles, true), key));
    EXPECT_EQ(search.tilesWithDuplicates, 2);
    EXPECT_EQ(listOf(search, 0), std::vector<TileNumber>{3});
    EXPECT_EQ(listOf(search, 1), std::vector<TileNumber>{2});
}

// The same 8 bytes with different 'Acts like' values that the key makes
// hash alike: only the 'Acts like' values tell the two apart.
TEST(TileHash, TilesThatShareTheirHashAreToldApartByActsLike) {
    HashKey key = hashKeyFromSeed(2);
    key.tables[8][2] = key.tables[8][1];
    const Map16Tile a = tileOf(0x0807061357EC4860ULL, 1);
    const Map16Tile b = tileOf(0x0807061357EC4860ULL, 2);
    ASSERT_EQ(tileHash(key, keyFor(a, true)), tileHash(key, keyFor(b, true)));

    const std::vector<Map16Tile> tiles = {a, b};
    EXPECT_EQ(findDuplicatesHashedWith(test::tilesOf(tiles, true), key)->tilesWithDuplicates, 0);
    // Without the 'Acts like' values the two are one tile.
    EXPECT_EQ(findDuplicatesHashedWith(test::tilesOf(tiles, false), key)->tilesWithDuplicates, 1);
}

// Under a key of nothing but zeros every tile hashes alike, so every tile
// is compared with the heads before it. A tile that differs from another in
// any one of the ten bytes compared (with 'Acts like' values loaded) is
// another tile.
struct ComparedByteCase {
    std::string name;
    int byte;  // of the tile's 8, then of its 2 'Acts like' bytes
};

class TileHashByByte : public testing::TestWithParam<ComparedByteCase> {};

TEST_P(TileHashByByte, EveryComparedByteTellsTilesApart) {
    const HashKey zeros{};
    const std::uint64_t bytes = 0x8877665544332211ULL;
    const std::uint16_t actsLike = 0xBBAA;
    const Map16Tile original = tileOf(bytes, actsLike);
    const int byte = GetParam().byte;
    Map16Tile flipped = original;
    if (byte < 8) {
        flipped = tileOf(bytes ^ (std::uint64_t{0x80} << (8 * byte)), actsLike);
    } else {
        flipped.actsLike = static_cast<std::uint16_t>(actsLike ^ (0x80U << (8 * (byte - 8))));
    }
    EXPECT_FALSE(keyFor(original, true) == keyFor(flipped, true)) << "byte " << byte;
    const std::vector<Map16Tile> tiles = {original, flipped, original};
    const DuplicateSearch search = std::move(*findDuplicatesHashedWith(test::tilesOf(tiles, true), zeros));
    EXPECT_EQ(listOf(search, 0), std::vector<TileNumber>{2}) << "byte " << byte;
    EXPECT_EQ(listOf(search, 1), std::vector<TileNumber>{}) << "byte " << byte;
}

INSTANTIATE_TEST_SUITE_P(Table, TileHashByByte,
                         testing::Values(ComparedByteCase{"TileByte0", 0}, ComparedByteCase{"TileByte1", 1},
                                         ComparedByteCase{"TileByte2", 2}, ComparedByteCase{"TileByte3", 3},
                                         ComparedByteCase{"TileByte4", 4}, ComparedByteCase{"TileByte5", 5},
                                         ComparedByteCase{"TileByte6", 6}, ComparedByteCase{"TileByte7", 7},
                                         ComparedByteCase{"ActsLikeByte0", 8}, ComparedByteCase{"ActsLikeByte1", 9}),
                         testing::PrintToStringParamName());

// The top `bits` bits of a hash: where a tile would land in a table that
// large.
std::uint64_t topBits(std::uint64_t hash, int bits) {
    return hash >> (64 - bits);
}

// Tiles made against a known key, as someone who knew the key could make
// them: every one of their hashes has the same top `bits` bits. Only the
// first four bytes vary; the hash of bytes 0-1 and that of bytes 2-3 are
// matched up by their top bits, so that the two cancel out there.
std::vector<Map16Tile> craftedTiles(const HashKey& key, int bits, std::size_t wanted) {
    const std::uint64_t rest =
        tileHash(key, TileKey{0, 0}) ^ key.tables[0][0] ^ key.tables[1][0] ^ key.tables[2][0] ^ key.tables[3][0];
    std::multimap<std::uint64_t, std::uint32_t> lowHalves;
    for (std::uint32_t low = 0; low < 0x10000; ++low) {
        const std::uint64_t part = key.tables[0][low & 0xFF] ^ key.tables[1][low >> 8] ^ rest;
        lowHalves.emplace(topBits(part, bits), low);
    }
    std::vector<Map16Tile> tiles;
    for (std::uint32_t high = 0; high < 0x10000 && tiles.size() < wanted; ++high) {
        const std::uint64_t part = key.tables[2][high & 0xFF] ^ key.tables[3][high >> 8];
        const auto [first, last] = lowHalves.equal_range(topBits(part, bits));
        for (auto low = first; low != last && tiles.size() < wanted; ++low) {
            tiles.push_back(tileOf(std::uint64_t{high} << 16 | low->second, 0));
        }
    }
    return tiles;
}

// The most tiles that share the top `bits` bits of their hash under `key`.
std::size_t mostSharingTheirTopBits(const std::vector<Map16Tile>& tiles, const HashKey& key, int bits) {
    std::map<std::uint64_t, std::size_t> counts;
    std::size_t most = 0;
    for (const Map16Tile& tile : tiles) {
        most = std::max(most, ++counts[topBits(tileHash(key, keyFor(tile, false)), bits)]);
    }
    return most;
}

// A file made to pile its tiles up in one place of the search's table needs
// the hash's key. 2^15 tiles made for one key all land in one place of a
// table of 2^16 places under that key; under the key the search draws for
// itself they spread out as any tiles do (a handful at the most in one
// place).
TEST(TileHash, TilesMadeForOneKeyDoNotPileUpUnderTheSearchsOwn) {
    constexpr int BITS = 16;
    constexpr std::size_t COUNT = std::size_t{1} << 15;
    const HashKey known = hashKeyFromSeed(0x5EED);
    const std::vector<Map16Tile> tiles = craftedTiles(known, BITS, COUNT);
    ASSERT_EQ(tiles.size(), COUNT);
    std::vector<std::uint64_t> distinct;
    for (const Map16Tile& tile : tiles) {
        distinct.push_back(keyFor(tile, false).words);
    }
    std::sort(distinct.begin(), distinct.end());
    ASSERT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "the crafted tiles are not distinct";
    ASSERT_EQ(mostSharingTheirTopBits(tiles, known, BITS), COUNT);

    EXPECT_LT(mostSharingTheirTopBits(tiles, randomHashKey(), BITS), 16u);
}

// Two searches draw two keys.
TEST(TileHash, EachKeyIsDrawnAfresh) {
    EXPECT_NE(randomHashKey().tables, randomHashKey().tables);
}

}  // namespace
}  // namespace tilesift
