/*
 * Builds test inputs by running the tool's own parts: tiles from plain values go through
 * findDuplicates, a search goes through writeReportText into a string, and dumps are filled from a
 * seeded generator.
 */
#include "support/made_inputs.h"

#include <random>
#include <sstream>
#include <utility>

#include "map16/map16.h"
#include "report/report_text.h"
#include "support/tile_records.h"

namespace tilesift::test {

DuplicateSearch searchOf(const Map16Tiles& tiles) {
    return std::move(*findDuplicates(tiles));
}

DuplicateSearch searchOf(const std::vector<std::uint16_t>& values) {
    Map16Tiles tiles = std::move(*allocateTiles(static_cast<TileNumber>(values.size()), false));
    for (std::size_t t = 0; t < values.size(); ++t) {
        // Equal values give tiles equal in all four words: {5, 7, 5} makes tile 2 a duplicate of
        // tile 0.
        setTile(tiles, t, Map16Tile{{values[t], values[t], values[t], values[t]}, 0});
    }
    return searchOf(tiles);
}

std::string reportText(std::string_view path, const DuplicateSearch& search) {
    std::ostringstream report;
    writeReportText(report, path, search);
    return report.str();
}

Dumps randomDumps(unsigned seed) {
    std::mt19937 random(seed);
    Dumps dumps;
    dumps.videoMemory.resize(VIDEO_MEMORY_BYTES);
    dumps.colours.resize(COLOUR_BYTES);
    // One generator fills both buffers, so the colours depend on how many bytes were drawn here
    // first; swapping the loops changes the dumps of every seed.
    for (auto& byte : dumps.videoMemory) {
        byte = static_cast<std::uint8_t>(random());
    }
    for (auto& byte : dumps.colours) {
        byte = static_cast<std::uint8_t>(random());
    }
    return dumps;
}

}  // namespace tilesift::test
