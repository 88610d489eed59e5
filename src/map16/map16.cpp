#include "map16/map16.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "common/allocate.h"
#include "common/characters.h"
#include "common/file_path.h"
#include "common/replace_tail.h"

namespace tilesift {

namespace {

constexpr std::int64_t TILE_BYTES = 8;
constexpr std::int64_t ACTS_LIKE_BYTES = 2;

// Tiles read per block: large enough that reading costs no more than
// copying the file, small enough to stay in the cache.
constexpr std::int64_t TILES_PER_BLOCK = 4096;

std::uint16_t littleEndianWord(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

bool readExactly(std::istream& file, unsigned char* buffer, std::int64_t count) {
    file.read(reinterpret_cast<char*>(buffer), count);
    return file.gcount() == count;
}

}  // namespace

std::ifstream openInput(std::string_view path) {
    std::ifstream file;
    if (path.find('\0') != std::string_view::npos) {
        return file;  // no file name holds a NUL; opening would cut the path short
    }
    std::filesystem::path name = filePath(path);
    std::error_code error;
    if (std::filesystem::is_directory(name, error)) {
        return file;
    }
    file.open(name, std::ios::in | std::ios::binary);
    return file;
}

std::int64_t fileSize(std::istream& file) {
    file.clear();
    if (!file.seekg(0, std::ios::end)) {
        return -1;
    }
    const std::streamoff size = file.tellg();
    if (size < 0 || !file.seekg(0, std::ios::beg)) {
        return -1;
    }
    return size;
}

std::optional<TileNumber> tileCountForSize(std::int64_t size) {
    if (size < 0 || size % TILE_BYTES != 0 ||
        size / TILE_BYTES > std::numeric_limits<TileNumber>::max()) {
        return std::nullopt;
    }
    return static_cast<TileNumber>(size / TILE_BYTES);
}

bool isMap16File(std::string_view path) {
    std::ifstream file = openInput(path);
    return file.is_open() && tileCountForSize(fileSize(file)).has_value();
}

std::optional<std::string> companionPath(std::string_view path) {
    if (characterCount(path) < 4) {
        return std::nullopt;
    }
    return replaceTail(path, 4, "G.bin");
}

bool isCompanionSize(std::int64_t companionSize, std::int64_t map16Size) {
    return companionSize >= 0 && map16Size >= 0 && companionSize % 2 == 0 && companionSize == map16Size / 4;
}

Companion openCompanion(std::string_view path, std::istream& map16File) {
    Companion companion;
    const std::optional<std::string> name = companionPath(path);
    if (!name) {
        return companion;
    }
    companion.file = openInput(*name);
    if (!companion.file.is_open()) {
        return companion;
    }
    companion.valid = isCompanionSize(fileSize(companion.file), fileSize(map16File));
    return companion;
}

Map16Tiles allocateTiles(TileNumber tileCount, bool actsLikeLoaded) {
    Map16Tiles tiles;
    tiles.tiles = tryAllocate<Map16Tile>(static_cast<std::size_t>(tileCount));
    tiles.tileCount = tiles.tiles ? tileCount : 0;
    tiles.actsLikeLoaded = actsLikeLoaded;
    return tiles;
}

bool loadTiles(std::istream& map16File, std::istream& actsLikeFile, Map16Tiles& tiles) {
    const bool withActsLike = tiles.actsLikeLoaded;
    std::array<unsigned char, TILES_PER_BLOCK * TILE_BYTES> words;
    std::array<unsigned char, TILES_PER_BLOCK * ACTS_LIKE_BYTES> actsLike;
    for (std::int64_t first = 0; first < tiles.tileCount; first += TILES_PER_BLOCK) {
        const std::int64_t count = std::min<std::int64_t>(TILES_PER_BLOCK, tiles.tileCount - first);
        if (!readExactly(map16File, words.data(), count * TILE_BYTES) ||
            (withActsLike && !readExactly(actsLikeFile, actsLike.data(), count * ACTS_LIKE_BYTES))) {
            return false;
        }
        for (std::int64_t i = 0; i < count; ++i) {
            Map16Tile& tile = tiles.tiles[first + i];
            for (std::size_t k = 0; k < tile.words.size(); ++k) {
                tile.words[k] = littleEndianWord(&words[i * TILE_BYTES + 2 * k]);
            }
            tile.actsLike = withActsLike ? littleEndianWord(&actsLike[i * ACTS_LIKE_BYTES]) : 0;
        }
    }
    return true;
}

}  // namespace tilesift
