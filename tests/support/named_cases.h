#pragma once

// Parameterised cases that carry their name in a member `name`: GoogleTest
// prints such a case as its name, in `--gtest_list_tests` and beside a
// failure, rather than as a dump of its bytes. The cases live in a source
// file's unnamed namespace, where GoogleTest looks for a PrintTo, so that
// namespace brings this one in:
//
//     namespace {
//     using test::PrintTo;
//     struct ColourCase { std::string name; ... };
//     ...
//     INSTANTIATE_TEST_SUITE_P(EndToEnd, Colours, testing::Values(...), testing::PrintToStringParamName());
//
// testing::PrintToStringParamName() then names each test after its case.

#include <ostream>

namespace tilesift::test {

template <class Case>
concept NamedCase = requires(const Case& c, std::ostream& os) {
    os << c.name;
};

template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace tilesift::test
