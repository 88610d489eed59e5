#pragma once

// What several unit tests make from the tool's own parts to test another
// part with: a search of tiles given as plain values, the report's text of
// a search, and dumps of random bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dumps/dumps.h"
#include "map16/tiles.h"
#include "search/search.h"

namespace tilesift::test {

// The search of `tiles`, which must not run out of memory.
DuplicateSearch searchOf(const Map16Tiles& tiles);

// The search of tiles numbered from 0 whose four words are each the given
// value, so that equal values make duplicates.
DuplicateSearch searchOf(const std::vector<std::uint16_t>& values);

// The report's text of `search` on the Map16 file at `path`.
std::string reportText(std::string_view path, const DuplicateSearch& search);

// Video memory and colours of random bytes, the same for the same seed.
Dumps randomDumps(unsigned seed);

}  // namespace tilesift::test
