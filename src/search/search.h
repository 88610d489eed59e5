#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "common/tile_number.h"
#include "map16/map16.h"

namespace tilesift {

// Every tile that equals an earlier tile, listed under the lowest-numbered
// tile of its group. List t holds, ascending, the later tiles equal to tile
// t; only the tile that heads a group has a non-empty list. The lists are
// stored one after another in tile order, so that together they are the
// marked tiles in the order a tile-by-tile comparison would find them.
struct DuplicateLists {
    std::unique_ptr<TileNumber[]> start;    // tileCount + 1 offsets into entries
    std::unique_ptr<TileNumber[]> entries;  // every marked tile, once
    TileNumber tileCount = 0;
};

struct DuplicateSearch {
    DuplicateLists lists;
    TileNumber tilesWithDuplicates = 0;
};

// Whether two tiles are duplicates: the same four words and, when 'Acts
// like' values were loaded, the same 'Acts like' value.
bool tilesEqual(const Map16Tile& a, const Map16Tile& b, bool actsLikeLoaded);

// Groups the equal tiles in time and memory linear in the tile count;
// nullopt when there is not enough memory for the search.
std::optional<DuplicateSearch> findDuplicates(const Map16Tiles& tiles);

// The later tiles equal to tile `tile`, ascending; empty unless `tile`
// heads a group.
std::span<const TileNumber> duplicatesOf(const DuplicateLists& lists, TileNumber tile);

// Every tile that duplicates an earlier one: the heads' lists in tile order.
std::span<const TileNumber> markedTiles(const DuplicateLists& lists);

}  // namespace tilesift
