#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "dumps/dumps.h"
#include "map16/tiles.h"
#include "search/search.h"

namespace tilesift {

// What a page map shows beside the groups.
struct PageMapOptions {
    // The tiles are numbered from this, or from 0.
    std::optional<TileNumber> firstTile;
    // With dumps, each tile is drawn as the game draws it, from its words
    // and these; without, the page is the plain one.
    const Dumps* dumps = nullptr;
};

// Writes the page map on the Map16 file entered as `map16Path`: one HTML
// page that needs nothing outside itself, with the path, the report's
// counts and a legend, and a script that draws the tiles as Lunar Magic
// shows them, in pages of 16 x 16, each group in a colour of its own, from
// the groups given below it in a compact text (page_map_data.h). Tiles are
// numbered from `options.firstTile`, or from 0. With `options.dumps`, the
// page also carries what the script draws each tile's picture from
// (picture_data.h): the video memory and colours, and the words of
// `tiles`. Throws std::bad_alloc when there is not enough memory for it.
void writePageMapText(std::ostream& page, std::string_view map16Path, const DuplicateSearch& search,
                      const Map16Tiles& tiles, const PageMapOptions& options);

// The most memory writePageMapText takes for `tileCount` tiles.
std::uint64_t pageMapMemory(TileNumber tileCount);

// `text` as HTML text or attribute value: each of & < > " ' as a character
// reference, so that it shows as written and ends nothing.
std::string escapedHtml(std::string_view text);

}  // namespace tilesift
