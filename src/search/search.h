#pragma once

#include <functional>
#include <memory>
#include <span>

#include "common/allocate.h"
#include "map16/tiles.h"
#include "outcome/outcome.h"

namespace tilesift {

struct HashKey;

// Every tile that equals an earlier tile, listed under the lowest-numbered
// tile of its group. List t holds, ascending, the later tiles equal to tile
// t; only the tile that heads a group has a non-empty list. The lists are
// stored one after another in tile order, so that together they are the
// marked tiles in the order a tile-by-tile comparison would find them.
struct DuplicateLists {
    FreshArray<std::byte> memory;   // where `start` and `entries` are, with what the search took besides
    TileNumber* start = nullptr;    // tileCount + 1: list t is entries[start[t]] to entries[start[t + 1]]
    TileNumber* entries = nullptr;  // every marked tile, once
    TileNumber tileCount = 0;
};

struct DuplicateSearch {
    DuplicateLists lists;
    TileNumber tilesWithDuplicates = 0;
};

// Groups the equal tiles in time and memory linear in the tile count. Two
// tiles are equal when their 8 bytes are and, when their 'Acts like'
// values were loaded, those too. notEnoughMemory when there is not enough memory.
// The tiles are hashed with a key drawn afresh from the system's random
// source, so that no file can be made to slow the search down.
Expected<DuplicateSearch> findDuplicates(const Map16Tiles& tiles);

// The same with the hash's key given (tile_hash.h), for tests that need
// tiles whose hashes are equal.
Expected<DuplicateSearch> findDuplicatesHashedWith(const Map16Tiles& tiles, const HashKey& hashKey);

// The most memory findDuplicates takes for `tileCount` tiles.
std::uint64_t searchMemory(TileNumber tileCount);

// How a whole analysis searches: findDuplicates, or a stand-in.
using SearchFunction = std::function<Expected<DuplicateSearch>(const Map16Tiles& tiles)>;

// The later tiles equal to tile `tile`, ascending; empty unless `tile`
// heads a group.
std::span<const TileNumber> duplicatesOf(const DuplicateLists& lists, TileNumber tile);

// Every tile that duplicates an earlier one: the heads' lists in tile order.
std::span<const TileNumber> markedTiles(const DuplicateLists& lists);

}  // namespace tilesift
