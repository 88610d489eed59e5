#include "map16/map16.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <utility>

#include "common/allocate.h"
#include "map16/open_file.h"
#include "paths/paths.h"

namespace tilesift {

namespace {

constexpr std::size_t TILE_BYTES = 8;
constexpr std::size_t ACTS_LIKE_BYTES = 2;

// Tiles read per block: large enough that reading costs no more than
// copying the file, small enough to stay in the cache.
constexpr std::size_t TILES_PER_BLOCK = 4096;

std::uint16_t littleEndianWord(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

bool readExactly(std::istream& file, unsigned char* buffer, std::size_t count) {
    const auto wanted = static_cast<std::streamsize>(count);
    file.read(reinterpret_cast<char*>(buffer), wanted);
    return file.gcount() == wanted;
}

}  // namespace

std::optional<InputFile> openInput(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) {
        return std::nullopt;  // no file name holds a NUL; opening would cut the path short
    }
    return openRegularFile(filePath(path));
}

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
    return companionSize % 2 == 0 && companionSize == map16Size / 4;
}

Companion openCompanion(std::string_view map16Path, std::uint64_t map16Size, const OpenInput& open) {
    Companion companion;
    if (const std::optional<std::string> name = companionPath(map16Path)) {
        companion.file = open(*name);
        companion.valid = companion.file && isCompanionSize(companion.file->size, map16Size);
    }
    return companion;
}

Expected<Map16File> openMap16File(std::string_view path, TileNumber firstTile, const OpenInput& open) {
    std::optional<InputFile> file = open(path);
    if (!file) {
        return Outcome::cannotRead;
    }
    const std::optional<TileNumber> tileCount = tileCountForSize(file->size, firstTile);
    if (!tileCount) {
        return Outcome::wrongFormat;
    }
    return Map16File{std::move(*file), *tileCount};
}

Expected<Map16Tiles> allocateTiles(TileNumber tileCount, bool actsLikeLoaded) {
    Map16Tiles tiles;
    tiles.records = tryAllocate<Map16Tile>(static_cast<std::size_t>(tileCount));
    if (!tiles.records) {
        return Outcome::notEnoughMemory;
    }
    tiles.tileCount = tileCount;
    tiles.actsLikeLoaded = actsLikeLoaded;
    return tiles;
}

Expected<Done> loadTiles(std::istream& map16File, std::istream* actsLikeFile, Map16Tiles& tiles) {
    const bool withActsLike = tiles.actsLikeLoaded;
    const std::span<Map16Tile> all = tiles.all();
    std::array<unsigned char, TILES_PER_BLOCK * TILE_BYTES> words{};
    std::array<unsigned char, TILES_PER_BLOCK * ACTS_LIKE_BYTES> actsLike{};
    for (std::size_t first = 0; first < all.size(); first += TILES_PER_BLOCK) {
        const std::span<Map16Tile> block = all.subspan(first, std::min(TILES_PER_BLOCK, all.size() - first));
        if (!readExactly(map16File, words.data(), block.size() * TILE_BYTES) ||
            (withActsLike && (actsLikeFile == nullptr ||
                              !readExactly(*actsLikeFile, actsLike.data(), block.size() * ACTS_LIKE_BYTES)))) {
            return Outcome::readCutShort;
        }
        for (std::size_t i = 0; i < block.size(); ++i) {
            Map16Tile& tile = block[i];
            for (std::size_t k = 0; k < tile.words.size(); ++k) {
                tile.words[k] = littleEndianWord(&words[i * TILE_BYTES + 2 * k]);
            }
            tile.actsLike = withActsLike ? littleEndianWord(&actsLike[i * ACTS_LIKE_BYTES]) : 0;
        }
    }
    return DONE;
}

}  // namespace tilesift
