/*
 * Asks the system's preferred generator for 64 bits, with no algorithm handle; a negative NTSTATUS
 * gives nullopt.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include "common/random.h"

namespace tilesift {

std::optional<std::uint64_t> randomFromSystem() {
    std::uint64_t bits = 0;
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&bits), sizeof bits, BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0) {
        return bits;
    }
    return std::nullopt;
}

}  // namespace tilesift
