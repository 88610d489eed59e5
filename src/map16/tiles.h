#pragma once

#include <cstdint>

#include "common/allocate.h"

namespace tilesift {

// A tile's 0-based position in the Map16 file.
using TileNumber = std::int32_t;

// The tiles of one Map16 file, held as the files hold them, so that they
// are read straight in: each tile's 8 bytes as one word (its first byte the
// lowest: the tile's word k is bits 16k to 16k + 15), and, only when the
// companion's values were read (and so take part in comparisons), each
// tile's 'Acts like' value.
struct Map16Tiles {
    FreshArray<std::uint64_t> bytes;
    FreshArray<std::uint16_t> actsLike;  // null unless actsLikeLoaded
    TileNumber tileCount = 0;
    bool actsLikeLoaded = false;
};

}  // namespace tilesift
