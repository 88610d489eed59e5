#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "map16/tiles.h"

// The key the search files a tile under, and the hash of that key, in a
// header of their own so that tests can choose the hash's key.

namespace tilesift {

// What the search compares of a tile: its 8 bytes and, when loaded, its
// 'Acts like' value.
struct TileKey {
    std::uint64_t words;
    std::uint16_t actsLike;
};

inline TileKey keyOf(const Map16Tiles& tiles, std::size_t t) {
    return {tiles.bytes[t], tiles.actsLikeLoaded ? tiles.actsLike[t] : std::uint16_t{0}};
}

inline bool operator==(const TileKey& a, const TileKey& b) {
    return a.words == b.words && a.actsLike == b.actsLike;
}

// The bytes of a tile key that the hash takes in: the 8 bytes, then the two
// of the 'Acts like' value.
inline constexpr std::size_t KEY_BYTES = 10;

// The key of the hash: a table of 256 random values for each byte of a tile
// key. A tile key's hash is the exclusive or of the values its bytes pick
// (simple tabulation hashing). Drawn afresh for every search from the
// system's random source, it cannot be known to whoever made a file, so no
// file can be made whose tiles pile up in the search's table: with this
// hash, linear probing takes expected constant time for any set of keys
// chosen without the hash's key.
struct HashKey {
    std::array<std::array<std::uint64_t, 256>, KEY_BYTES> tables;
};

// The key that the 64 bits `seed` make: each value drawn in turn from a
// generator that the seed starts.
HashKey hashKeyFromSeed(std::uint64_t seed);

// A key from the system's random source.
HashKey randomHashKey();

inline std::uint64_t tileHash(const HashKey& hashKey, const TileKey& key) {
    std::uint64_t hash = hashKey.tables[8][key.actsLike & 0xFFU] ^ hashKey.tables[9][key.actsLike >> 8U];
    for (std::size_t i = 0; i < 8; ++i) {
        hash ^= hashKey.tables[i][(key.words >> (8 * i)) & 0xFFU];
    }
    return hash;
}

}  // namespace tilesift
