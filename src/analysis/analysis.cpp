#include "analysis/analysis.h"

#include <new>
#include <optional>
#include <vector>

#include "pagemap/page_map_text.h"

namespace tilesift {

namespace {

// Memory an analysis takes beside the tiles and the search, at the most:
// the report's text block, the files' read buffers, the paths.
constexpr std::uint64_t RUN_OVERHEAD = std::uint64_t{1} << 20;

// Whether the whole analysis of `tileCount` tiles fits in the memory left.
bool fitsIn(std::optional<std::uint64_t> memoryLeft, TileNumber tileCount) {
    const std::uint64_t needed =
        static_cast<std::uint64_t>(tileCount) * (sizeof(std::uint64_t) + sizeof(std::uint16_t)) +
        searchMemory(tileCount) + RUN_OVERHEAD;
    return !memoryLeft || needed <= *memoryLeft;
}

Outcome analyseSteps(std::string_view map16Path, const StageListener& onStage, const AnalysisParts& parts,
                     const AnalysisOptions& options) {
    Expected<Map16File> map16 = openMap16File(map16Path, options.firstTile.value_or(0), parts.open);
    if (!map16) {
        return map16.ending();
    }
    const Companion companion = openCompanion(map16Path, map16->file.size, parts.open);
    onStage(companion.valid ? Stage::companionFound : Stage::companionNotFound);

    // Beyond a control group's limit the system ends the process rather
    // than refuse an allocation: told before the tiles are loaded.
    if (!fitsIn(parts.memoryLeft(), map16->tileCount)) {
        return Ending::notEnoughMemory;
    }
    Expected<Map16Tiles> tiles = allocateTiles(map16->tileCount, companion.valid);
    if (!tiles) {
        return tiles.ending();
    }
    onStage(Stage::readingTiles);
    const Expected<Done> loaded =
        loadTiles(*map16->file.bytes, companion.valid ? companion.file->bytes.get() : nullptr, *tiles);
    if (!loaded) {
        return loaded.ending();
    }

    onStage(Stage::searching);
    const Expected<DuplicateSearch> search = parts.search(*tiles);
    if (!search) {
        return search.ending();
    }
    if (search->tilesWithDuplicates == 0) {
        return Ending::noDuplicates;
    }
    onStage(Stage::writingReport);
    std::vector<FileIdentity> opened = {map16->file.identity};
    if (companion.file) {
        opened.push_back(companion.file->identity);
    }
    if (options.dumps) {
        opened.insert(opened.end(), options.dumps->files.begin(), options.dumps->files.end());
    }
    std::vector<std::string> named = options.runPaths;
    named.emplace_back(map16Path);
    std::vector<FileIdentity> inputs = parts.inputsNow(opened, named);
    const Expected<Done> report = parts.writeReport(map16Path, *search, inputs, options.firstTile);
    if (!report) {
        return report.ending();
    }
    if (!options.pageMap) {
        return OutputResult{Output::report, OutputWriting::written};
    }
    onStage(Stage::writingPageMap);
    const std::optional<std::uint64_t> memoryLeft = parts.memoryLeft();
    if (memoryLeft && pageMapMemory(map16->tileCount) > *memoryLeft) {
        return OutputResult{Output::pageMap, OutputWriting::notWritten};
    }
    inputs = parts.inputsNow(opened, named);
    const Expected<Done> pageMap =
        parts.writePageMap(map16Path, *search, *tiles, inputs,
                           {.firstTile = options.firstTile, .dumps = options.dumps ? &*options.dumps : nullptr});
    if (!pageMap) {
        return pageMap.ending();
    }
    return OutputResult{Output::pageMap, OutputWriting::written};
}

}  // namespace

Outcome analyseFile(std::string_view map16Path, const StageListener& onStage, const AnalysisParts& parts,
                    const AnalysisOptions& options) {
    // Memory may also run out where no step asks for it on its own terms (a
    // path, a buffer, the report's text); the files opened by then are
    // closed, and an unfinished report removed, as the steps unwind.
    try {
        return analyseSteps(map16Path, onStage, parts, options);
    } catch (const std::bad_alloc&) {
        return Ending::notEnoughMemory;
    }
}

}  // namespace tilesift
