// Ways in at the prompt: the whole dialogue, words typed or piped at the
// prompt and refused or accepted, paths at the length limits, paths
// dropped into the window and quoted as terminals quote them, and a console
// that goes away while the tool runs. The rows are RunCase's (run_case.h).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "e2e/run_case.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// ---------------------------------------------------------------------------
// The whole dialogue.

INSTANTIATE_TEST_SUITE_P(
    Dialogue, ToolRun,
    testing::Values(RunCase{
        .name = "RefusedWordThenFileWithDuplicatesAndCompanion",
        .makeFiles = Files{.files = {{"page1.bin", map16Bytes({0x10, 0x20, 0x30, 0x20, 0x30, 0x20})},
                                     {"page1G.bin", actsLikeBytes({0x125, 0x6, 0x7, 0x6, 0x7, 0x6})}}},
        .typed = "missing.bin\n./page1.bin\n",
        .console = BANNER + PROMPT + CANNOT_READ + PROMPT + G_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
        // The header holds the path exactly as typed.
        .written = {{"page1.txt", reportHead("./page1.bin", 6, 2) + "\n        1    | 3, 5\n" + SEPARATOR +
                                      "\n        2    | 4\n" + SEPARATOR}}}),
    testing::PrintToStringParamName());

// Words typed at the prompt, refused or accepted until a Map16 file or the
// end of the input; the accepted file is an empty Map16 file, so no run
// writes anything.
INSTANTIATE_TEST_SUITE_P(
    Prompt, ToolRun,
    testing::Values(
        RunCase{.name = "EmptyFileAccepted",
                .makeFiles = EMPTY_FILE,
                .typed = "empty.bin\n",
                .console = BANNER + PROMPT + EMPTY_ACCEPTED},
        RunCase{.name = "LastWordWithoutLineBreak",
                .makeFiles = EMPTY_FILE,
                .typed = "empty.bin",
                .console = BANNER + PROMPT + EMPTY_ACCEPTED},
        RunCase{.name = "WrongSizeThenGood",
                .makeFiles = Files{.files = {{"twelve.bin", std::string(12, 'a')}, {"empty.bin", ""}}},
                .typed = "twelve.bin\nempty.bin\n",
                .console = BANNER + PROMPT + WRONG_FORMAT + PROMPT + EMPTY_ACCEPTED},
        RunCase{.name = "SeveralWordsOnOneLine",
                .makeFiles = EMPTY_FILE,
                .typed = "a.bin b.bin empty.bin\n",
                .console = BANNER + PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + PROMPT + EMPTY_ACCEPTED},
        RunCase{.name = "EveryWhitespaceSeparates",
                .makeFiles = EMPTY_FILE,
                .typed = "a.bin\tb.bin\vc.bin\fd.bin\r\nempty.bin\r\n",
                .console = BANNER + PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + PROMPT +
                           CANNOT_READ + PROMPT + EMPTY_ACCEPTED},
        RunCase{.name = "QuotedWithoutSpaces",
                .makeFiles = EMPTY_FILE,
                .typed = "\"empty.bin\"\n",
                .console = BANNER + PROMPT + EMPTY_ACCEPTED},
        RunCase{.name = "UnclosedQuoteIsKept",
                .makeFiles = EMPTY_FILE,
                .typed = "\"empty.bin\nempty.bin\n",
                .console = BANNER + PROMPT + CANNOT_READ + PROMPT + EMPTY_ACCEPTED},
        RunCase{.name = "FoldersAreNotRead",
                .makeFiles = Files{.folders = {"somedir", "somedir.bin"}, .files = {{"empty.bin", ""}}},
                .typed = "somedir somedir.bin empty.bin\n",
                .console = BANNER + PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + PROMPT + EMPTY_ACCEPTED},
        RunCase{.name = "EndOfInputAfterARefusal",
                .makeFiles = EMPTY_FILE,
                .typed = "missing.bin\n",
                .console = BANNER + PROMPT + CANNOT_READ + PROMPT + closing()},
        RunCase{.name = "EndOfInputAfterWrongFormat",
                .makeFiles = Files{.files = {{"twelve.bin", std::string(12, 'a')}}},
                .typed = "twelve.bin",
                .console = BANNER + PROMPT + WRONG_FORMAT + PROMPT + closing()},
        // Saved as "UTF-8 with BOM": the mark at the start of the input is skipped,
        // anywhere else it is part of the word.
        RunCase{.name = "ByteOrderMarkBeforeThePath",
                .makeFiles = EMPTY_FILE,
                .typed = "\xEF\xBB\xBF"
                         "empty.bin\r\n",
                .console = BANNER + PROMPT + EMPTY_ACCEPTED},
        RunCase{.name = "ByteOrderMarkOnlyAtTheStart",
                .makeFiles = EMPTY_FILE,
                .typed = "\xEF\xBB\xBF"
                         "missing.bin\n\xEF\xBB\xBF"
                         "empty.bin\nempty.bin\n",
                .console = BANNER + PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + PROMPT + EMPTY_ACCEPTED},
        RunCase{.name = "ByteOrderMarkAlone",
                .makeFiles = EMPTY_FILE,
                .typed = "\xEF\xBB\xBF",
                .console = BANNER + PROMPT + closing()},
        RunCase{.name = "NoInputAtAll", .makeFiles = EMPTY_FILE, .typed = "", .console = BANNER + PROMPT + closing()},
        RunCase{.name = "OnlyWhitespace",
                .makeFiles = EMPTY_FILE,
                .typed = " \n\t\r\n\n",
                .console = BANNER + PROMPT + closing()}),
    testing::PrintToStringParamName());

// A path of exactly 500 characters, through four nested folders, naming an
// empty Map16 file.
std::string longestPath() {
    std::string path;
    for (char c : {'a', 'b', 'c', 'd'}) {
        path += std::string(99, c) + '/';
    }
    return path + std::string(96, 'e') + ".bin";
}

void writeLongestPath(const fs::path& folder) {
    ASSERT_EQ(longestPath().size(), 500u);
    fs::create_directories((folder / longestPath()).parent_path());
    writeFile(folder / longestPath(), "");
}

INSTANTIATE_TEST_SUITE_P(LongPath, ToolRun,
                         testing::Values(RunCase{.name = "FiveHundredCharactersAreAccepted",
                                                 .makeFiles = writeLongestPath,
                                                 .typed = longestPath() + "\n",
                                                 .console = BANNER + PROMPT + EMPTY_ACCEPTED}),
                         testing::PrintToStringParamName());

// A longer word is refused once and discarded whole: neither its first 500
// characters (which name a Map16 file here) nor its remainder are taken as
// a path.
RunCase tooLongWord(std::string name, const std::string& tail) {
    return RunCase{.name = std::move(name),
                   .makeFiles =
                       [](const fs::path& folder) {
                           writeLongestPath(folder);
                           writeFile(folder / "empty.bin", "");
                           writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
                       },
                   .typed = longestPath() + tail + "\ntiles.bin\n",
                   .console = BANNER + PROMPT + CANNOT_READ + PROMPT + REPORTED + closing(),
                   .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}};
}

INSTANTIATE_TEST_SUITE_P(TooLongWord, ToolRun,
                         testing::Values(tooLongWord("OneCharacterOver", "x"),
                                         tooLongWord("RemainderNamesAMap16File", "empty.bin"),
                                         tooLongWord("MoreThanTwiceTheLimit", std::string(600, 'x'))),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Paths dropped into the window, which terminals quote: a quote that begins
// a word and closes on its line makes one path of what is between.

INSTANTIATE_TEST_SUITE_P(
    QuotedAtThePrompt, ToolRun,
    testing::Values(
        // As the console and Windows Terminal drop a path with spaces.
        RunCase{.name = "DoubleQuotedWithSpaces",
                .platform = onlyWindows("quoted as on another platform"),
                .makeFiles = Files{.files = {{"My Hacks/level.bin", TWO_EQUAL_TILES}}},
                .typed = "\"%FOLDER%\\My Hacks\\level.bin\"\r\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"My Hacks/level.txt", twoEqualTilesReport("%FOLDER%\\My Hacks\\level.bin")}}},
        // As GNOME Terminal drops every path: in single quotes, then a space.
        RunCase{.name = "SingleQuotedWithSpaces",
                .platform = onlyPosix("quoted as on another platform"),
                .makeFiles = Files{.files = {{"My Hacks/level.bin", TWO_EQUAL_TILES}}},
                .typed = "'%FOLDER%/My Hacks/level.bin' \n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"My Hacks/level.txt", twoEqualTilesReport("%FOLDER%/My Hacks/level.bin")}}},
        RunCase{.name = "SingleQuotedApostrophe",
                .platform = onlyPosix("quoted as on another platform"),
                .makeFiles = Files{.files = {{"it's.bin", TWO_EQUAL_TILES}}},
                .typed = "'%FOLDER%/it'\\''s.bin' \n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"it's.txt", twoEqualTilesReport("%FOLDER%/it's.bin")}}},
        RunCase{.name = "QuotedWithoutSpaces",
                .makeFiles = TILES,
                .typed = "\"tiles.bin\"\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        // Without its closing quote a word is read as before, quote and all.
        RunCase{.name = "UnclosedQuoteNamesAFile",
                .platform = onlyPosix("quoted as on another platform"),
                .makeFiles = Files{.files = {{"\"q.bin", TWO_EQUAL_TILES}}},
                .typed = "\"q.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"\"q.txt", twoEqualTilesReport("\"q.bin")}}},
        // The longest path in bytes that the limits let through, and one
        // byte more; the file is there either way.
        RunCase{.name = "TwoThousandBytes",
                .platform = onlyPosix("a name that is not UTF-8"),
                .makeFiles = Files{.files = {{TWO_THOUSAND_BYTES, TWO_EQUAL_TILES}}},
                .typed = "\"" + TWO_THOUSAND_BYTES + "\"\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{TWO_THOUSAND_BYTES.substr(0, 1997) + "txt", twoEqualTilesReport(TWO_THOUSAND_BYTES)}}},
        RunCase{.name = "TwoThousandAndOneBytes",
                .platform = onlyPosix("a name that is not UTF-8"),
                .makeFiles = Files{.files = {{TWO_THOUSAND_AND_ONE_BYTES, TWO_EQUAL_TILES}}},
                .typed = "\"" + TWO_THOUSAND_AND_ONE_BYTES + "\"\n",
                .console = BANNER + PROMPT + CANNOT_READ + PROMPT + closing()},
        RunCase{.name = "TwoOnOneLineFirstGoodIsUsed",
                .makeFiles = Files{.files = {{"My Hacks/a.bin", TWO_EQUAL_TILES}, {"My Hacks/b.bin", TWO_EQUAL_TILES}}},
                .typed = "\"My Hacks/missing.bin\" \"My Hacks/a.bin\" \"My Hacks/b.bin\"\n",
                .console = BANNER + PROMPT + CANNOT_READ + PROMPT + REPORTED + closing(),
                .written = {{"My Hacks/a.txt", twoEqualTilesReport("My Hacks/a.bin")}}}),
    testing::PrintToStringParamName());

// An absolute path beyond Windows' old limit of 260 characters, within the
// tool's own of 500: its last name is as long as the folder's path leaves
// room for.
TEST(LongPath, AbsolutePathBeyondTheOldWindowsLimitIsAccepted) {
    TempDir folder;
    const std::string separator = toolUnderTest().windows ? "\\" : "/";
    const std::size_t folderLength = nativeFolder(folder.path()).size();
    ASSERT_LT(folderLength, 150u);
    // Folders of 99 characters below the test's folder, then a name that makes 480 in all.
    std::string relative;
    for (char c : {'a', 'b', 'c'}) {
        relative += std::string(99, c) + "/";
    }
    relative += std::string(480 - folderLength - 1 - relative.size() - 4, 'e') + ".bin";
    fs::create_directories((folder / relative).parent_path());
    writeFile(folder / relative, "");
    std::string native = relative;
    std::replace(native.begin(), native.end(), '/', separator[0]);
    const std::string typed = nativeFolder(folder.path()) + separator + native;
    ASSERT_EQ(typed.size(), 480u);

    const ProgramRun run = runTool(folder.path(), typed + "\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + EMPTY_ACCEPTED));
    EXPECT_EQ(run.status, "exit status 0");
}

// ---------------------------------------------------------------------------
// A console that goes away: the output is piped into a program that has
// read its first line and ended before the path is typed. The writes to
// it fail; the tool goes on, writes the report, and ends as usual.
TEST(ClosedConsole, StillWritesTheReport) {
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    PipeStreams pipes;
    StartedProgram tool(toolUnderTest().command, folder.path(), pipes, {.seconds = 60});
    // Like `head -1`: the first line, then gone.
    std::string firstLine;
    char c;
    while (read(pipes.output(), &c, 1) == 1 && c != '\n') {
        firstLine += c;
    }
    pipes.closeOutput();
    const std::string typed = "tiles.bin\n";
    EXPECT_EQ(write(pipes.input(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    pipes.closeInput();

    EXPECT_EQ(tool.wait(), "exit status 0");
    EXPECT_EQ(firstLine + "\n", asWritten("tilesift, by Orlam\n"));
    EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin")));
}

}  // namespace
}  // namespace tilesift::test
