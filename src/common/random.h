#pragma once

#include <cstdint>

namespace tilesift {

// 64 bits from the system's random source (getrandom on Linux,
// BCryptGenRandom on Windows), for what a stranger's file must not be able
// to predict; where that source fails, bits from the clock and the
// process's addresses instead.
std::uint64_t systemRandom();

}  // namespace tilesift
