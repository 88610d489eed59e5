// The bits that stand in for the system's random source where it fails, and
// the cheap sequence drawn from one seed of it.

#include "common/random.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tilesift {
namespace {

// Waits until the clock has moved on from where it stood on entry.
void waitForTheClock() {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() == start) {
    }
}

TEST(ClockAndAddressBits, DifferOnceTheClockMovesOn) {
    const std::uint64_t first = clockAndAddressBits();
    waitForTheClock();
    const std::uint64_t second = clockAndAddressBits();
    waitForTheClock();
    const std::uint64_t third = clockAndAddressBits();
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(first, third);
}

TEST(SystemRandom, DiffersFromCallToCall) {
    EXPECT_NE(systemRandom(), systemRandom());
}

// The published first outputs of SplitMix64 from the seed 0 (as in the
// reference code that seeds the xoshiro generators).
TEST(NextRandom, IsSplitMix64) {
    std::uint64_t state = 0;
    EXPECT_EQ(nextRandom(state), 0xE220A8397B1DCDAFU);
    EXPECT_EQ(nextRandom(state), 0x6E789E6AA1B965F4U);
    EXPECT_EQ(nextRandom(state), 0x06C45D188009454FU);
}

}  // namespace
}  // namespace tilesift
