#include "search/tile_hash.h"

#include "common/random.h"

namespace tilesift {

namespace {

// One step of SplitMix64: a generator whose every output is a well-mixed
// function of its seed and the step.
std::uint64_t nextValue(std::uint64_t& state) {
    std::uint64_t z = state += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

HashKey hashKeyFromSeed(std::uint64_t seed) {
    HashKey hashKey{};
    for (std::array<std::uint64_t, 256>& table : hashKey.tables) {
        for (std::uint64_t& value : table) {
            value = nextValue(seed);
        }
    }
    return hashKey;
}

HashKey randomHashKey() {
    return hashKeyFromSeed(systemRandom());
}

}  // namespace tilesift
