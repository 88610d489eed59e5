#include "common/random.h"

#include <chrono>

namespace tilesift {

std::uint64_t systemRandom() {
    if (const std::optional<std::uint64_t> bits = randomFromSystem()) {
        return *bits;
    }
    return clockAndAddressBits();
}

std::uint64_t nextRandom(std::uint64_t& state) {
    // Steele, Lea and Flood, "Fast splittable pseudorandom number
    // generators" (2014): the golden-ratio step, then a 64-bit mix.
    std::uint64_t bits = state += 0x9E3779B97F4A7C15U;
    bits = (bits ^ (bits >> 30U)) * 0xBF58476D1CE4E5B9U;
    bits = (bits ^ (bits >> 27U)) * 0x94D049BB133111EBU;
    return bits ^ (bits >> 31U);
}

std::uint64_t clockAndAddressBits() {
    const std::uint64_t local = 0;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return now ^ reinterpret_cast<std::uintptr_t>(&local);
}

}  // namespace tilesift
