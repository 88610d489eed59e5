#pragma once

#include <string>
#include <vector>

#include "common/tile_number.h"

namespace tilesift::fuzz {

struct PairwiseResult {
    std::vector<std::vector<TileNumber>> lists;  // one per tile
    std::vector<TileNumber> marked;              // in the order found
    TileNumber tilesWithDuplicates = 0;
};

// The plain search, tile by tile: every tile not yet marked against every
// later tile; each later equal tile goes into its list and is marked.
// Tiles are equal when their keys (their bytes) are.
PairwiseResult pairwiseSearch(const std::vector<std::string>& keys);

}  // namespace tilesift::fuzz
