#pragma once

// Tiles as records, one at a time, as tests, benchmarks and fuzzers make
// and read them; the tool itself only ever handles them in bulk.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "map16/tiles.h"

namespace tilesift::test {

// One tile: its 8 bytes from the Map16 file as four words (low byte
// first), and its 'Acts like' value from the companion file.
struct Map16Tile {
    std::array<std::uint16_t, 4> words;
    std::uint16_t actsLike;  // 0 unless 'Acts like' values were loaded
};

// Tile `t` of `tiles` as one record.
Map16Tile tileAt(const Map16Tiles& tiles, std::size_t t);

// Makes tile `t` of `tiles` the record `tile` (its 'Acts like' value only
// where they are loaded).
void setTile(Map16Tiles& tiles, std::size_t t, const Map16Tile& tile);

// The tiles `records`, with their 'Acts like' values taking part only
// when `actsLikeLoaded`.
Map16Tiles tilesOf(std::span<const Map16Tile> records, bool actsLikeLoaded);

// `count` tiles as the browser test's files are made: each a copy of a
// random earlier tile with the chance `copyShare`, otherwise random, and
// with `actsLikeValues` an 'Acts like' value of that many, so that some
// equal tiles act differently. The same for the same `seed`.
std::vector<Map16Tile> randomTiles(std::size_t count, unsigned seed, double copyShare, unsigned actsLikeValues);

}  // namespace tilesift::test
