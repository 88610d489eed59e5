// Time taken by the duplicate search, per tile, from 2^10 to 2^23 tiles.
//
// Arguments of each run: log2 of the tile count, the share of tiles (in
// percent) that duplicate an earlier tile, and whether 'Acts like' values
// take part. A duplicate is a copy of a random earlier tile, at a random
// position; every other tile is a random 8-byte value (and a random 'Acts
// like' value). The tiles are made once per argument set, outside the
// timed loop.
//
// The counter "per_tile" is the time per tile; the search should cost
// about as much per tile at 2^23 tiles as at 2^16 (at most twice as much).
//
// Each timed search allocates its arrays afresh, as a run of the tool does.
// glibc maps arrays larger than 32 MiB anew every time, so from 2^22 tiles
// on each search also pays for first touching their pages; smaller arrays
// reuse the memory of the previous search. To compare the sizes with
// reused memory throughout, run with
//   GLIBC_TUNABLES=glibc.malloc.mmap_max=0:glibc.malloc.trim_threshold=68719476736

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "search/search.h"
#include "tile_set.h"

namespace {

using tilesift::TileNumber;
using tilesift::bench::TileSet;

// The tiles of the last argument set; one set of up to 2^23 tiles is kept
// at a time, since the benchmark runs each argument set several times.
const TileSet& tilesFor(TileNumber count, int duplicatePercent, bool actsLike) {
    static TileSet cached;
    if (cached.count != count || cached.duplicatePercent != duplicatePercent || cached.actsLike != actsLike) {
        cached = TileSet();  // free the previous set first
        cached = tilesift::bench::makeTiles(count, duplicatePercent, actsLike);
    }
    return cached;
}

void BM_findDuplicates(benchmark::State& state) {
    const TileNumber count = TileNumber{1} << state.range(0);
    const int duplicatePercent = static_cast<int>(state.range(1));
    const bool actsLike = state.range(2) != 0;
    const TileSet& set = tilesFor(count, duplicatePercent, actsLike);
    if (!set.tiles) {
        state.SkipWithError("not enough memory for the tiles");
        return;
    }

    std::size_t marked = 0;
    for (auto _ : state) {
        tilesift::Expected<tilesift::DuplicateSearch> search = tilesift::findDuplicates(*set.tiles);
        if (!search) {
            state.SkipWithError("not enough memory for the search");
            return;
        }
        marked = tilesift::markedTiles(search->lists).size();
        benchmark::DoNotOptimize(search);
    }
    // Random distinct tiles practically never collide, so every placed
    // duplicate, and only those, is found.
    if (marked != static_cast<std::size_t>(set.duplicates)) {
        state.SkipWithError(
            ("found " + std::to_string(marked) + " duplicates, placed " + std::to_string(set.duplicates)).c_str());
        return;
    }

    const auto tiles = static_cast<double>(state.iterations()) * static_cast<double>(count);
    state.SetItemsProcessed(static_cast<std::int64_t>(tiles));
    state.counters["per_tile"] = benchmark::Counter(tiles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void tileArguments(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"log2_tiles", "dup_pct", "acts_like"});
    for (int actsLike : {0, 1}) {
        for (int duplicatePercent : {0, 50, 99}) {
            for (int log2Tiles : {10, 12, 14, 16, 18, 20, 22, 23}) {
                benchmark->Args({log2Tiles, duplicatePercent, actsLike});
            }
        }
    }
}

BENCHMARK(BM_findDuplicates)->Apply(tileArguments)->Unit(benchmark::kMicrosecond);

}  // namespace
