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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "map16/map16.h"
#include "search/search.h"

namespace {

using tilesift::Map16Tiles;
using tilesift::TileNumber;

struct TileSet {
    TileNumber count = 0;
    int duplicatePercent = -1;
    bool actsLike = false;
    TileNumber duplicates = 0;
    std::optional<Map16Tiles> tiles;  // nullopt when memory was short
};

TileNumber duplicateCount(TileNumber count, int duplicatePercent) {
    const auto wanted = static_cast<std::int64_t>(count) * duplicatePercent / 100;
    // Tile 0 has no earlier tile to copy.
    return static_cast<TileNumber>(std::min<std::int64_t>(wanted, count - 1));
}

TileSet makeTiles(TileNumber count, int duplicatePercent, bool actsLike) {
    TileSet set;
    set.count = count;
    set.duplicatePercent = duplicatePercent;
    set.actsLike = actsLike;
    set.duplicates = duplicateCount(count, duplicatePercent);
    set.tiles = tilesift::allocateTiles(count, actsLike);
    if (!set.tiles) {
        return set;
    }

    std::mt19937_64 random(0x5EED0000u + static_cast<unsigned>(count) + static_cast<unsigned>(duplicatePercent) * 7u +
                           (actsLike ? 1u : 0u));

    // Choose the duplicate positions among tiles 1..count-1: a partial
    // shuffle puts a uniform sample of them at the front.
    std::vector<TileNumber> positions(static_cast<std::size_t>(count > 0 ? count - 1 : 0));
    std::iota(positions.begin(), positions.end(), TileNumber{1});
    std::vector<bool> isDuplicate(static_cast<std::size_t>(count), false);
    for (TileNumber i = 0; i < set.duplicates; ++i) {
        std::uniform_int_distribution<std::size_t> pick(static_cast<std::size_t>(i), positions.size() - 1);
        std::swap(positions[static_cast<std::size_t>(i)], positions[pick(random)]);
        isDuplicate[static_cast<std::size_t>(positions[static_cast<std::size_t>(i)])] = true;
    }

    tilesift::Map16Tile* tile = set.tiles->records.get();
    for (TileNumber t = 0; t < count; ++t) {
        if (isDuplicate[static_cast<std::size_t>(t)]) {
            std::uniform_int_distribution<TileNumber> earlier(0, t - 1);
            tile[t] = tile[earlier(random)];
        } else {
            const std::uint64_t bits = random();
            for (std::size_t k = 0; k < tile[t].words.size(); ++k) {
                tile[t].words[k] = static_cast<std::uint16_t>(bits >> (16 * k));
            }
            tile[t].actsLike = actsLike ? static_cast<std::uint16_t>(random()) : 0;
        }
    }
    return set;
}

// The tiles of the last argument set; one set of up to 2^23 tiles is kept
// at a time, since the benchmark runs each argument set several times.
const TileSet& tilesFor(TileNumber count, int duplicatePercent, bool actsLike) {
    static TileSet cached;
    if (cached.count != count || cached.duplicatePercent != duplicatePercent || cached.actsLike != actsLike) {
        cached = TileSet();  // free the previous set first
        cached = makeTiles(count, duplicatePercent, actsLike);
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
        std::optional<tilesift::DuplicateSearch> search =
            tilesift::findDuplicates(set.tiles->all(), set.tiles->actsLikeLoaded);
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
