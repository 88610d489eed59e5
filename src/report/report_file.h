#pragma once

#include <functional>
#include <string_view>

#include "common/outcome.h"
#include "search/search.h"

namespace tilesift {

// Writes the report on the Map16 file at `map16Path` to its report path
// (see reportPath): reportWritten, reportNotCreated when no report opens
// for writing, or reportNotWritten when writing fails, in which case the
// unfinished report is removed.
Outcome writeReport(std::string_view map16Path, const DuplicateSearch& search);

// How a whole analysis writes its report: writeReport, or a stand-in.
using WriteReport = std::function<Outcome(std::string_view map16Path, const DuplicateSearch& search)>;

}  // namespace tilesift
