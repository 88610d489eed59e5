// A whole run of the tool with the plain pairwise search in place of the
// hash search, to time the two against each other on the same file:
//
//   pairwise_tilesift FILE
//
// It takes the Map16 file's path as its argument instead of a prompt,
// loads the tiles and writes the report beside the file with the tool's
// own code, and prints the tool's status lines. Exits 1 when the file is
// not a Map16 file or memory is short, 2 on a wrong command line.
//
// The search: every tile not yet marked is compared with every later tile;
// each equal later tile goes into the first free slot of its list and of
// the marked tiles, found by scanning from the first slot, and whether a
// tile is marked is found by scanning all of the marked tiles' slots. Time
// grows with the square of the tile count. The lists are not a table of
// tile against tile: the tiles of one list are all found while its head is
// compared, so they stand one after another among the marked tiles, and
// the lists need only where each begins.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "common/allocate.h"
#include "common/console.h"
#include "map16/map16.h"
#include "report/report.h"
#include "search/search.h"

namespace tilesift {
namespace {

// Whether `value` is among the first `count` of `values`; stops at the
// first hit.
bool listContains(const TileNumber* values, TileNumber count, TileNumber value) {
    for (TileNumber i = 0; i < count; ++i) {
        if (values[i] == value) {
            return true;
        }
    }
    return false;
}

// The first EMPTY slot of `values`, which has one.
TileNumber firstEmptySlot(const TileNumber* values) {
    TileNumber slot = 0;
    while (values[slot] != EMPTY) {
        ++slot;
    }
    return slot;
}

std::optional<DuplicateSearch> pairwiseSearch(const Map16Tiles& tiles) {
    const TileNumber tileCount = tiles.tileCount;
    const auto count = static_cast<std::size_t>(tileCount);
    DuplicateSearch search;
    DuplicateLists& lists = search.lists;
    lists.tileCount = tileCount;
    lists.start = tryAllocate<TileNumber>(count + 1);
    lists.entries = tryAllocate<TileNumber>(count + 1);
    if (!lists.start || !lists.entries) {
        return std::nullopt;
    }
    TileNumber* marked = lists.entries.get();
    std::fill_n(marked, count + 1, EMPTY);

    TileNumber markedCount = 0;  // where the next list begins
    for (TileNumber i = 0; i < tileCount; ++i) {
        lists.start[i] = markedCount;
        if (i + 1 == tileCount || listContains(marked, tileCount, i)) {
            continue;
        }
        for (TileNumber j = i + 1; j < tileCount; ++j) {
            if (tilesEqual(tiles.tiles[i], tiles.tiles[j], tiles.actsLikeLoaded)) {
                marked[firstEmptySlot(marked)] = j;
                ++markedCount;
            }
        }
    }
    lists.start[count] = markedCount;

    // A tile heads a group when it is not marked and its list is not empty.
    // The list is tested first: only a head's list is not empty, so the
    // marked tiles are scanned for the heads alone.
    for (TileNumber t = 0; t < tileCount; ++t) {
        search.tilesWithDuplicates += lists.start[t + 1] > lists.start[t] && !listContains(marked, tileCount, t);
    }
    return search;
}

int run(const std::string& path) {
    std::ifstream map16File = openInput(path);
    if (!map16File.is_open() || !isMap16File(path)) {
        std::cerr << "pairwise_tilesift: " << path << " is not a Map16 file\n";
        return EXIT_FAILURE;
    }
    Companion companion = openCompanion(path, map16File);
    consoleLine(std::cout, companion.valid
                               ? "  'G' file found."
                               : "  'G' file not found or invalid. 'Acts like' settings will not be read.");
    const std::optional<TileNumber> tileCount = tileCountForSize(fileSize(map16File));
    Map16Tiles tiles = allocateTiles(tileCount.value_or(0), companion.valid);
    if (!tileCount || (*tileCount > 0 && !tiles.tiles)) {
        std::cerr << "pairwise_tilesift: not enough memory for the tiles\n";
        return EXIT_FAILURE;
    }
    consoleLine(std::cout, "  Reading Map16 data...");
    if (!loadTiles(map16File, companion.file, tiles)) {
        std::cerr << "pairwise_tilesift: " << path << " cannot be read\n";
        return EXIT_FAILURE;
    }

    consoleLine(std::cout, "  Searching for duplicates...");
    const std::optional<DuplicateSearch> search = pairwiseSearch(tiles);
    if (!search) {
        std::cerr << "pairwise_tilesift: not enough memory for the search\n";
        return EXIT_FAILURE;
    }
    if (search->tilesWithDuplicates == 0) {
        consoleLine(std::cout, "  No duplicates were found.");
    } else {
        writeReport(std::cout, path, *search);
    }
    return EXIT_SUCCESS;
}

}  // namespace
}  // namespace tilesift

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pairwise_tilesift FILE\n";
        return 2;
    }
    return tilesift::run(argv[1]);
}
