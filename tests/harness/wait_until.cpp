#include "harness/wait_until.h"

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

}  // namespace tilesift::test
