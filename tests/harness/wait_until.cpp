/*
 * Polls conditions against a steady clock, with at least one look even when the time given is
 * zero, or just sleeps.
 */
#include "harness/wait_until.h"

#include <algorithm>
#include <thread>

namespace tilesift::test {

bool waitUntil(const std::function<bool()>& condition, Clock::duration limit, Clock::duration poll) {
    const Clock::time_point end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
    return true;
}

bool holdsThroughout(const std::function<bool()>& condition, Clock::duration span, Clock::duration poll) {
    const Clock::time_point end = Clock::now() + span;
    while (condition()) {
        const Clock::time_point now = Clock::now();
        if (now >= end) {
            return true;
        }
        // The last pause is cut to what is left: a span of 100 ms with a poll of 30 ms looks at
        // about 0, 30, 60, 90 and 100 ms.
        std::this_thread::sleep_for(std::min(poll, end - now));
    }
    return false;
}

void letTimePass(Clock::duration span) {
    std::this_thread::sleep_for(span);
}

}  // namespace tilesift::test
