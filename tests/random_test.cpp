// The bits that stand in for the system's random source where it fails.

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

}  // namespace
}  // namespace tilesift
