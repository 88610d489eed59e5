// A whole run of the tool with the plain pairwise search in place of the
// hash search, to time the two against each other on the same file:
//
//   pairwise_tilesift FILE
//
// It takes the Map16 file's path as its argument instead of a prompt, runs
// the tool's own analysis with this search, which loads the tiles and
// writes the report beside the file, and prints the tool's console lines
// for the file. Exits 1 unless the run ends in a report or in no
// duplicates; 2 on a wrong command line.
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
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/analysis.h"
#include "common/allocate.h"
#include "run/dialogue.h"
#include "search/search.h"
#include "support/tile_records.h"

namespace tilesift {
namespace {

// Marks a slot of the marked tiles that holds no tile number yet.
constexpr TileNumber EMPTY = -1;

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

// Two tiles are equal when their four words are and, when loaded, their
// 'Acts like' values too.
bool tilesEqual(const test::Map16Tile& a, const test::Map16Tile& b, bool actsLikeLoaded) {
    return a.words == b.words && (!actsLikeLoaded || a.actsLike == b.actsLike);
}

// The first EMPTY slot of `values`, which has one.
TileNumber firstEmptySlot(const TileNumber* values) {
    TileNumber slot = 0;
    while (values[slot] != EMPTY) {
        ++slot;
    }
    return slot;
}

Expected<DuplicateSearch> pairwiseSearch(const Map16Tiles& tiles) {
    const TileNumber tileCount = tiles.tileCount;
    const bool actsLikeLoaded = tiles.actsLikeLoaded;
    const auto count = static_cast<std::size_t>(tileCount);
    DuplicateSearch search;
    DuplicateLists& lists = search.lists;
    lists.tileCount = tileCount;
    lists.memory = tryAllocate<std::byte>(2 * (count + 1) * sizeof(TileNumber));
    if (!lists.memory) {
        return Ending::notEnoughMemory;
    }
    lists.start = reinterpret_cast<TileNumber*>(lists.memory.get());
    lists.entries = lists.start + count + 1;
    TileNumber* marked = lists.entries;
    std::fill_n(marked, count + 1, EMPTY);

    TileNumber markedCount = 0;  // where the next list begins
    for (TileNumber i = 0; i < tileCount; ++i) {
        lists.start[i] = markedCount;
        if (i + 1 == tileCount || listContains(marked, tileCount, i)) {
            continue;
        }
        for (TileNumber j = i + 1; j < tileCount; ++j) {
            if (tilesEqual(test::tileAt(tiles, static_cast<std::size_t>(i)),
                           test::tileAt(tiles, static_cast<std::size_t>(j)), actsLikeLoaded)) {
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

int run(std::string_view path) {
    const Outcome outcome = analyseWithConsoleLines(path, std::cout, AnalysisParts{.search = pairwiseSearch});
    const bool inFull = outcome == Outcome{Ending::noDuplicates} ||
                        outcome == Outcome{OutputResult{Output::report, OutputWriting::written}};
    return inFull ? EXIT_SUCCESS : EXIT_FAILURE;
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
