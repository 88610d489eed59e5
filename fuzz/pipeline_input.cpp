/*
 * Turns a fuzzer input into a Map16 file and perhaps a companion. The low two bits of the first
 * byte choose how the rest is split, and its upper six bits can put generated tiles in front. An
 * empty input gives a default PipelineInput.
 */
#include "pipeline_input.h"

#include <algorithm>
#include <string>

namespace tilesift::fuzz {

namespace {

constexpr std::size_t TILE_BYTES = 8;
constexpr std::size_t ACTS_LIKE_BYTES = 2;

std::string bytesOf(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Tiles that differ from each other; an input can still repeat one.
std::string generatedTiles(TileNumber count) {
    std::string tiles;
    tiles.reserve(static_cast<std::size_t>(count) * TILE_BYTES);
    for (TileNumber t = 0; t < count; ++t) {
        const auto n = static_cast<std::uint32_t>(t);
        const char tile[TILE_BYTES] = {
            'G', 'E', 'N', static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), 0, 0};
        tiles.append(tile, TILE_BYTES);
    }
    return tiles;
}

}  // namespace

PipelineInput splitPipelineInput(std::span<const std::uint8_t> bytes) {
    PipelineInput input;
    if (bytes.empty()) {
        return input;
    }
    const std::uint8_t how = bytes[0];
    std::span<const std::uint8_t> rest = bytes.subspan(1);
    switch (how & 3) {
        case 1: {
            // The companion always fits the tiles: 25 bytes give 2 tiles, 16 bytes of Map16 and 4
            // of companion, and the last 5 are dropped.
            const std::size_t tiles = rest.size() / (TILE_BYTES + ACTS_LIKE_BYTES);
            input.map16 = bytesOf(rest.first(tiles * TILE_BYTES));
            input.companion = bytesOf(rest.subspan(tiles * TILE_BYTES, tiles * ACTS_LIKE_BYTES));
            break;
        }
        case 2: {
            const std::size_t length = rest.empty() ? 0 : rest[0];
            rest = rest.subspan(rest.empty() ? 0 : 1);
            // The length byte is capped at what is left, so the companion can take everything; its
            // size need not fit the tiles.
            const std::size_t companion = std::min(length, rest.size());
            input.map16 = bytesOf(rest.first(rest.size() - companion));
            input.companion = bytesOf(rest.last(companion));
            break;
        }
        default:
            input.map16 = bytesOf(rest);
    }
    if (how >> 2 == 62 || how >> 2 == 63) {
        static const std::string few = generatedTiles(GENERATED_FEW);
        static const std::string many = generatedTiles(GENERATED_MANY);
        const std::string& generated = how >> 2 == 62 ? few : many;
        input.map16.insert(0, generated);
        if (input.companion) {
            // Two zero bytes per generated tile, so a companion that matched the tiles still does.
            input.companion->insert(0, generated.size() / TILE_BYTES * ACTS_LIKE_BYTES, '\0');
        }
    }
    return input;
}

}  // namespace tilesift::fuzz
