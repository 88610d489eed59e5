/*
 * Checks findDuplicates on small hand-made tile files, then on random ones against a plain
 * quadratic search written here. Helpers build a Map16Tiles from plain records, run the search and
 * copy its lists and marked tiles into vectors, so that a test can compare whole results at once.
 * The hand-made cases pin down grouping, order, the count of tiles with duplicates and what makes
 * two tiles equal. The random case compares lists, marked order and count, and names the seed on a
 * mismatch so that it can be repeated.
 */
#include "search/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace tilesift {
namespace {

using Lists = std::vector<std::vector<TileNumber>>;

Map16Tile tile(std::uint16_t word, std::uint16_t actsLike = 0) {
    return Map16Tile{{word, word, word, word}, actsLike};
}

Map16Tiles makeTiles(const std::vector<Map16Tile>& records, bool actsLikeLoaded) {
    Map16Tiles tiles = allocateTiles(static_cast<TileNumber>(records.size()), actsLikeLoaded);
    std::copy(records.begin(), records.end(), tiles.tiles.get());
    return tiles;
}

// Copies the list of each tile, empty ones included, so that the index in the result is the tile
// number.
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

DuplicateSearch search(const std::vector<Map16Tile>& records, bool actsLikeLoaded = false) {
    std::optional<DuplicateSearch> result = findDuplicates(makeTiles(records, actsLikeLoaded));
    EXPECT_TRUE(result.has_value());
    return std::move(*result);
}

TEST(FindDuplicates, FindsNothingInNoTilesOrOne) {
    EXPECT_EQ(search({}).tilesWithDuplicates, 0);
    EXPECT_EQ(search({tile(7)}).tilesWithDuplicates, 0);
    // Lists{{}} holds one empty list: a lone tile still has a list of its own.
    EXPECT_EQ(listsOf(search({tile(7)})), Lists{{}});
}

TEST(FindDuplicates, GroupsUnderTheLowestTileWithLaterTilesAscending) {
    // Tiles 1, 3 and 5 are equal, so are 2 and 4.
    const DuplicateSearch result = search({tile(0), tile(1), tile(2), tile(1), tile(2), tile(1)});
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(listsOf(result), (Lists{{}, {3, 5}, {4}, {}, {}, {}}));
    // The marked order follows the groups, not the tile numbers: 3 and 5 are marked from tile 1,
    // then 4 from tile 2.
    EXPECT_EQ(markedOf(result), (std::vector<TileNumber>{3, 5, 4}));
    EXPECT_EQ(result.tilesWithDuplicates, 2);
}

TEST(FindDuplicates, PutsAllEqualTilesInTheFirstTilesList) {
    const DuplicateSearch result = search(std::vector<Map16Tile>(5, tile(9)));
    EXPECT_EQ(listsOf(result), (Lists{{1, 2, 3, 4}, {}, {}, {}, {}}));
    EXPECT_EQ(result.tilesWithDuplicates, 1);
}

TEST(FindDuplicates, ComparesActsLikeOnlyWhenItWasLoaded) {
    // Same words but different 'Acts like' values: duplicates when the flag is false, distinct
    // when it is true.
    const std::vector<Map16Tile> records = {tile(3, 0x25), tile(3, 0x130)};
    EXPECT_EQ(search(records, false).tilesWithDuplicates, 1);
    EXPECT_EQ(search(records, true).tilesWithDuplicates, 0);
    EXPECT_EQ(search({tile(3, 0x25), tile(3, 0x25)}, true).tilesWithDuplicates, 1);
}

TEST(FindDuplicates, TellsBytesInADifferentOrderApart) {
    const Map16Tile a{{0x0102, 0x0304, 0x0506, 0x0708}, 0};
    const Map16Tile b{{0x0201, 0x0403, 0x0605, 0x0807}, 0};
    // b swaps the two bytes within each word of a, while c swaps a's first two words, so a
    // comparison blind to order would match them.
    const Map16Tile c{{0x0304, 0x0102, 0x0506, 0x0708}, 0};
    EXPECT_EQ(search({a, b, c}).tilesWithDuplicates, 0);
}

// The plain tile-by-tile search: every unmarked tile against every later
// tile, marking each match in the order it is found.
struct PairwiseResult {
    Lists lists;
    std::vector<TileNumber> marked;
    TileNumber tilesWithDuplicates = 0;
};

PairwiseResult pairwiseSearch(const std::vector<Map16Tile>& records, bool actsLikeLoaded) {
    const TileNumber count = static_cast<TileNumber>(records.size());
    PairwiseResult result;
    result.lists.resize(records.size());
    auto isMarked = [&](TileNumber t) {
        return std::find(result.marked.begin(), result.marked.end(), t) != result.marked.end();
    };
    for (TileNumber i = 0; i + 1 < count; ++i) {
        // The later equals of a marked tile are already listed under the first tile of its group.
        if (isMarked(i)) continue;
        for (TileNumber j = i + 1; j < count; ++j) {
            if (tilesEqual(records[static_cast<std::size_t>(i)], records[static_cast<std::size_t>(j)], actsLikeLoaded)) {
                result.lists[static_cast<std::size_t>(i)].push_back(j);
                result.marked.push_back(j);
            }
        }
    }
    for (TileNumber t = 0; t < count; ++t) {
        if (!isMarked(t) && !result.lists[static_cast<std::size_t>(t)].empty()) {
            ++result.tilesWithDuplicates;
        }
    }
    return result;
}

TEST(FindDuplicates, AgreesWithThePairwiseSearchOnRandomFiles) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        // Gives 0 to n - 1; n must not be 0, since it is the divisor.
        const auto below = [&](unsigned n) { return static_cast<std::uint16_t>(random() % n); };
        const bool actsLikeLoaded = seed % 2 == 0;
        // Few distinct words and 'Acts like' values, so that groups are large
        // and some tiles differ only in their 'Acts like' value.
        std::vector<Map16Tile> pool(1 + below(8));
        for (Map16Tile& record : pool) {
            record = Map16Tile{{below(3), below(3), below(2), 0xF810}, 0};
        }
        const unsigned actsLikeValues = 1 + below(3);
        // From 0 to 399 records, so empty and single-tile files can come up too.
        std::vector<Map16Tile> records(below(400));
        for (Map16Tile& record : records) {
            // The pool has 1 to 8 records, so its size is a valid argument for below.
            record = pool[below(static_cast<unsigned>(pool.size()))];
            record.actsLike = below(actsLikeValues);  // ignored unless loaded
        }

        const PairwiseResult expected = pairwiseSearch(records, actsLikeLoaded);
        const DuplicateSearch result = search(records, actsLikeLoaded);
        // A failed ASSERT ends the whole test, so the first failing seed is the one reported.
        ASSERT_EQ(listsOf(result), expected.lists) << "seed " << seed;
        ASSERT_EQ(markedOf(result), expected.marked) << "seed " << seed;
        ASSERT_EQ(result.tilesWithDuplicates, expected.tilesWithDuplicates) << "seed " << seed;
    }
}

}  // namespace
}  // namespace tilesift
