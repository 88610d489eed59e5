/*
 * Takes 64 bits from getrandom or, where that gives fewer than 8 bytes, mixes the steady clock's
 * ticks with a stack address.
 */
#include <sys/random.h>

#include <chrono>
#include <cstddef>

#include "common/random.h"

namespace tilesift {

std::uint64_t systemRandom() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) == static_cast<ssize_t>(sizeof bits)) {
        return bits;
    }
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return now ^ reinterpret_cast<std::uintptr_t>(&bits);
}

}  // namespace tilesift
