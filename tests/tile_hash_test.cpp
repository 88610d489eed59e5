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
    const DuplicateSearch search = findDuplicates(tiles, true).value();
    EXPECT_EQ(search.tilesWithDuplicates, 2);
    EXPECT_EQ(std::vector<TileNumber>(duplicatesOf(search.lists, 0).begin(), duplicatesOf(search.lists, 0).end()),
              std::vector<TileNumber>{3});
    EXPECT_EQ(std::vector<TileNumber>(duplicatesOf(search.lists, 1).begin(), duplicatesOf(search.lists, 1).end()),
              std::vector<TileNumber>{2});
}

}  // namespace
}  // namespace tilesift
