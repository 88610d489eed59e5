/*
 * Fills the report path by passing writeOutputFile a callback that writes the text to the stream
 * it is handed, so the choice of path and the file handling stay out of this code.
 */
#include "report/report_file.h"

#include "output/output_file.h"
#include "paths/paths.h"
#include "report/report_text.h"

namespace tilesift {

Expected<Done> writeReport(std::string_view map16Path, const DuplicateSearch& search,
                           std::span<const FileIdentity> inputs, std::optional<TileNumber> firstTile) {
    return outputStep(Output::report, writeOutputFile(reportPaths(map16Path), inputs, [&](std::ostream& report) {
                          writeReportText(report, map16Path, search, firstTile);
                      }));
}

}  // namespace tilesift
