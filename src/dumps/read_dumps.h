#pragma once

#include <string_view>
#include <variant>

#include "dumps/dumps.h"
#include "map16/map16.h"

namespace tilesift {

// One of the two dumps.
enum class Dump {
    videoMemory,  // --vram's: VIDEO_MEMORY_BYTES
    colours,      // --cgram's: COLOUR_BYTES
};

// Reads the whole of both dumps, entered as `videoMemoryPath` and
// `coloursPath`, with `open`, the video memory first: each must be within
// the path limits, open as a regular file (as a Map16 file does), be
// exactly its size and deliver all of it. The dumps with their files'
// identities (no backdrop), or the first dump that cannot be used, whose
// refusal means the other is not opened.
std::variant<Dumps, Dump> readDumps(std::string_view videoMemoryPath, std::string_view coloursPath,
                                    const OpenInput& open = openInput);

}  // namespace tilesift
