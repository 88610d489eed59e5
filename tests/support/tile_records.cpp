/*
 * Converts between single tile records and the packed form the search works on, and makes random
 * records to fill it with. tilesOf allocates the packed tiles and fills them through setTile, and
 * tileAt undoes that packing.
 */
#include "support/tile_records.h"

#include <random>
#include <utility>

#include "map16/map16.h"

namespace tilesift::test {

Map16Tile tileAt(const Map16Tiles& tiles, std::size_t t) {
    Map16Tile tile{};
    for (std::size_t k = 0; k < tile.words.size(); ++k) {
        // Word k sits in bits 16k to 16k + 15: 0x0004000300020001 gives the words 1, 2, 3, 4.
        tile.words[k] = static_cast<std::uint16_t>(tiles.bytes[t] >> (16 * k));
    }
    tile.actsLike = tiles.actsLikeLoaded ? tiles.actsLike[t] : std::uint16_t{0};
    return tile;
}

void setTile(Map16Tiles& tiles, std::size_t t, const Map16Tile& tile) {
    // Cleared first, since the words are or-ed in and old bits would stay.
    tiles.bytes[t] = 0;
    for (std::size_t k = 0; k < tile.words.size(); ++k) {
        tiles.bytes[t] |= std::uint64_t{tile.words[k]} << (16 * k);
    }
    if (tiles.actsLikeLoaded) {
        tiles.actsLike[t] = tile.actsLike;
    }
}

Map16Tiles tilesOf(std::span<const Map16Tile> records, bool actsLikeLoaded) {
    Map16Tiles tiles = std::move(*allocateTiles(static_cast<TileNumber>(records.size()), actsLikeLoaded));
    for (std::size_t t = 0; t < records.size(); ++t) {
        setTile(tiles, t, records[t]);
    }
    return tiles;
}

std::vector<Map16Tile> randomTiles(std::size_t count, unsigned seed, double copyShare, unsigned actsLikeValues) {
    std::mt19937_64 random(seed);
    std::bernoulli_distribution copy(copyShare);
    std::vector<Map16Tile> tiles;
    tiles.reserve(count);
    for (std::size_t t = 0; t < count; ++t) {
        // Tile 0 has no earlier tile to copy.
        if (t > 0 && copy(random)) {
            tiles.push_back(tiles[std::uniform_int_distribution<std::size_t>(0, t - 1)(random)]);
        } else {
            Map16Tile tile{};
            for (auto& word : tile.words) {
                word = static_cast<std::uint16_t>(random());
            }
            tiles.push_back(tile);
        }
        // Drawn for copies too, replacing the copied value.
        if (actsLikeValues > 0) {
            tiles.back().actsLike = static_cast<std::uint16_t>(random() % actsLikeValues);
        }
    }
    return tiles;
}

}  // namespace tilesift::test
