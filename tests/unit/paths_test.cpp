#include "paths/paths.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "support/named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

struct TailCase {
    std::string name;
    const char* path;
    std::size_t count;
    const char* suffix;
    const char* expected;
};

class ReplaceTail : public testing::TestWithParam<TailCase> {};

TEST_P(ReplaceTail, WritesTheSuffixOverTheLastCharacters) {
    const TailCase& c = GetParam();
    EXPECT_EQ(replaceTail(c.path, c.count, c.suffix), c.expected) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceTail,
    testing::Values(TailCase{"CompanionOfAWindowsPath", "C:\\maps\\grass.bin", 4, "G.bin", "C:\\maps\\grassG.bin"},
                    TailCase{"ReportOfAWindowsPath", "C:\\work\\page1.bin", 3, "txt", "C:\\work\\page1.txt"},
                    // the replaced characters are not checked
                    TailCase{"ReplacedCharactersNotChecked", "tiles.dat", 4, "G.bin", "tilesG.bin"},
                    TailCase{"AsLongAsTheTail", "abc", 3, "txt", "txt"},
                    TailCase{"AsLongAsTheCompanionsTail", "abcd", 4, "G.bin", "G.bin"},
                    // shorter than the tail: replaced whole
                    TailCase{"ShorterThanTheTail", "ab", 3, "txt", "txt"}, TailCase{"Empty", "", 3, "txt", "txt"},
                    // Characters, not bytes: a UTF-8 character is never cut in two.
                    TailCase{"OutsideAscii", "C:\\J\xC3\xBCrgen\\\xE3\x83\xA6.bin", 4, "G.bin",
                             "C:\\J\xC3\xBCrgen\\\xE3\x83\xA6G.bin"},
                    TailCase{"TwoByteCharacterLast", "tiles\xC3\xA9", 3, "txt", "tiltxt"},
                    TailCase{"ThreeCharactersOfThreeBytes", "\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6", 3, "txt", "txt"},
                    // Continuation bytes before the first character go with it.
                    TailCase{"ContinuationBytesFirst", "\x80\x80xyz", 3, "txt", "txt"},
                    TailCase{"ContinuationByteBeforeFourCharacters", "\x80wxyz", 4, "G.bin", "G.bin"},
                    TailCase{"ContinuationByteKept", "\x80wxyz", 3, "txt", "\x80wtxt"}),
    testing::PrintToStringParamName());

// Where the companion and the report of a Map16 file are: a file's name
// needs 4 characters for a companion, and 3 for its last ones to give way
// to "txt". Characters, not bytes: the short
// paths outside ASCII are as long in bytes as longer ones in ASCII.
struct DerivedPathsCase {
    std::string name;
    const char* map16;
    std::optional<std::string> companion;
    std::string report;
};

class DerivedPaths : public testing::TestWithParam<DerivedPathsCase> {};

TEST_P(DerivedPaths, ReplaceTheLastCharactersOfPathsLongEnough) {
    const DerivedPathsCase& c = GetParam();
    EXPECT_EQ(companionPath(c.map16), c.companion) << c.map16;
    // Where the report goes, then where when that is an input file.
    EXPECT_EQ(reportPaths(c.map16), (std::array<std::string, 2>{c.report, c.map16 + std::string(".txt")})) << c.map16;
    // The page map's, by the same rule.
    const std::string report = c.report;
    ASSERT_TRUE(report.ends_with("txt")) << report;
    EXPECT_EQ(pageMapPaths(c.map16), (std::array<std::string, 2>{report.substr(0, report.size() - 3) + "html",
                                                                 c.map16 + std::string(".html")}))
        << c.map16;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DerivedPaths,
    testing::Values(
        DerivedPathsCase{"WindowsPath", "C:\\maps\\grass.bin", "C:\\maps\\grassG.bin", "C:\\maps\\grass.txt"},
        DerivedPathsCase{"OtherExtension", "tiles.dat", "tilesG.bin", "tiles.txt"},
        DerivedPathsCase{"FourCharacters", "abcd", "G.bin", "atxt"},
        DerivedPathsCase{"ThreeCharacters", "abc", std::nullopt, "txt"},
        DerivedPathsCase{"TwoCharacters", "ab", std::nullopt, "ab.txt"},
        DerivedPathsCase{"OutsideAscii", "C:\\J\xC3\xBCrgen\\\xE3\x83\xA6.bin", "C:\\J\xC3\xBCrgen\\\xE3\x83\xA6G.bin",
                         "C:\\J\xC3\xBCrgen\\\xE3\x83\xA6.txt"},
        // é: 1 character, 2 bytes
        DerivedPathsCase{"OneCharacterOfTwoBytes", "\xC3\xA9", std::nullopt, "\xC3\xA9.txt"},
        // éé: 2 characters, 4 bytes
        DerivedPathsCase{"TwoCharactersOfTwoBytes", "\xC3\xA9\xC3\xA9", std::nullopt, "\xC3\xA9\xC3\xA9.txt"},
        // ユー: 2 characters, 6 bytes
        DerivedPathsCase{"TwoCharactersOfThreeBytes", "\xE3\x83\xA6\xE3\x83\xBC", std::nullopt,
                         "\xE3\x83\xA6\xE3\x83\xBC.txt"},
        // ユーザ: 3 characters, 9 bytes
        DerivedPathsCase{"ThreeCharactersOfThreeBytes", "\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6", std::nullopt, "txt"},
        // ユーザー: 4 characters
        DerivedPathsCase{"FourCharactersOfThreeBytes", "\xE3\x83\xA6\xE3\x83\xBC\xE3\x82\xB6\xE3\x83\xBC", "G.bin",
                         "\xE3\x83\xA6txt"},
        // aéz: 3 characters, 4 bytes
        DerivedPathsCase{"ThreeCharactersInFourBytes", "a\xC3\xA9z", std::nullopt, "txt"},
        // U+1F600 ".b": 3 characters, 6 bytes
        DerivedPathsCase{"ThreeCharactersWithFourBytesFirst", "\xF0\x9F\x98\x80.b", std::nullopt, "txt"},
        // é.bi: 4 characters, 5 bytes
        DerivedPathsCase{"FourCharactersInFiveBytes", "\xC3\xA9.bi", "G.bin", "\xC3\xA9txt"},
        // The file's own name counts, not the path: no derived path leaves the
        // file's folder.
        DerivedPathsCase{"FileNameOfTwoCharacters", "sub/ab", std::nullopt, "sub/ab.txt"},
        DerivedPathsCase{"FileNameOfThreeCharacters", "sub/abc", std::nullopt, "sub/txt"},
        DerivedPathsCase{"FileNameOfFourCharacters", "sub/abcd", "sub/G.bin", "sub/atxt"},
        DerivedPathsCase{"FileNameOfTwoCharactersOfTwoBytes", "a/b/\xC3\xA9\xC3\xA9", std::nullopt,
                         "a/b/\xC3\xA9\xC3\xA9.txt"},
        DerivedPathsCase{"NoFileName", "dir/", std::nullopt, "dir/.txt"}),
    testing::PrintToStringParamName());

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
