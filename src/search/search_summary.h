#pragma once

#include <string>

#include "search/search.h"

namespace tilesift {

// The search's counts in words, as the report and the page map state them
// (without a line break): "6 tiles (0x6) were found, of which 2 (0x2) have
// one or more duplicates."
std::string summaryLine(const DuplicateSearch& search);

}  // namespace tilesift
