#pragma once

#include <string_view>

#include "search/search.h"

namespace tilesift::fuzz {

// Reads the report text back as a user would and fails unless it lays out
// exactly the groups of `search`: the header for `path`, the counts in
// decimal and hexadecimal with "has" or "have", then one row per group
// head, ascending, with the bar under the header's bar, and nothing after
// the last separator.
void checkReport(std::string_view text, std::string_view path, const DuplicateSearch& search);

}  // namespace tilesift::fuzz
