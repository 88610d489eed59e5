#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "dumps/dumps.h"
#include "map16/tiles.h"
#include "search/search.h"

namespace tilesift {

// What the page map's script draws each tile's picture from, as one text:
// a run of bytes written in base 85, every 4 bytes (the first the most
// significant) as 5 digits of PICTURE_DIGITS, the first digit the most
// significant. The bytes are, in this order:
// - the colours that palette rows 0 to 7 can reach, as the colour dump
//   holds them (PICTURE_COLOUR_BYTES);
// - the video memory of 8x8 tiles 0x000 to 0x3FF, as the dump holds it
//   (PICTURE_VIDEO_MEMORY_BYTES);
// - the 8 bytes of every tile that duplicates no earlier tile, in file
//   order, as the Map16 file holds them; a duplicate is drawn from its
//   group's head, whose bytes are the same.
// Each part is a whole number of 4 bytes. The digits are printable ASCII
// without & < > " ' \ ` { or }, so that the text means nothing to HTML and
// no line break of any system can touch it.
inline constexpr std::string_view PICTURE_DIGITS =
    "!#$%()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_abcdefghijklmnopqrstuvwxyz|~";
inline constexpr std::size_t PICTURE_COLOUR_BYTES = std::size_t{8} * 16 * 2;
inline constexpr std::size_t PICTURE_VIDEO_MEMORY_BYTES = std::size_t{0x400} * 32;

// Writes the text for `tiles`, grouped as `lists` say, drawn from `dumps`.
// Throws std::bad_alloc when there is not enough memory for it.
void writePictureData(std::ostream& out, const Dumps& dumps, const Map16Tiles& tiles, const DuplicateLists& lists);

// The most memory writePictureData takes for `tileCount` tiles.
std::uint64_t pictureDataMemory(TileNumber tileCount);

}  // namespace tilesift
