#pragma once

#include <cstdint>
#include <optional>

namespace tilesift {

// 64 bits for what a stranger's file must not be able to predict: from the
// system's random source, or where that source fails, from the clock and
// the process's addresses instead.
std::uint64_t systemRandom();

// 64 bits from the system's random source (getrandom on Linux,
// BCryptGenRandom on Windows); nullopt where it fails.
std::optional<std::uint64_t> randomFromSystem();

// The next 64 bits of a cheap sequence (SplitMix64) that `state` moves on,
// for many numbers from one seed of systemRandom: each differs from run to
// run as the seed does.
std::uint64_t nextRandom(std::uint64_t& state);

// Bits that differ from call to call and from run to run without a random
// source: the clock's ticks mixed with an address of the process's.
std::uint64_t clockAndAddressBits();

}  // namespace tilesift
