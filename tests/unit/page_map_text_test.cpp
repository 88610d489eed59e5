#include <gtest/gtest.h>

#include <string>

#include "pagemap/page_map_text.h"

namespace tilesift {
namespace {

// What comes from a path may end no element and no attribute of the page.
TEST(EscapedHtml, WritesEveryCharacterWithAMeaningAsAReference) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"page1.bin", "page1.bin"},
        {"<script>.bin", "&lt;script&gt;.bin"},
        {"a&amp;b", "a&amp;amp;b"},
        {"\"it's\"", "&quot;it&#39;s&quot;"},
        {"</title><b>", "&lt;/title&gt;&lt;b&gt;"},
        {"J\xC3\xBCrgen \xE3\x83\xA6", "J\xC3\xBCrgen \xE3\x83\xA6"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escapedHtml(c.text), c.escaped) << c.text;
    }
}

}  // namespace
}  // namespace tilesift
