#pragma once

// Time in a test that watches another process or thread: the only pauses
// in the tests are here. Each looks every so often within a time limit, so
// that a test never waits for ever on a program that went wrong:
//
//   waitUntil        waits for something to happen;
//   holdsThroughout  checks that something does not happen for a while
//                    (a pause that must wait for a key, a signal that must
//                    be ignored);
//   letTimePass      lets time pass before the test acts, where the moment
//                    is what the test picks (a signal at a random point of a
//                    run's writing) and there is nothing to wait for.
//
// Better than any of them, where it can be done: stop the program at a
// system call (system_calls.h).

#include <chrono>
#include <functional>

namespace tilesift::test {

using Clock = std::chrono::steady_clock;

// Looks at `condition`, and again after each pause of `poll`, until it
// holds or `limit` has passed: whether it held.
bool waitUntil(const std::function<bool()>& condition, Clock::duration limit, Clock::duration poll);

// Looks at `condition`, and again after each pause of `poll`, until `span`
// has passed or it no longer holds: whether it held every time, the last
// time at the end of `span`.
bool holdsThroughout(const std::function<bool()>& condition, Clock::duration span, Clock::duration poll);

// Returns once `span` has passed.
void letTimePass(Clock::duration span);

}  // namespace tilesift::test
