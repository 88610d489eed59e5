// Text with each line break as CR LF, as Windows text files and consoles
// have it.

#include "common/line_breaks.h"

#include <gtest/gtest.h>

#include <string>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

struct LinesCase {
    std::string name;
    std::string text;
    std::string withCrLf;
};

class WithCrLf : public testing::TestWithParam<LinesCase> {};

TEST_P(WithCrLf, PutsACarriageReturnBeforeEachLineFeed) {
    EXPECT_EQ(withCrLf(GetParam().text), GetParam().withCrLf);
}

INSTANTIATE_TEST_SUITE_P(Table, WithCrLf,
                         testing::Values(LinesCase{"Empty", "", ""}, LinesCase{"NoLineBreak", "page1.bin", "page1.bin"},
                                         LinesCase{"OneLine", "a\n", "a\r\n"},
                                         LinesCase{"BlankLines", "\na\n\nb\n", "\r\na\r\n\r\nb\r\n"},
                                         LinesCase{"ACarriageReturnAloneStays", "a\rb\n", "a\rb\r\n"},
                                         // More line breaks than the room it reserves for them.
                                         LinesCase{"OnlyLineBreaks", std::string(100, '\n'),
                                                   [] {
                                                       std::string lines;
                                                       for (int n = 0; n < 100; ++n) {
                                                           lines += "\r\n";
                                                       }
                                                       return lines;
                                                   }()}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
