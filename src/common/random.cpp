#include "common/random.h"

#include <chrono>

namespace tilesift {

std::uint64_t systemRandom() {
    if (const std::optional<std::uint64_t> bits = randomFromSystem()) {
        return *bits;
    }
    return clockAndAddressBits();
}

std::uint64_t clockAndAddressBits() {
    const std::uint64_t local = 0;
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return now ^ reinterpret_cast<std::uintptr_t>(&local);
}

}  // namespace tilesift
