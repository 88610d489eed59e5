#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "common/file_identity.h"
#include "map16/tiles.h"
#include "outcome/outcome.h"
#include "pagemap/page_map_text.h"
#include "search/search.h"

namespace tilesift {

// Writes the page map on the Map16 file at `map16Path` (see
// writePageMapText) to the first of its page map paths (see pageMapPaths)
// that leads to none of the input files `inputs`, whole or not at all, as
// the report is written; when it is not written, the analysis ends with the
// page map's OutputResult: notCreated when nothing can be written there, or
// notWritten when writing fails or memory runs out.
Expected<Done> writePageMap(std::string_view map16Path, const DuplicateSearch& search, const Map16Tiles& tiles,
                            std::span<const FileIdentity> inputs, const PageMapOptions& options);

// How a whole analysis writes its page map: writePageMap, or a stand-in.
using WritePageMap =
    std::function<Expected<Done>(std::string_view map16Path, const DuplicateSearch& search, const Map16Tiles& tiles,
                                 std::span<const FileIdentity> inputs, const PageMapOptions& options)>;

}  // namespace tilesift
