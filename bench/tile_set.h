#pragma once

// Tiles for the benchmarks: a share of them copies of random earlier tiles.

#include <optional>

#include "map16/tiles.h"

namespace tilesift::bench {

struct TileSet {
    TileNumber count = 0;
    int duplicatePercent = -1;
    bool actsLike = false;
    TileNumber duplicates = 0;
    std::optional<Map16Tiles> tiles;  // nullopt when memory was short
};

// `count` tiles of which `duplicatePercent` percent (but never tile 0) are
// copies of a random earlier tile, at random positions; every other tile
// is a random 8-byte value (and a random 'Acts like' value). The same
// arguments give the same tiles.
TileSet makeTiles(TileNumber count, int duplicatePercent, bool actsLike);

}  // namespace tilesift::bench
