#include "support/tile_records.h"

#include <utility>

#include "map16/map16.h"

namespace tilesift::test {

Map16Tiles tilesOf(std::span<const Map16Tile> records, bool actsLikeLoaded) {
    Map16Tiles tiles = std::move(*allocateTiles(static_cast<TileNumber>(records.size()), actsLikeLoaded));
    for (std::size_t t = 0; t < records.size(); ++t) {
        tiles.set(t, records[t]);
    }
    return tiles;
}

}  // namespace tilesift::test
