#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "map16/tiles.h"

namespace tilesift::fuzz {

// The files the pipeline fuzzer makes of its input. The first byte says
// how the rest is split:
//   bits 0-1, the companion file:
//     0 or 3  none; the rest is the Map16 file
//     1       one that fits: of the rest, k = size / 10 tiles, the first 8k
//             bytes are the Map16 file and the next 2k the companion; the
//             bytes after them are dropped
//     2       the second byte is the companion's length; the companion is
//             that many bytes (at most all) from the end of the remaining
//             bytes and the Map16 file is what comes before it
//   bits 2-7, tiles generated ahead of the Map16 file (2 'Acts like' bytes
//   each ahead of a companion), so that short inputs reach tile numbers of
//   four and five hexadecimal digits; rare values, since many tiles make a
//   run slow:
//     62      GENERATED_FEW (first byte F8 to FB)
//     63      GENERATED_MANY (first byte FC to FF)
//     others  none
// An empty input is a Map16 file of no tiles without a companion.
struct PipelineInput {
    std::string map16;
    std::optional<std::string> companion;  // nullopt: no companion file
};

inline constexpr TileNumber GENERATED_FEW = 0xFF0;
inline constexpr TileNumber GENERATED_MANY = 0xFFF0;

PipelineInput splitPipelineInput(std::span<const std::uint8_t> bytes);

}  // namespace tilesift::fuzz
