#pragma once

#include <bit>
#include <cstdint>

#include "common/tiles.h"

// The key the search files a tile under and the hash of that key, in a
// header of their own so that a test can make two different tiles whose
// hashes are equal.

namespace tilesift {

// What the search compares of a tile: its 8 bytes and, when loaded, its
// 'Acts like' value.
struct TileKey {
    std::uint64_t words;
    std::uint16_t actsLike;
};

inline TileKey keyOf(const Map16Tile& tile, bool actsLikeLoaded) {
    return {std::bit_cast<std::uint64_t>(tile.words), actsLikeLoaded ? tile.actsLike : std::uint16_t{0}};
}

inline std::uint64_t hashKey(const TileKey& key) {
    std::uint64_t hash = key.words ^ key.actsLike * 0x9E3779B97F4A7C15ULL;
    // Final mix of a 64-bit hash: every input bit reaches every output bit.
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ULL;
    hash ^= hash >> 33;
    return hash;
}

inline bool operator==(const TileKey& a, const TileKey& b) {
    return a.words == b.words && a.actsLike == b.actsLike;
}

}  // namespace tilesift
