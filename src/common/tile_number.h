#pragma once

#include <cstdint>

namespace tilesift {

// A tile's 0-based position in the Map16 file.
using TileNumber = std::int32_t;

// Marks a slot that holds no tile number.
inline constexpr TileNumber EMPTY = -1;

}  // namespace tilesift
