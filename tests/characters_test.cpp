#include "common/characters.h"

#include <gtest/gtest.h>

#include <string>

namespace tilesift {
namespace {

TEST(IsValidUtf8, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"C:\\work\\page1.bin", true},
        {"J\xC3\xBCrgen", true},                 // ü
        {"\xE3\x83\xA6\xE3\x83\xBC", true},      // ユー
        {"\xF0\x9F\x98\x80", true},              // U+1F600
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},  // U+FFFF, U+10FFFF
        {"J\xFCrgen", false},                    // ü in a single-byte code page
        {"J\x81rgen", false},                    // ü in the DOS code page
        {"\x83\x86\x81[\x83U\x81[", false},      // ユーザー in Shift JIS
        {"\xC3", false},                         // cut short at the end
        {"\xC3(", false},                        // continuation missing
        {"\xBC", false},                         // stray continuation
        {"\xC0\xAF", false},                     // overlong '/'
        {"\xE0\x80\xAF", false},                 // overlong '/'
        {"\xED\xA0\x80", false},                 // surrogate U+D800
        {"\xF4\x90\x80\x80", false},             // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},         // five-byte form
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidUtf8(c.text), c.valid) << testing::PrintToString(c.text);
    }
}

}  // namespace
}  // namespace tilesift
