#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/allocate.h"

namespace tilesift {

// A tile's 0-based position in the Map16 file.
using TileNumber = std::int32_t;

// One tile: its 8 bytes from the Map16 file as four words (low byte
// first), and its 'Acts like' value from the companion file.
struct Map16Tile {
    std::array<std::uint16_t, 4> words;
    std::uint16_t actsLike;  // 0 unless 'Acts like' values were loaded
};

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

    // Tile `t` as one record.
    Map16Tile operator[](std::size_t t) const {
        Map16Tile tile{};
        for (std::size_t k = 0; k < tile.words.size(); ++k) {
            tile.words[k] = static_cast<std::uint16_t>(bytes[t] >> (16 * k));
        }
        tile.actsLike = actsLikeLoaded ? actsLike[t] : std::uint16_t{0};
        return tile;
    }

    // Makes tile `t` the record `tile` (its 'Acts like' value only where
    // they are loaded).
    void set(std::size_t t, const Map16Tile& tile) {
        bytes[t] = 0;
        for (std::size_t k = 0; k < tile.words.size(); ++k) {
            bytes[t] |= std::uint64_t{tile.words[k]} << (16 * k);
        }
        if (actsLikeLoaded) {
            actsLike[t] = tile.actsLike;
        }
    }
};

}  // namespace tilesift
