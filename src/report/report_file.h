#pragma once

#include <functional>
#include <string_view>

#include "common/outcome.h"
#include "search/search.h"

namespace tilesift {

// Writes the report on the Map16 file at `map16Path` to its report path
// (see reportPath), whole or not at all: reportWritten, reportNotCreated
// when nothing can be written there (or it is not a regular file), or
// reportNotWritten when writing fails. The report is written beside the
// report it replaces (beside a link's target, for a link) and put in place
// when it is finished, so that a failed or interrupted write leaves the
// previous report as it was.
Outcome writeReport(std::string_view map16Path, const DuplicateSearch& search);

// How a whole analysis writes its report: writeReport, or a stand-in.
using WriteReport = std::function<Outcome(std::string_view map16Path, const DuplicateSearch& search)>;

}  // namespace tilesift
