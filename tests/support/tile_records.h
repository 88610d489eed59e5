#pragma once

// Tiles for the search from records written out one by one, as tests make
// them.

#include <span>

#include "common/tiles.h"

namespace tilesift::test {

// The tiles `records`, with their 'Acts like' values taking part only
// when `actsLikeLoaded`.
Map16Tiles tilesOf(std::span<const Map16Tile> records, bool actsLikeLoaded);

}  // namespace tilesift::test
