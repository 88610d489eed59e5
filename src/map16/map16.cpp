/*
 * Opens Map16 files and their companions, checks them by size alone, and loads their values into
 * memory. A file's size gives its tile count, the count sizes the arrays, and loadTiles then fills
 * those arrays to exactly that length. Allocation and loading are separate steps tied together by
 * the Map16Tiles passed between them, whose `tileCount` and `actsLikeLoaded` tell the loader what
 * to read.
 */
#include "map16/map16.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <utility>

#include "common/allocate.h"
#include "map16/open_file.h"
#include "paths/paths.h"

namespace tilesift {

namespace {

constexpr std::size_t TILE_BYTES = 8;

// Reads `count` values of the file's, each stored low byte first, straight
// into `values`; false when the file delivers fewer bytes.
template <typename Value>
bool readExactly(std::istream& file, Value* values, std::size_t count) {
    const auto wanted = static_cast<std::streamsize>(count * sizeof(Value));
    file.read(reinterpret_cast<char*>(values), wanted);
    if (file.gcount() != wanted) {
        return false;
    }
    // The bytes were read as they lie in the file, which is already right on a little-endian
    // machine. On a big-endian one, file bytes 34 12 arrive as 0x3412; the loop takes 0x12 first,
    // then 0x34, and gives 0x1234.
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < count; ++i) {
            Value swapped = 0;
            for (std::size_t k = 0; k < sizeof(Value); ++k) {
                swapped = static_cast<Value>(swapped << 8 | ((values[i] >> (8 * k)) & 0xFF));
            }
            values[i] = swapped;
        }
    }
    return true;
}

}  // namespace

std::optional<InputFile> openInput(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) {
        return std::nullopt;  // no file name holds a NUL; opening would cut the path short
    }
    return openRegularFile(filePath(path));
}

// An empty file is accepted as 0 tiles. With `firstTile` at the largest tile number, 8 bytes still
// fit, as the one tile has that number, while 16 bytes are refused.
std::optional<TileNumber> tileCountForSize(std::uint64_t size, TileNumber firstTile) {
    constexpr auto LARGEST = static_cast<std::uint64_t>(std::numeric_limits<TileNumber>::max());
    const std::uint64_t tiles = size / TILE_BYTES;
    // The last tile is tile firstTile + tiles - 1.
    if (size % TILE_BYTES != 0 || tiles > LARGEST ||
        (tiles > 0 && tiles - 1 > LARGEST - static_cast<std::uint64_t>(firstTile))) {
        return std::nullopt;
    }
    return static_cast<TileNumber>(tiles);
}

bool isCompanionSize(std::uint64_t companionSize, std::uint64_t map16Size) {
    // A tile takes 8 bytes in the Map16 file and one 2-byte value here, hence the quarter: 32
    // bytes are 4 tiles and need a companion of 8 bytes. The division rounds down, so whether
    // `map16Size` is a whole number of tiles is left to tileCountForSize.
    return companionSize % 2 == 0 && companionSize == map16Size / 4;
}

Companion openCompanion(std::string_view map16Path, std::uint64_t map16Size, const OpenInput& open) {
    Companion companion;
    // Without a companion name nothing is opened, and the result is the same as for a file that
    // does not open: no file, not valid.
    if (const std::optional<std::string> name = companionPath(map16Path)) {
        companion.file = open(*name);
        companion.valid = companion.file && isCompanionSize(companion.file->size, map16Size);
    }
    return companion;
}

Expected<Map16File> openMap16File(std::string_view path, TileNumber firstTile, const OpenInput& open) {
    std::optional<InputFile> file = open(path);
    if (!file) {
        return Ending::cannotRead;
    }
    const std::optional<TileNumber> tileCount = tileCountForSize(file->size, firstTile);
    if (!tileCount) {
        return Ending::wrongFormat;
    }
    return Map16File{std::move(*file), *tileCount};
}

Expected<Map16Tiles> allocateTiles(TileNumber tileCount, bool actsLikeLoaded) {
    const auto count = static_cast<std::size_t>(tileCount);
    Map16Tiles tiles;
    tiles.bytes = tryAllocate<std::uint64_t>(count);
    if (actsLikeLoaded) {
        tiles.actsLike = tryAllocate<std::uint16_t>(count);
    }
    // `actsLike` may be null only when no such values were asked for; both arrays are checked
    // before the count is set.
    if (!tiles.bytes || (actsLikeLoaded && !tiles.actsLike)) {
        return Ending::notEnoughMemory;
    }
    tiles.tileCount = tileCount;
    tiles.actsLikeLoaded = actsLikeLoaded;
    return tiles;
}

Expected<Done> loadTiles(std::istream& map16File, std::istream* actsLikeFile, Map16Tiles& tiles) {
    const auto count = static_cast<std::size_t>(tiles.tileCount);
    // Nothing seeks here, so both streams must still stand at their start. The Map16 file is read
    // first, and a missing companion stream counts as one cut short. After a failure `tiles` may
    // be partly filled and must not be used.
    if (!readExactly(map16File, tiles.bytes.get(), count) ||
        (tiles.actsLikeLoaded &&
         (actsLikeFile == nullptr || !readExactly(*actsLikeFile, tiles.actsLike.get(), count)))) {
        return Ending::readCutShort;
    }
    return DONE;
}

}  // namespace tilesift
