// Which signal actions the tool's handlers take the place of, and which
// they give back to the default.

#include "common/ending_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;

void ownHandler(int /*signal*/) {}
void otherHandler(int /*signal*/) {}

struct ActionCase {
    std::string name;
    SignalHandler current;
    bool taken;      // the tool's handler takes its place
    bool givenBack;  // the default goes back where the tool stops handling with ownHandler
};

class SignalActions : public testing::TestWithParam<ActionCase> {};

TEST_P(SignalActions, AreTakenUnlessIgnoredAndGivenBackOnlyFromTheToolsOwnHandler) {
    EXPECT_EQ(takesSignalFrom(GetParam().current), GetParam().taken);
    EXPECT_EQ(givesSignalBack(GetParam().current, ownHandler), GetParam().givenBack);
}

INSTANTIATE_TEST_SUITE_P(Table, SignalActions,
                         testing::Values(ActionCase{"Default", SIG_DFL, true, false},
                                         ActionCase{"IgnoredStaysIgnored", SIG_IGN, false, false},
                                         ActionCase{"OwnHandler", ownHandler, true, true},
                                         ActionCase{"AnotherHandlerStays", otherHandler, true, false}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
