#include "paths/paths.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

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

// Where the companion and the report of a Map16 file are: a file's name
// needs 4 characters for a companion, and 3 for its last ones to give way
// to "txt". Characters, not bytes: the short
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
        // The file's own name counts, not the path: no derived path leaves the
        // file's folder.
        {"sub/ab", std::nullopt, "sub/ab.txt"},
        {"sub/abc", std::nullopt, "sub/txt"},
        {"sub/abcd", "sub/G.bin", "sub/atxt"},
        {"a/b/\xC3\xA9\xC3\xA9", std::nullopt, "a/b/\xC3\xA9\xC3\xA9.txt"},
        {"dir/", std::nullopt, "dir/.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(companionPath(c.map16), c.companion) << c.map16;
        // Where the report goes, then where when that is an input file.
        EXPECT_EQ(reportPaths(c.map16), (std::array<std::string, 2>{c.report, c.map16 + std::string(".txt")}))
            << c.map16;
        // The page map's, by the same rule.
        const std::string report = c.report;
        ASSERT_TRUE(report.ends_with("txt")) << report;
        EXPECT_EQ(pageMapPaths(c.map16), (std::array<std::string, 2>{report.substr(0, report.size() - 3) + "html",
                                                                     c.map16 + std::string(".html")}))
            << c.map16;
    }
}

struct FileNameCase {
    std::string name;
    std::string path;
    std::string separators;
    std::string fileName;
};

class FileNameOf : public testing::TestWithParam<FileNameCase> {};

TEST_P(FileNameOf, FollowsTheLastSeparator) {
    EXPECT_EQ(fileNameOf(GetParam().path, GetParam().separators), GetParam().fileName);
}

// With the separators of POSIX ("/") and of Windows ("\\", "/" and the
// colon of a drive).
INSTANTIATE_TEST_SUITE_P(
    Paths, FileNameOf,
    testing::Values(FileNameCase{"PosixFolders", "/home/ann/maps/page1.bin", "/", "page1.bin"},
                    FileNameCase{"PosixNoFolder", "page1.bin", "/", "page1.bin"},
                    FileNameCase{"PosixTrailingSeparator", "maps/", "/", ""},
                    FileNameCase{"PosixBackslashIsInTheName", "maps/a\\page1.bin", "/", "a\\page1.bin"},
                    FileNameCase{"PosixColonIsInTheName", "C:page1.bin", "/", "C:page1.bin"},
                    FileNameCase{"PosixEmpty", "", "/", ""},
                    FileNameCase{"WindowsBackslashes", "C:\\maps\\page1.bin", "\\/:", "page1.bin"},
                    FileNameCase{"WindowsSlashes", "C:/maps/page1.bin", "\\/:", "page1.bin"},
                    FileNameCase{"WindowsSlashLast", "maps\\sub/page1.bin", "\\/:", "page1.bin"},
                    FileNameCase{"WindowsBackslashLast", "maps/sub\\page1.bin", "\\/:", "page1.bin"},
                    FileNameCase{"WindowsDriveRelative", "C:page1.bin", "\\/:", "page1.bin"},
                    FileNameCase{"WindowsNetwork", "\\\\server\\share\\page1.bin", "\\/:", "page1.bin"},
                    FileNameCase{"WindowsNoFolder", "page1.bin", "\\/:", "page1.bin"},
                    FileNameCase{"WindowsTrailingSeparator", "C:\\maps\\", "\\/:", ""},
                    FileNameCase{"WindowsOutsideAscii", "C:\\J\xC3\xBCrgen\\\xE3\x83\xA6.bin",
                                 "\\/:", "\xE3\x83\xA6.bin"}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
