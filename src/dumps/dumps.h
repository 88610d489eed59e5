#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/file_identity.h"

namespace tilesift {

// The sizes of the two files an emulator's memory viewer exports: the
// console's whole video memory, and its 256 colours of 2 bytes each.
inline constexpr std::size_t VIDEO_MEMORY_BYTES = 65536;
inline constexpr std::size_t COLOUR_BYTES = 512;

// The video memory and colours that a page map draws the tiles' pictures
// from, read once at the start of a run.
struct Dumps {
    std::vector<std::uint8_t> videoMemory;  // VIDEO_MEMORY_BYTES, as the dump holds them
    std::vector<std::uint8_t> colours;      // COLOUR_BYTES: little-endian BGR555, bit 15 unused
    // What a transparent pixel shows, as 0xRRGGBB, when one was given;
    // otherwise a checkerboard.
    std::optional<std::uint32_t> backdrop;
    // The two dump files: inputs, which no output is ever written over.
    std::vector<FileIdentity> files;
};

}  // namespace tilesift
