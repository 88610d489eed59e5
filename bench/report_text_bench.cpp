// Time taken to write the text of a report, per tile of the file, from
// 2^12 to 2^20 tiles of which half are copies of random earlier tiles (the
// tiles of find_duplicates_bench). The text goes to a stream that keeps
// nothing, so that only the making of the text is timed.
//
// The counter "per_tile" is the time per tile of the file; "bytes" the size
// of the report.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <streambuf>

#include "report/report_text.h"
#include "search/search.h"
#include "tile_set.h"

namespace {

using tilesift::TileNumber;

// Counts what is written to it and keeps none of it.
class CountingBuffer : public std::streambuf {
public:
    std::int64_t written = 0;

protected:
    std::streamsize xsputn(const char* /*text*/, std::streamsize count) override {
        written += count;
        return count;
    }
    int_type overflow(int_type c) override {
        ++written;
        return traits_type::not_eof(c);
    }
};

void BM_writeReportText(benchmark::State& state) {
    const TileNumber count = TileNumber{1} << state.range(0);
    const tilesift::bench::TileSet set = tilesift::bench::makeTiles(count, 50, false);
    std::optional<tilesift::DuplicateSearch> search;
    if (set.tiles) {
        if (tilesift::Expected<tilesift::DuplicateSearch> found = tilesift::findDuplicates(*set.tiles)) {
            search = std::move(*found);
        }
    }
    if (!search) {
        state.SkipWithError("not enough memory for the tiles or the search");
        return;
    }
    CountingBuffer buffer;
    std::ostream report(&buffer);
    for (auto _ : state) {
        buffer.written = 0;
        tilesift::writeReportText(report, "tiles.bin", *search);
    }
    const auto tiles = static_cast<double>(state.iterations()) * static_cast<double>(count);
    state.counters["per_tile"] = benchmark::Counter(tiles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = static_cast<double>(buffer.written);
}

BENCHMARK(BM_writeReportText)->ArgName("log2_tiles")->DenseRange(12, 20, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
