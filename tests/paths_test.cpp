#include "common/replace_tail.h"

#include <gtest/gtest.h>

namespace tilesift {
namespace {

TEST(ReplaceTail, WritesTheSuffixOverTheLastCharacters) {
    struct Case {
        const char* path;
        std::size_t count;
        const char* suffix;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\maps\\grass.bin", 4, "G.bin", "C:\\maps\\grassG.bin"},
        {"C:\\work\\page1.bin", 3, "txt", "C:\\work\\page1.txt"},
        {"tiles.dat", 4, "G.bin", "tilesG.bin"},  // the replaced characters are not checked
        {"abc", 3, "txt", "txt"},
        {"abcd", 4, "G.bin", "G.bin"},
        {"ab", 3, "txt", "txt"},  // shorter than the tail: replaced whole
        {"", 3, "txt", "txt"},
        // Characters, not bytes: a UTF-8 character is never cut in two.
        {"C:\\J\xC3\xBCrgen\\\xE3\x83\xA6.bin", 4, "G.bin", "C:\\J\xC3\xBCrgen\\\xE3\x83\xA6G.bin"},
        {"tiles\xC3\xA9", 3, "txt", "tiltxt"},
        {"\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6", 3, "txt", "txt"},
        // Continuation bytes before the first character go with it.
        {"\x80\x80" "abc", 3, "txt", "txt"},
        {"\x80" "abcd", 4, "G.bin", "G.bin"},
        {"\x80" "abcd", 3, "txt", "\x80" "atxt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceTail(c.path, c.count, c.suffix), c.expected) << c.path;
    }
}

}  // namespace
}  // namespace tilesift
