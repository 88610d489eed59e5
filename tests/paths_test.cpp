#include "paths/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "test_files.h"

namespace tilesift {
namespace {

using test::TempDir;
using test::writeFile;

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
        {"\x80\x80xyz", 3, "txt", "txt"},
        {"\x80wxyz", 4, "G.bin", "G.bin"},
        {"\x80wxyz", 3, "txt", "\x80wtxt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceTail(c.path, c.count, c.suffix), c.expected) << c.path;
    }
}

// Where the companion and the report of a Map16 file are, for paths that
// name no existing file: a path needs 4 characters for a companion, and 3
// for its last ones to give way to "txt". Characters, not bytes: the short
// paths outside ASCII are as long in bytes as longer ones in ASCII.
TEST(DerivedPaths, ReplaceTheLastCharactersOfPathsLongEnough) {
    struct Case {
        const char* map16;
        std::optional<std::string> companion;
        std::string report;
    };
    const Case cases[] = {
        {"C:\\maps\\grass.bin", "C:\\maps\\grassG.bin", "C:\\maps\\grass.txt"},
        {"tiles.dat", "tilesG.bin", "tiles.txt"},
        {"abcd", "G.bin", "atxt"},
        {"abc", std::nullopt, "txt"},
        {"ab", std::nullopt, "ab.txt"},
        {"C:\\J\xC3\xBCrgen\\\xE3\x83\xA6.bin", "C:\\J\xC3\xBCrgen\\\xE3\x83\xA6G.bin",
         "C:\\J\xC3\xBCrgen\\\xE3\x83\xA6.txt"},
        {"\xC3\xA9", std::nullopt, "\xC3\xA9.txt"},                                  // é: 1 character, 2 bytes
        {"\xC3\xA9\xC3\xA9", std::nullopt, "\xC3\xA9\xC3\xA9.txt"},                  // éé: 2 characters, 4 bytes
        {"\xE3\x83\xA6\xE3\x83\xBC", std::nullopt, "\xE3\x83\xA6\xE3\x83\xBC.txt"},  // ユー: 2 characters, 6 bytes
        {"\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6", std::nullopt, "txt"},               // ユーザ: 3 characters, 9 bytes
        {"\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6\xE3\x83\xBC", "G.bin", "\xE3\x83\xA6txt"},  // ユーザー: 4 characters
        {"a\xC3\xA9z", std::nullopt, "txt"},          // aéz: 3 characters, 4 bytes
        {"\xF0\x9F\x98\x80.b", std::nullopt, "txt"},  // U+1F600 ".b": 3 characters, 6 bytes
        {"\xC3\xA9.bi", "G.bin", "\xC3\xA9txt"},      // é.bi: 4 characters, 5 bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(companionPath(c.map16), c.companion) << c.map16;
        EXPECT_EQ(reportPath(c.map16), c.report) << c.map16;
    }
}

TEST(ReportPath, NeverNamesAnInputFile) {
    struct Case {
        const char* what;
        void (*prepare)(const std::filesystem::path& dir);
        const char* entered;
        const char* report;
    };
    const Case cases[] = {
        {"a Map16 file ending in txt", [](const auto& dir) { writeFile(dir / "tiles.txt", ""); }, "tiles.txt",
         "tiles.txt.txt"},
        {"a report name linked to the Map16 file",
         [](const auto& dir) {
             writeFile(dir / "page.bin", "");
             std::filesystem::create_symlink(dir / "page.bin", dir / "page.txt");
         },
         "page.bin", "page.bin.txt"},
        {"a report name that is the companion under another name",
         [](const auto& dir) {
             writeFile(dir / "page.bin", "");
             writeFile(dir / "pageG.bin", "");
             std::filesystem::create_hard_link(dir / "pageG.bin", dir / "page.txt");
         },
         "page.bin", "page.bin.txt"},
        {"a report name that only looks like the Map16 file",
         [](const auto& dir) {
             writeFile(dir / "page.bin", "");
             writeFile(dir / "page.txt", "old report");
         },
         "page.bin", "page.txt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        c.prepare(dir.path());
        const std::string entered = (dir / c.entered).string();
        EXPECT_EQ(reportPath(entered), (dir / c.report).string()) << c.what;
    }
}

TEST(ReportPath, IsNoneWhenBothNamesAreInputFiles) {
    TempDir dir;
    writeFile(dir / "tiles.txt", "");
    std::filesystem::create_symlink(dir / "tiles.txt", dir / "tiles.txt.txt");
    EXPECT_EQ(reportPath((dir / "tiles.txt").string()), std::nullopt);
}

}  // namespace
}  // namespace tilesift
