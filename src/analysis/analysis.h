#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "common/allocate.h"
#include "common/outcome.h"
#include "map16/map16.h"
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
};

using StageListener = std::function<void(Stage)>;

// Where an analysis gets its files and its search from, and where its
// report goes. The tool uses the defaults; tests, benchmarks and fuzzers
// put in their own.
struct AnalysisParts {
    OpenInput open = openInput;
    SearchFunction search = findDuplicates;
    WriteReport writeReport = tilesift::writeReport;
    std::function<std::optional<std::uint64_t>()> memoryLeft = tilesift::memoryLeft;
};

// The whole analysis of the Map16 file at the entered path `map16Path`:
// opens it and its companion, loads the tiles, searches them and, when
// there are duplicates, writes the report. Tells `onStage` of each stage as
// it begins; the outcome says how it ended (notEnoughMemory whenever
// memory runs out, wherever that is, and before the tiles are loaded when
// the whole analysis would not fit in what the system lets the process
// take). Nothing is printed.
Outcome analyseFile(std::string_view map16Path, const StageListener& onStage, const AnalysisParts& parts = {});

}  // namespace tilesift
