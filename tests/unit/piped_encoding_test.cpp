// Which code page piped input is read in on Windows.

#include "prompt/piped_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;

struct EncodingCase {
    std::string name;
    std::string piece;
    unsigned consoleCodePage;
    unsigned oemCodePage;
    std::optional<unsigned> codePage;  // nullopt: kept as UTF-8
};

class PipedEncodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(PipedEncodings, AreUtf8WhereValidElseTheConsoles) {
    EXPECT_EQ(pipedCodePage(GetParam().piece, GetParam().consoleCodePage, GetParam().oemCodePage), GetParam().codePage);
}

INSTANTIATE_TEST_SUITE_P(Table, PipedEncodings,
                         testing::Values(EncodingCase{"Ascii", "C:\\work\\page1.bin\r\n", 850, 437, std::nullopt},
                                         EncodingCase{"Utf8", "J\xC3\xBCrgen\\page1.bin\r\n", 850, 437, std::nullopt},
                                         EncodingCase{"Utf8WithoutConsole", "J\xC3\xBCrgen\r\n", 0, 437, std::nullopt},
                                         EncodingCase{"Windows1252", "J\xFCrgen\r\n", 1252, 437, 1252},
                                         EncodingCase{"DosCodePage", "J\x81rgen\r\n", 850, 437, 850},
                                         EncodingCase{"ShiftJis", "\x83\x86\x81[\x83U\x81[\r\n", 932, 932, 932},
                                         EncodingCase{"WithoutConsole", "J\x81rgen\r\n", 0, 437, 437},
                                         // 'À' in Windows-1252 and '└' in code page 437: no UTF-8 lead byte.
                                         EncodingCase{"LeadC0", "\xC0\r\n", 1252, 437, 1252},
                                         EncodingCase{"LeadC1", "\xC1\xBF\r\n", 1252, 437, 1252},
                                         EncodingCase{"LeadF5", "\xF5\x80\x80\x80\r\n", 1252, 437, 1252},
                                         // "Ã©" in Windows-1252 is also 'é' in UTF-8, and is read as that.
                                         EncodingCase{"CodePageTextThatIsUtf8", "\xC3\xA9\r\n", 1252, 437,
                                                      std::nullopt},
                                         // A console in UTF-8 reads invalid bytes as UTF-8 too.
                                         EncodingCase{"ConsoleInUtf8", "J\xFCrgen\r\n", 65001, 437, 65001}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
