#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "search/search.h"

namespace tilesift {

// Writes the whole report on the Map16 file entered as `map16Path`: the
// header, the counts, and one row for every tile that heads a group. Tiles
// are numbered by their place in the file, from 0, or, with `firstTile`, as
// the editor numbers them: from `firstTile`, which the header then names.
// Stops early when the stream fails.
void writeReportText(std::ostream& report, std::string_view map16Path, const DuplicateSearch& search,
                     std::optional<TileNumber> firstTile = std::nullopt);

}  // namespace tilesift
