#include "pagemap/page_map_file.h"

#include <new>

#include "output/output_file.h"
#include "pagemap/page_map_text.h"
#include "paths/paths.h"

namespace tilesift {

Expected<Done> writePageMap(std::string_view map16Path, const DuplicateSearch& search, const Map16Tiles& tiles,
                            std::span<const FileIdentity> inputs, const PageMapOptions& options) {
    try {
        return outputStep(Output::pageMap, writeOutputFile(pageMapPaths(map16Path), inputs, [&](std::ostream& page) {
                              writePageMapText(page, map16Path, search, tiles, options);
                          }));
    } catch (const std::bad_alloc&) {
        // The report is in place: only the page map is lost, its draft
        // removed as the writing unwound.
        return OutputResult{Output::pageMap, OutputWriting::notWritten};
    }
}

}  // namespace tilesift
