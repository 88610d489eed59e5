#include "analysis/analysis.h"

#include <new>
#include <optional>

namespace tilesift {

namespace {

Outcome analyseSteps(std::string_view map16Path, const StageListener& onStage, const AnalysisParts& parts) {
    std::optional<InputFile> map16File = parts.open(map16Path);
    if (!map16File) {
        return Outcome::cannotRead;
    }
    const std::optional<TileNumber> tileCount = tileCountForSize(map16File->size);
    if (!tileCount) {
        return Outcome::wrongFormat;
    }

    std::optional<InputFile> companion = openCompanion(map16Path, map16File->size, parts.open);
    onStage(companion ? Stage::companionFound : Stage::companionNotFound);
    std::optional<Map16Tiles> tiles = allocateTiles(*tileCount, companion.has_value());
    if (!tiles) {
        return Outcome::notEnoughMemory;
    }
    onStage(Stage::readingTiles);
    if (const std::optional<Outcome> failure =
            loadTiles(*map16File->bytes, companion ? companion->bytes.get() : nullptr, *tiles)) {
        return *failure;
    }

    onStage(Stage::searching);
    const std::optional<DuplicateSearch> search = parts.search(tiles->all(), tiles->actsLikeLoaded);
    if (!search) {
        return Outcome::notEnoughMemory;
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
