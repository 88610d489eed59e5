// The page map's style sheets and scripts as the program carries them: the
// files of src/pagemap/ line for line, each @NAME@ in them a name put in,
// and page_map.js twice: the page without pictures without the lines
// between "//@PICTURES{" and "//@}", the page with them without those
// between "//@PLAIN{" and "//@}", and neither with the marker lines. The
// test reads the sources itself, and takes any name of letters, digits, -
// and _ where a placeholder stands.

#include "pagemap/page_map_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "harness/test_files.h"
#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

// The lines of `text`, each without its line break; a text that does not
// end with one has a last line "<no line break at the end>".
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.emplace_back("<no line break at the end>");
            break;
        }
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// The lines of the source file `name` without the regions that `dropped`
// opens and without the marker lines.
std::vector<std::string> sourceLines(const std::string& name, const std::string& dropped) {
    const std::string source = test::readFile(std::filesystem::path(TILESIFT_SOURCE_DIR) / "src/pagemap" / name);
    std::vector<std::string> kept;
    bool inDropped = false;
    for (const std::string& line : linesOf(source)) {
        if (line.starts_with("//@")) {
            inDropped = !dropped.empty() && line == dropped;
            continue;
        }
        if (!inDropped) {
            kept.push_back(line);
        }
    }
    return kept;
}

// A pattern that `line` of a source matches once its names are put in.
std::regex withAnyNames(const std::string& line) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    static const std::regex placeholder("@[A-Z_]+@");
    const std::string escaped = std::regex_replace(line, special, R"(\$&)");
    return std::regex(std::regex_replace(escaped, placeholder, "[A-Za-z0-9_-]+"));
}

struct EmbeddedCase {
    std::string name;
    std::string_view (*text)();
    std::string source;
    std::string dropped;  // the marker of the regions left out; empty: none
};

class EmbeddedPageMapText : public testing::TestWithParam<EmbeddedCase> {};

TEST_P(EmbeddedPageMapText, IsItsSourceWithTheNamesPutIn) {
    const std::vector<std::string> expected = sourceLines(GetParam().source, GetParam().dropped);
    const std::vector<std::string> carried = linesOf(GetParam().text());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(carried.size(), expected.size());
    for (std::size_t n = 0; n < std::min(carried.size(), expected.size()); ++n) {
        ASSERT_TRUE(std::regex_match(carried[n], withAnyNames(expected[n])))
            << "line " << n + 1 << " is\n  " << carried[n] << "\nfrom\n  " << expected[n];
    }
    // No marker or placeholder is left.
    const std::string text(GetParam().text());
    EXPECT_EQ(text.find("//@"), std::string::npos);
    std::smatch placeholder;
    EXPECT_FALSE(std::regex_search(text, placeholder, std::regex("@[A-Za-z0-9_]+@"))) << placeholder.str();
}

INSTANTIATE_TEST_SUITE_P(Table, EmbeddedPageMapText,
                         testing::Values(EmbeddedCase{"Style", pageMapStyle, "page_map.css", ""},
                                         EmbeddedCase{"PictureStyle", pictureStyle, "page_map_pictures.css", ""},
                                         EmbeddedCase{"Script", pageMapScript, "page_map.js", "//@PICTURES{"},
                                         EmbeddedCase{"PictureScript", pictureScript, "page_map.js", "//@PLAIN{"}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
