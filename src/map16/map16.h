#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/tile_number.h"

namespace tilesift {

// One tile: its 8 bytes from the Map16 file as four words (low byte
// first), and its 'Acts like' value from the companion file.
struct Map16Tile {
    std::array<std::uint16_t, 4> words;
    std::uint16_t actsLike;  // 0 unless 'Acts like' values were loaded
};

// The tiles of one Map16 file, and whether their 'Acts like' values were
// read (and so take part in comparisons).
struct Map16Tiles {
    std::unique_ptr<Map16Tile[]> tiles;
    TileNumber tileCount = 0;
    bool actsLikeLoaded = false;
};

// The companion 'Acts like' file. `file` stays open whenever it opened,
// also when its size made it invalid.
struct Companion {
    std::ifstream file;
    bool valid = false;
};

// Opens a file for reading as raw bytes. The stream is not open when the
// path names nothing that opens, or names a folder.
std::ifstream openInput(std::string_view path);

// The size of the file in bytes, or -1 when it cannot be determined.
// Leaves the read position at the start of the file.
std::int64_t fileSize(std::istream& file);

// The number of tiles in a Map16 file of `size` bytes, or nullopt when the
// size is not a multiple of 8 or holds more tiles than a tile number counts.
std::optional<TileNumber> tileCountForSize(std::int64_t size);

// Whether the file at `path` opens and has a Map16 file's size.
bool isMap16File(std::string_view path);

// The companion path: the path without its last 4 characters, followed by
// "G.bin"; nullopt for a path shorter than 4 characters.
std::optional<std::string> companionPath(std::string_view path);

// Whether a companion of `companionSize` bytes holds one 'Acts like' value
// for every tile of a Map16 file of `map16Size` bytes: its size is even and
// a quarter of the Map16 file's.
bool isCompanionSize(std::int64_t companionSize, std::int64_t map16Size);

// Opens the companion of the Map16 file at `path`; it is valid when its
// size passes isCompanionSize.
Companion openCompanion(std::string_view path, std::istream& map16File);

// Room for `tileCount` tiles, or null tiles when memory is short.
Map16Tiles allocateTiles(TileNumber tileCount, bool actsLikeLoaded);

// Reads every tile from the start of `map16File` and, only when the tiles
// take 'Acts like' values, from the start of `actsLikeFile`. False when a
// file delivers fewer bytes than the tiles need.
bool loadTiles(std::istream& map16File, std::istream& actsLikeFile, Map16Tiles& tiles);

}  // namespace tilesift
