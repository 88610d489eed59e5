/*
 * Finds duplicate tiles by comparing raw bytes pair by pair, in quadratic time. The sizes are
 * checked first, so that the slices taken later lie within the files. Empty input gives empty
 * lists and a count of 0.
 */
#include "support/pairwise_search.h"

#include <cstddef>
#include <stdexcept>

namespace tilesift::oracle {

PairwiseResult pairwiseSearch(std::string_view map16Bytes, std::optional<std::string_view> actsLikeBytes) {
    const std::size_t count = map16Bytes.size() / 8;
    if (map16Bytes.size() % 8 != 0 || (actsLikeBytes && actsLikeBytes->size() != 2 * count)) {
        throw std::invalid_argument("pairwiseSearch: the files are not whole tiles");
    }
    const auto sameBytes = [&](std::size_t a, std::size_t b) {
        return map16Bytes.substr(8 * a, 8) == map16Bytes.substr(8 * b, 8) &&
               (!actsLikeBytes || actsLikeBytes->substr(2 * a, 2) == actsLikeBytes->substr(2 * b, 2));
    };

    PairwiseResult result;
    result.lists.resize(count);
    std::vector<bool> isMarked(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        // Tiles equal to a marked one were already listed under the first of its group.
        if (isMarked[i]) {
            continue;
        }
        for (std::size_t j = i + 1; j < count; ++j) {
            // No check that j is unmarked is needed: had an earlier tile marked j, it would equal
            // i as well and have marked i.
            if (sameBytes(i, j)) {
                result.lists[i].push_back(static_cast<std::int32_t>(j));
                result.marked.push_back(static_cast<std::int32_t>(j));
                isMarked[j] = true;
            }
        }
    }
    for (std::size_t t = 0; t < count; ++t) {
        if (!isMarked[t] && !result.lists[t].empty()) {
            ++result.tilesWithDuplicates;
        }
    }
    return result;
}

}  // namespace tilesift::oracle
