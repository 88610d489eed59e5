#include "report/report_file.h"

#include "output/output_file.h"
#include "paths/paths.h"
#include "report/report_text.h"

namespace tilesift {

Outcome writeReport(std::string_view map16Path, const DuplicateSearch& search, std::span<const FileIdentity> inputs,
                    std::optional<TileNumber> firstTile) {
    switch (writeOutputFile(reportPaths(map16Path), inputs,
                            [&](std::ostream& report) { writeReportText(report, map16Path, search, firstTile); })) {
        case OutputWriting::written:
            return Outcome::reportWritten;
        case OutputWriting::notCreated:
            return Outcome::reportNotCreated;
        case OutputWriting::notWritten:
            return Outcome::reportNotWritten;
    }
    return Outcome::reportNotWritten;
}

}  // namespace tilesift
