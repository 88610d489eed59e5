#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace tilesift {

// A tile's 0-based position in the Map16 file.
using TileNumber = std::int32_t;

// One tile: its 8 bytes from the Map16 file as four words (low byte
// first), and its 'Acts like' value from the companion file.
struct Map16Tile {
    std::array<std::uint16_t, 4> words;
    std::uint16_t actsLike;  // 0 unless 'Acts like' values were loaded
};

// The tiles of one Map16 file, and whether their 'Acts like' values were
// read (and so take part in comparisons).
struct Map16Tiles {
    std::unique_ptr<Map16Tile[]> records;
    TileNumber tileCount = 0;
    bool actsLikeLoaded = false;

    std::span<Map16Tile> all() { return {records.get(), static_cast<std::size_t>(tileCount)}; }
    std::span<const Map16Tile> all() const { return {records.get(), static_cast<std::size_t>(tileCount)}; }
};

}  // namespace tilesift
