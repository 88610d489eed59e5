#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "common/tile_number.h"
#include "search/search.h"

namespace tilesift {

// The report path: the entered path without its last 3 characters,
// followed by "txt" (a path shorter than that gets ".txt" appended). When
// that names the Map16 file or its companion, the entered path followed by
// ".txt" instead; empty when that names one of them too.
std::string reportPath(std::string_view path);

// Writes the whole report text for the Map16 file entered as `path`.
void writeReportText(std::ostream& report, std::string_view path, const DuplicateSearch& search);

// The report stage: creates the report beside the Map16 file and prints
// the stage's console lines. A report that could not be written in full is
// removed.
void writeReport(std::ostream& console, std::string_view path, const DuplicateSearch& search);

}  // namespace tilesift
