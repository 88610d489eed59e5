// The whole pipeline on arbitrary bytes: the input becomes a Map16 file and
// perhaps a companion (see pipeline_input.h), which are loaded, searched and
// reported as a run of the tool does, in memory. Fails when the loaded tiles
// are not the bytes given, when the search differs from the plain pairwise
// search (files of up to PAIRWISE_LIMIT tiles), or when the report does not
// read back as the groups found.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "fail.h"
#include "map16/map16.h"
#include "pairwise_search.h"
#include "pipeline_input.h"
#include "report/report.h"
#include "report_check.h"
#include "search/search.h"

namespace tilesift::fuzz {

namespace {

constexpr TileNumber PAIRWISE_LIMIT = 512;
constexpr std::string_view PATH = "C:\\work\\page1.bin";

std::string listText(std::span<const TileNumber> list) {
    std::string text;
    for (TileNumber n : list) {
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    }
    return text;
}

// What the search compares of tile t: its 8 bytes and, when loaded, its 2
// 'Acts like' bytes, straight from the files.
std::vector<std::string> tileKeys(const PipelineInput& input, TileNumber tileCount, bool actsLikeLoaded) {
    std::vector<std::string> keys;
    for (std::size_t t = 0; t < static_cast<std::size_t>(tileCount); ++t) {
        std::string key = input.map16.substr(8 * t, 8);
        if (actsLikeLoaded) {
            key += input.companion->substr(2 * t, 2);
        }
        keys.push_back(std::move(key));
    }
    return keys;
}

std::uint16_t wordAt(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

void checkLoadedTiles(const PipelineInput& input, const Map16Tiles& tiles) {
    for (std::size_t t = 0; t < static_cast<std::size_t>(tiles.tileCount); ++t) {
        const Map16Tile& tile = tiles.tiles[t];
        for (std::size_t k = 0; k < 4; ++k) {
            if (tile.words[k] != wordAt(input.map16, 8 * t + 2 * k)) {
                fail("tile " + std::to_string(t) + " word " + std::to_string(k) + " loaded as " +
                     std::to_string(tile.words[k]) + ", the file holds " + std::to_string(wordAt(input.map16, 8 * t + 2 * k)));
            }
        }
        const std::uint16_t actsLike = tiles.actsLikeLoaded ? wordAt(*input.companion, 2 * t) : 0;
        if (tile.actsLike != actsLike) {
            fail("tile " + std::to_string(t) + " 'Acts like' loaded as " + std::to_string(tile.actsLike) + ", expected " +
                 std::to_string(actsLike));
        }
    }
}

void checkAgainstPairwise(const DuplicateSearch& search, const PairwiseResult& expected) {
    for (TileNumber t = 0; t < search.lists.tileCount; ++t) {
        const std::span<const TileNumber> list = duplicatesOf(search.lists, t);
        const std::vector<TileNumber>& expectedList = expected.lists[static_cast<std::size_t>(t)];
        if (!std::equal(list.begin(), list.end(), expectedList.begin(), expectedList.end())) {
            fail("list of tile " + std::to_string(t) + ": " + listText(list) + "; the pairwise search: " +
                 listText(expectedList));
        }
    }
    const std::span<const TileNumber> marked = markedTiles(search.lists);
    if (!std::equal(marked.begin(), marked.end(), expected.marked.begin(), expected.marked.end())) {
        fail("marked tiles: " + listText(marked) + "; the pairwise search: " + listText(expected.marked));
    }
    if (search.tilesWithDuplicates != expected.tilesWithDuplicates) {
        fail("tiles with duplicates: " + std::to_string(search.tilesWithDuplicates) + "; the pairwise search: " +
             std::to_string(expected.tilesWithDuplicates));
    }
}

void run(const PipelineInput& input) {
    std::istringstream map16File(input.map16);
    std::istringstream companionFile(input.companion.value_or(""));
    const std::int64_t map16Size = fileSize(map16File);
    const std::optional<TileNumber> tileCount = tileCountForSize(map16Size);
    if (!tileCount) {
        return;  // refused as not a Map16 file
    }
    const bool actsLikeLoaded = input.companion && isCompanionSize(fileSize(companionFile), map16Size);

    Map16Tiles tiles = allocateTiles(*tileCount, actsLikeLoaded);
    if (!tiles.tiles || tiles.tileCount != *tileCount) {
        fail("no room for " + std::to_string(*tileCount) + " tiles");
    }
    if (!loadTiles(map16File, companionFile, tiles)) {
        fail("loading stopped short of " + std::to_string(*tileCount) + " tiles");
    }
    checkLoadedTiles(input, tiles);

    const std::optional<DuplicateSearch> search = findDuplicates(tiles);
    if (!search) {
        fail("no memory for the search of " + std::to_string(*tileCount) + " tiles");
    }
    if (*tileCount <= PAIRWISE_LIMIT) {
        checkAgainstPairwise(*search, pairwiseSearch(tileKeys(input, *tileCount, actsLikeLoaded)));
    }

    std::ostringstream report;
    writeReportText(report, PATH, *search);
    checkReport(report.str(), PATH, *search);
}

}  // namespace

}  // namespace tilesift::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tilesift::fuzz::run(tilesift::fuzz::splitPipelineInput({data, size}));
    return 0;
}
