#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tilesift::oracle {

// What the plain search finds; tiles are numbered from 0 in file order.
struct PairwiseResult {
    std::vector<std::vector<std::int32_t>> lists;  // one per tile: the later tiles equal to it
    std::vector<std::int32_t> marked;              // every tile equal to an earlier one, in the order found
    std::int32_t tilesWithDuplicates = 0;          // unmarked tiles with a non-empty list
};

// The plain search, tile by tile, on the files' raw bytes: every tile not
// yet marked against every later tile; each later equal tile goes into its
// list and is marked. Two tiles are equal when their 8 bytes of
// `map16Bytes` are and, when `actsLikeBytes` is given, their 2 bytes of it
// too. Throws std::invalid_argument unless `map16Bytes` is whole tiles and
// `actsLikeBytes` (when given) has 2 bytes for each of them.
PairwiseResult pairwiseSearch(std::string_view map16Bytes, std::optional<std::string_view> actsLikeBytes);

}  // namespace tilesift::oracle
