#include "tile_set.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "map16/map16.h"

namespace tilesift::bench {

namespace {

TileNumber duplicateCount(TileNumber count, int duplicatePercent) {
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
    Expected<Map16Tiles> tiles = allocateTiles(count, actsLike);
    if (!tiles) {
        return set;
    }
    set.tiles = std::move(*tiles);

    std::mt19937_64 random(0x5EED0000u + static_cast<unsigned>(count) + static_cast<unsigned>(duplicatePercent) * 7u +
                           (actsLike ? 1u : 0u));

    // Choose the duplicate positions among tiles 1..count-1: a partial
    // shuffle puts a uniform sample of them at the front.
    std::vector<TileNumber> positions(static_cast<std::size_t>(count > 0 ? count - 1 : 0));
    std::iota(positions.begin(), positions.end(), TileNumber{1});
    std::vector<bool> isDuplicate(static_cast<std::size_t>(count), false);
    for (TileNumber i = 0; i < set.duplicates; ++i) {
        std::uniform_int_distribution<std::size_t> pick(static_cast<std::size_t>(i), positions.size() - 1);
        std::swap(positions[static_cast<std::size_t>(i)], positions[pick(random)]);
        isDuplicate[static_cast<std::size_t>(positions[static_cast<std::size_t>(i)])] = true;
    }

    Map16Tile* tile = set.tiles->records.get();
    for (TileNumber t = 0; t < count; ++t) {
        if (isDuplicate[static_cast<std::size_t>(t)]) {
            std::uniform_int_distribution<TileNumber> earlier(0, t - 1);
            tile[t] = tile[earlier(random)];
        } else {
            const std::uint64_t bits = random();
            for (std::size_t k = 0; k < tile[t].words.size(); ++k) {
                tile[t].words[k] = static_cast<std::uint16_t>(bits >> (16 * k));
            }
            tile[t].actsLike = actsLike ? static_cast<std::uint16_t>(random()) : 0;
        }
    }
    return set;
}

}  // namespace tilesift::bench
