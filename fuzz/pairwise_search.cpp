/*
 * Groups equal keys by direct comparison, as a simple reference result.
 */
#include "pairwise_search.h"

#include <algorithm>

namespace tilesift::fuzz {

PairwiseResult pairwiseSearch(const std::vector<std::string>& keys) {
    const auto count = static_cast<TileNumber>(keys.size());
    PairwiseResult result;
    result.lists.resize(keys.size());
    const auto isMarked = [&](TileNumber t) {
        return std::find(result.marked.begin(), result.marked.end(), t) != result.marked.end();
    };
    // For keys A B A A, tile 0 lists 2 and 3, both are marked, and one tile has duplicates.
    // Without the skip of marked tiles, tile 2 would list 3 again and mark it a second time.
    for (TileNumber i = 0; i + 1 < count; ++i) {
        if (isMarked(i)) {
            continue;
        }
        for (TileNumber j = i + 1; j < count; ++j) {
            if (keys[static_cast<std::size_t>(i)] == keys[static_cast<std::size_t>(j)]) {
                result.lists[static_cast<std::size_t>(i)].push_back(j);
                result.marked.push_back(j);
            }
        }
    }
    for (TileNumber t = 0; t < count; ++t) {
        if (!isMarked(t) && !result.lists[static_cast<std::size_t>(t)].empty()) {
            ++result.tilesWithDuplicates;
        }
    }
    return result;
}

}  // namespace tilesift::fuzz
