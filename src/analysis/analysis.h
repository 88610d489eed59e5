#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/allocate.h"
#include "dumps/dumps.h"
#include "map16/map16.h"
#include "outcome/outcome.h"
#include "output/output_file.h"
#include "pagemap/page_map_file.h"
#include "report/report_file.h"
#include "search/search.h"

namespace tilesift {

// The stages of an analysis, announced as each begins.
enum class Stage {
    companionFound,     // the file is a Map16 file, and its 'Acts like' values will be read
    companionNotFound,  // the file is a Map16 file; tiles are compared without 'Acts like' values
    readingTiles,
    searching,
    writingReport,
    writingPageMap,  // the report is in place, and the page map is written next
};

using StageListener = std::function<void(Stage)>;

// Where an analysis gets its files and its search from, and where its
// report and page map go. The tool uses the defaults; tests, benchmarks and
// fuzzers put in their own.
struct AnalysisParts {
    OpenInput open = openInput;
    SearchFunction search = findDuplicates;
    WriteReport writeReport = tilesift::writeReport;
    WritePageMap writePageMap = tilesift::writePageMap;
    std::function<std::optional<std::uint64_t>()> memoryLeft = tilesift::memoryLeft;
    // The input files as they stand when an output is about to be written.
    std::function<std::vector<FileIdentity>(std::span<const FileIdentity> opened,
                                            std::span<const std::string> map16Paths)>
        inputsNow = tilesift::inputsNow;
};

// What the user asked of every analysis of a run.
struct AnalysisOptions {
    // The editor's number of the file's first tile: the report and page map
    // number the tiles from it, and a file whose last tile's number would
    // pass the largest tile number is refused as not in the right format.
    std::optional<TileNumber> firstTile;
    bool pageMap = false;  // a page map after the report
    // The video memory and colours that the page map draws each tile's
    // picture from, when given; inputs like the Map16 file.
    std::optional<Dumps> dumps = std::nullopt;
    // The paths of every Map16 file the run was given (its command line's
    // PATHs), as entered: each, with its companion, is an input of every
    // analysis of the run, which no output is written over, judged by the
    // file it leads to when the output is written.
    std::vector<std::string> runPaths = {};
};

// The whole analysis of the Map16 file at the entered path `map16Path`:
// opens it and its companion, loads the tiles, searches them and, when
// there are duplicates, writes the report, and then, when `options` ask
// for one and the report is in place, the page map. Tells `onStage` of each
// stage as it begins; the outcome says how it ended: an Ending before the
// outputs (notEnoughMemory whenever memory runs out before the page map,
// wherever that is, and before the tiles are loaded when the whole analysis
// would not fit in what the system lets the process take), or the
// OutputResult of the last output written or not (a page map without
// memory is not written). Nothing is printed.
Outcome analyseFile(std::string_view map16Path, const StageListener& onStage, const AnalysisParts& parts = {},
                    const AnalysisOptions& options = {});

}  // namespace tilesift
