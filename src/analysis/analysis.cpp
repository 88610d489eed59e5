#include "analysis/analysis.h"

#include <new>
#include <optional>

namespace tilesift {

namespace {

Outcome analyseSteps(std::string_view map16Path, const StageListener& onStage, const AnalysisParts& parts) {
    Expected<Map16File> map16 = openMap16File(map16Path, parts.open);
    if (!map16) {
        return map16.ending();
    }
    const std::optional<InputFile> companion = openCompanion(map16Path, map16->file.size, parts.open);
    onStage(companion ? Stage::companionFound : Stage::companionNotFound);

    Expected<Map16Tiles> tiles = allocateTiles(map16->tileCount, companion.has_value());
    if (!tiles) {
        return tiles.ending();
    }
    onStage(Stage::readingTiles);
    const Expected<Done> loaded = loadTiles(*map16->file.bytes, companion ? companion->bytes.get() : nullptr, *tiles);
    if (!loaded) {
        return loaded.ending();
    }

    onStage(Stage::searching);
    const Expected<DuplicateSearch> search = parts.search(tiles->all(), tiles->actsLikeLoaded);
    if (!search) {
        return search.ending();
    }
    if (search->tilesWithDuplicates == 0) {
        return Outcome::noDuplicates;
    }
    onStage(Stage::writingReport);
    return parts.writeReport(map16Path, *search);
}

}  // namespace

Outcome analyseFile(std::string_view map16Path, const StageListener& onStage, const AnalysisParts& parts) {
    // Memory may also run out where no step asks for it on its own terms (a
    // path, a buffer, the report's text); the files opened by then are
    // closed, and an unfinished report removed, as the steps unwind.
    try {
        return analyseSteps(map16Path, onStage, parts);
    } catch (const std::bad_alloc&) {
        return Outcome::notEnoughMemory;
    }
}

}  // namespace tilesift
