#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

#include "map16/tiles.h"
#include "search/search.h"

namespace tilesift {

// The groups of a search as the page map's script reads them: for every
// tile in file order, how far back the head of its group is, 0 for a tile
// that duplicates no earlier tile (a head, or a tile without duplicates).
// Each distance is written in base 32, most significant digit first: the
// last digit from LAST_DIGITS, any before it from MORE_DIGITS, so that a
// tile takes 1 character when it duplicates nothing and at most 7 for any
// distance a tile number allows. The text holds no character that HTML
// gives a meaning to.
inline constexpr std::string_view LAST_DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
inline constexpr std::string_view MORE_DIGITS = "ghijklmnopqrstuvwxyz0123456789-_";

// Writes the text of the tiles of `lists`, in blocks. Throws std::bad_alloc
// when there is not enough memory for it.
void writeTileData(std::ostream& out, const DuplicateLists& lists);

// The most memory writeTileData takes for `tileCount` tiles.
std::uint64_t tileDataMemory(TileNumber tileCount);

}  // namespace tilesift
