// How a step of the analysis ends: its value, or the outcome that ends the
// analysis there.

#include "outcome/outcome.h"

#include <gtest/gtest.h>

#include "support/outcome_names.h"

namespace tilesift {
namespace {

// A step's ending is asked for only when it made no value: asking one that
// did is a fault of the caller's, which stops a debug build.
TEST(Expected, EndingOfAStepThatMadeItsValueStopsADebugBuild) {
    const Expected<int> made(5);
    EXPECT_DEBUG_DEATH(static_cast<void>(made.ending()), "ending\\(\\) of a step that made its value");
    const Expected<int> ended(Ending::wrongFormat);
    EXPECT_EQ(ended.ending(), Outcome{Ending::wrongFormat});
}

}  // namespace
}  // namespace tilesift
