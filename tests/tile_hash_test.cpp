#include "search/tile_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "search/search.h"

namespace tilesift {
namespace {

// The search files tiles under a tag of their hash and compares the tiles
// themselves only when the tags match. Different tiles practically never
// share a tag, so the other tests never reach that comparison; these two
// tiles share their whole hash. The hash takes the 'Acts like' value in as
// actsLike * 0x9E3779B97F4A7C15 on top of the 8 bytes, so bytes that differ
// by what the 'Acts like' values add make up for them.
TEST(TileHash, TilesWithEqualHashesAreStillToldApart) {
    constexpr std::uint64_t ACTS_LIKE_FACTOR = 0x9E3779B97F4A7C15ULL;
    const std::uint64_t bytesOfA = 0x0807060504030201ULL;
    const std::uint64_t bytesOfB = bytesOfA ^ 1 * ACTS_LIKE_FACTOR ^ 2 * ACTS_LIKE_FACTOR;
    const Map16Tile a{std::bit_cast<std::array<std::uint16_t, 4>>(bytesOfA), 1};
    const Map16Tile b{std::bit_cast<std::array<std::uint16_t, 4>>(bytesOfB), 2};
    ASSERT_EQ(hashKey(keyOf(a, true)), hashKey(keyOf(b, true))) << "the hash changed: make two tiles that share it";

    const std::vector<Map16Tile> tiles = {a, b, b, a};
    const DuplicateSearch search = std::move(*findDuplicates(tiles, true));
    EXPECT_EQ(search.tilesWithDuplicates, 2);
    EXPECT_EQ(std::vector<TileNumber>(duplicatesOf(search.lists, 0).begin(), duplicatesOf(search.lists, 0).end()),
              std::vector<TileNumber>{3});
    EXPECT_EQ(std::vector<TileNumber>(duplicatesOf(search.lists, 1).begin(), duplicatesOf(search.lists, 1).end()),
              std::vector<TileNumber>{2});
}

// Two tiles with the same 8 bytes and different 'Acts like' values whose
// hashes share their low half (the tag) and their top two bits (the home
// slot in the table of 4 slots that two tiles get): the second tile's
// probe meets the first's slot, tags and all, and only the 'Acts like'
// values tell them apart. The bytes were found by a search over bytes of
// this form; the assertions say when a change of the hash needs a new one.
TEST(TileHash, TilesThatShareATagAndASlotAreToldApartByActsLike) {
    const auto bytes = std::bit_cast<std::array<std::uint16_t, 4>>(std::uint64_t{0x0807061357EC4860});
    const Map16Tile a{bytes, 1};
    const Map16Tile b{bytes, 2};
    const std::uint64_t hashOfA = hashKey(keyOf(a, true));
    const std::uint64_t hashOfB = hashKey(keyOf(b, true));
    ASSERT_EQ(static_cast<std::uint32_t>(hashOfA), static_cast<std::uint32_t>(hashOfB)) << "the tags differ";
    ASSERT_EQ(hashOfA >> 62, hashOfB >> 62) << "the home slots differ";

    const std::vector<Map16Tile> tiles = {a, b};
    EXPECT_EQ(findDuplicates(tiles, true)->tilesWithDuplicates, 0);
    // Without the 'Acts like' values the two are one tile.
    EXPECT_EQ(findDuplicates(tiles, false)->tilesWithDuplicates, 1);
}

}  // namespace
}  // namespace tilesift
