#pragma once

#include <ostream>
#include <string_view>

#include "search/search.h"

namespace tilesift {

// Writes the whole report on the Map16 file entered as `map16Path`: the
// header, the counts, and one row for every tile that heads a group. Stops
// early when the stream fails.
void writeReportText(std::ostream& report, std::string_view map16Path, const DuplicateSearch& search);

}  // namespace tilesift
