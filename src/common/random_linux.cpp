/*
 * Draws 64 bits from the kernel through getrandom; a failed or short read gives nullopt.
 */
#include <sys/random.h>

#include "common/random.h"

namespace tilesift {

std::optional<std::uint64_t> randomFromSystem() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) == static_cast<ssize_t>(sizeof bits)) {
        return bits;
    }
    return std::nullopt;
}

}  // namespace tilesift
