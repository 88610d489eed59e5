/*
 * Builds a benchmark's tile set in two passes. The first draws distinct positions for the copies;
 * the second fills the tiles in ascending order, so that a copy's source is already written when
 * it is read. A single generator feeds both passes, so adding or reordering a draw changes the
 * tiles that follow.
 */
#include "tile_set.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "map16/map16.h"
#include "support/tile_records.h"

namespace tilesift::bench {

namespace {

TileNumber duplicateCount(TileNumber count, int duplicatePercent) {
    // Widened before multiplying, so a large count cannot overflow; the division rounds down: 1024
    // tiles at 99 percent give 1013.
    const auto wanted = static_cast<std::int64_t>(count) * duplicatePercent / 100;
    // Tile 0 has no earlier tile to copy.
    return static_cast<TileNumber>(std::min<std::int64_t>(wanted, count - 1));
}

}  // namespace

TileSet makeTiles(TileNumber count, int duplicatePercent, bool actsLike) {
    TileSet set;
    set.count = count;
    set.duplicatePercent = duplicatePercent;
    set.actsLike = actsLike;
    set.duplicates = duplicateCount(count, duplicatePercent);
    Expected<Map16Tiles> allocated = allocateTiles(count, actsLike);
    // The set goes back with its arguments filled in but no tiles, which callers must test for.
    if (!allocated) {
        return set;
    }
    set.tiles = std::move(*allocated);

    std::mt19937_64 random(0x5EED0000u + static_cast<unsigned>(count) + static_cast<unsigned>(duplicatePercent) * 7u +
                           (actsLike ? 1u : 0u));

    // Choose the duplicate positions among tiles 1..count-1: a partial
    // shuffle puts a uniform sample of them at the front.
    std::vector<TileNumber> positions(static_cast<std::size_t>(count > 0 ? count - 1 : 0));
    std::iota(positions.begin(), positions.end(), TileNumber{1});
    std::vector<bool> isDuplicate(static_cast<std::size_t>(count), false);
    // Step i draws only from slots i onwards, so no position is chosen twice. duplicateCount's
    // limit of count - 1 keeps i inside the vector.
    for (TileNumber i = 0; i < set.duplicates; ++i) {
        std::uniform_int_distribution<std::size_t> pick(static_cast<std::size_t>(i), positions.size() - 1);
        std::swap(positions[static_cast<std::size_t>(i)], positions[pick(random)]);
        isDuplicate[static_cast<std::size_t>(positions[static_cast<std::size_t>(i)])] = true;
    }

    Map16Tiles& tiles = *set.tiles;
    for (TileNumber t = 0; t < count; ++t) {
        const auto at = static_cast<std::size_t>(t);
        if (isDuplicate[at]) {
            // t is at least 1 here, because position 0 is never drawn. The source may itself be a
            // copy.
            std::uniform_int_distribution<TileNumber> earlier(0, t - 1);
            test::setTile(tiles, at, test::tileAt(tiles, static_cast<std::size_t>(earlier(random))));
        } else {
            test::Map16Tile tile{};
            const std::uint64_t bits = random();
            for (std::size_t k = 0; k < tile.words.size(); ++k) {
                // Word 0 takes the lowest 16 bits, word 3 the highest.
                tile.words[k] = static_cast<std::uint16_t>(bits >> (16 * k));
            }
            tile.actsLike = actsLike ? static_cast<std::uint16_t>(random()) : 0;
            test::setTile(tiles, at, tile);
        }
    }
    return set;
}

}  // namespace tilesift::bench
