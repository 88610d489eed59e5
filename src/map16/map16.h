#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string_view>

#include "common/file_identity.h"
#include "map16/tiles.h"
#include "outcome/outcome.h"

namespace tilesift {

// An input file, open for reading as raw bytes, with its read position at
// its start.
struct InputFile {
    std::unique_ptr<std::istream> bytes;
    std::uint64_t size = 0;  // of the open file itself
    FileIdentity identity;   // of the open file itself
};

// Opens the file at the entered path `path`, once and without waiting;
// nullopt when it names nothing that opens, or anything but a regular file
// (a folder, a FIFO, a device).
std::optional<InputFile> openInput(std::string_view path);

// How the analysis opens its input files: openInput, or a stand-in that
// serves files from memory.
using OpenInput = std::function<std::optional<InputFile>(std::string_view path)>;

// The number of tiles in a Map16 file of `size` bytes whose first tile is
// tile `firstTile`; nullopt when the size is not a multiple of 8 or holds
// more tiles than a tile number counts, or when the last tile's number
// would pass the largest tile number.
std::optional<TileNumber> tileCountForSize(std::uint64_t size, TileNumber firstTile = 0);

// Whether a companion of `companionSize` bytes holds one 'Acts like' value
// for every tile of a Map16 file of `map16Size` bytes: its size is even and
// a quarter of the Map16 file's.
bool isCompanionSize(std::uint64_t companionSize, std::uint64_t map16Size);

// The companion 'Acts like' file of a Map16 file: the file, when one
// opened at the companion path, and whether its size passes
// isCompanionSize, so that its values are read. One of the wrong size stays
// open, an input file all the same, and is not read.
struct Companion {
    std::optional<InputFile> file;
    bool valid = false;
};

// The companion of the Map16 file at `map16Path`, which is `map16Size`
// bytes long.
Companion openCompanion(std::string_view map16Path, std::uint64_t map16Size, const OpenInput& open = openInput);

// A Map16 file, open, and the number of tiles it holds.
struct Map16File {
    InputFile file;
    TileNumber tileCount = 0;
};

// Opens the Map16 file at the entered path `path`, whose first tile is tile
// `firstTile`, with `open`: cannotRead when it does not open, wrongFormat
// when its size is no whole number of tiles, or too many (see
// tileCountForSize).
Expected<Map16File> openMap16File(std::string_view path, TileNumber firstTile = 0, const OpenInput& open = openInput);

// Room for `tileCount` tiles; notEnoughMemory when memory is short.
Expected<Map16Tiles> allocateTiles(TileNumber tileCount, bool actsLikeLoaded);

// Fills `tiles` from the start of `map16File` and, only when the tiles take
// 'Acts like' values, from the start of `actsLikeFile`: DONE when every
// tile was read, readCutShort when a file delivers fewer bytes than the
// tiles need.
[[nodiscard]] Expected<Done> loadTiles(std::istream& map16File, std::istream* actsLikeFile, Map16Tiles& tiles);

}  // namespace tilesift
