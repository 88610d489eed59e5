#pragma once

// Waiting in a test for something another process does: a look every so
// often, within a time limit, so that a test never waits for ever on a
// program that went wrong.

#include <chrono>
#include <functional>

namespace tilesift::test {

using Clock = std::chrono::steady_clock;

// Looks at `condition`, and again after each pause of `poll`, until it
// holds or `limit` has passed: whether it held.
bool waitUntil(const std::function<bool()>& condition, Clock::duration limit, Clock::duration poll);

}  // namespace tilesift::test
