#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <chrono>

#include "common/random.h"

namespace tilesift {

std::uint64_t systemRandom() {
    std::uint64_t bits = 0;
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&bits), sizeof bits, BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0) {
        return bits;
    }
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return now ^ reinterpret_cast<std::uintptr_t>(&bits);
}

}  // namespace tilesift
