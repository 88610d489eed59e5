#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "common/file_identity.h"
#include "map16/tiles.h"
#include "outcome/outcome.h"
#include "search/search.h"

namespace tilesift {

// Writes the report on the Map16 file at `map16Path` to the first of its
// report paths (see reportPaths) that leads to none of the input files
// `inputs`, whole or not at all; when it is not written, the analysis ends
// with the report's OutputResult: notCreated when nothing can be written
// there (it is not a regular file, it may not be written, or it cannot be
// told whether it is an input file), or notWritten when writing fails. The report is written beside the
// report it replaces (beside a link's target, for a link) and put in place
// when it is finished, so that a failed or interrupted write leaves the
// previous report as it was. With `firstTile`, tiles are numbered from it
// (see writeReportText).
Expected<Done> writeReport(std::string_view map16Path, const DuplicateSearch& search,
                           std::span<const FileIdentity> inputs, std::optional<TileNumber> firstTile = std::nullopt);

// How a whole analysis writes its report: writeReport, or a stand-in.
using WriteReport =
    std::function<Expected<Done>(std::string_view map16Path, const DuplicateSearch& search,
                                 std::span<const FileIdentity> inputs, std::optional<TileNumber> firstTile)>;

}  // namespace tilesift
