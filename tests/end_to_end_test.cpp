// The built program, run in a temporary folder with its standard input
// read from a file, as a user piping keystrokes into it would. Every case
// compares the whole console output and checks which files the run left.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "named_cases.h"
#include "program_run.h"
#include "support/expected_texts.h"
#include "test_files.h"
#include "tool_under_test.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;  // each case below prints as its name

// ---------------------------------------------------------------------------
// Running the program.

using ToolRun = ProgramRun;

ToolRun runTool(const fs::path& folder, const std::string& typed, const RunLimits& limits = {}) {
    return runProgram(toolUnderTest().command, folder, typed, limits);
}

// A run with `arguments` after the program's name.
ToolRun runToolWith(const std::vector<std::string>& arguments, const fs::path& folder, const std::string& typed) {
    std::vector<std::string> command = toolUnderTest().command;
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command, folder, typed);
}

// The folder as the tool under test names it: on drive Z: under Wine.
std::string nativeFolder(const fs::path& folder) {
    return toolUnderTest().windows ? windowsPath(folder) : folder.string();
}

// ---------------------------------------------------------------------------
// Files in the folder, to see what a run changed.

// Every entry below `folder` by relative name: a folder, a symbolic link
// and its target, or a file and its bytes.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            contents[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            contents[name] = "folder";
        } else if (entry.is_regular_file()) {
            contents[name] = "file: " + readFile(entry.path());
        } else {
            contents[name] = "special file";  // a FIFO: reading it would wait for a writer
        }
    }
    return contents;
}

// A folder with the given files (name and bytes) and subfolders.
struct Files {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> folders;

    void makeIn(const fs::path& root) const {
        for (const std::string& folder : folders) {
            fs::create_directories(root / folder);
        }
        for (const auto& [name, bytes] : files) {
            writeFile(root / name, bytes);
        }
    }
};

const std::string TWO_EQUAL_TILES = map16Bytes({7, 7});

// 40 pairs of equal tiles: 40 rows, a report of about 3 KiB, more than a
// full file system or a 1 KiB file size limit lets through.
std::string fortyPairs() {
    std::vector<std::uint16_t> words;
    for (std::uint16_t pair = 0; pair < 40; ++pair) {
        words.insert(words.end(), {pair, pair});
    }
    return map16Bytes(words);
}

// A path of 501 characters, one more than the tool takes, and its folders.
const std::string OVER_THE_LIMIT_FOLDERS = std::string(200, 'x') + "/" + std::string(200, 'y');
const std::string OVER_THE_LIMIT = OVER_THE_LIMIT_FOLDERS + "/" + std::string(95, 'z') + ".bin";

// ---------------------------------------------------------------------------
// The whole dialogue.

TEST(Dialogue, RefusedWordThenFileWithDuplicatesAndCompanion) {
    TempDir folder;
    writeFile(folder / "page1.bin", map16Bytes({0x10, 0x20, 0x30, 0x20, 0x30, 0x20}));
    writeFile(folder / "page1G.bin", actsLikeBytes({0x125, 0x6, 0x7, 0x6, 0x7, 0x6}));
    const auto before = folderContents(folder.path());

    const ToolRun run = runTool(folder.path(), "missing.bin\n./page1.bin\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + CANNOT_READ + PROMPT + G_FOUND + READ_AND_SEARCH +
                                     REPORT_CREATED + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    auto expected = before;
    // The header holds the path exactly as typed.
    expected["page1.txt"] = "file: " + asWritten(reportHead("./page1.bin", 6, 2) + "\n        1    | 3, 5\n" +
                                                 SEPARATOR + "\n        2    | 4\n" + SEPARATOR);
    EXPECT_EQ(folderContents(folder.path()), expected);
}

// Words typed at the prompt, refused or accepted; the accepted file is an
// empty Map16 file, so no run writes anything.
struct PromptCase {
    std::string name;
    Files files;
    std::string typed;
    std::string console;
};

class Prompt : public testing::TestWithParam<PromptCase> {};

TEST_P(Prompt, RefusesUntilAMap16FileOrTheEndOfInput) {
    const PromptCase& param = GetParam();
    TempDir folder;
    param.files.makeIn(folder.path());
    const auto before = folderContents(folder.path());

    const ToolRun run = runTool(folder.path(), param.typed);

    EXPECT_EQ(run.console, asWritten(BANNER + param.console));
    EXPECT_EQ(run.status, "exit status 0");
    EXPECT_EQ(folderContents(folder.path()), before);
}

const std::string EMPTY_ACCEPTED = G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES + closing();
const Files EMPTY_FILE{{{"empty.bin", ""}}, {}};

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Prompt,
    testing::Values(PromptCase{"EmptyFileAccepted", EMPTY_FILE, "empty.bin\n", PROMPT + EMPTY_ACCEPTED},
                    PromptCase{"LastWordWithoutLineBreak", EMPTY_FILE, "empty.bin", PROMPT + EMPTY_ACCEPTED},
                    PromptCase{"WrongSizeThenGood",
                               {{{"twelve.bin", std::string(12, 'a')}, {"empty.bin", ""}}, {}},
                               "twelve.bin\nempty.bin\n",
                               PROMPT + WRONG_FORMAT + PROMPT + EMPTY_ACCEPTED},
                    PromptCase{"SeveralWordsOnOneLine", EMPTY_FILE, "a.bin b.bin empty.bin\n",
                               PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + PROMPT + EMPTY_ACCEPTED},
                    PromptCase{"EveryWhitespaceSeparates", EMPTY_FILE, "a.bin\tb.bin\vc.bin\fd.bin\r\nempty.bin\r\n",
                               PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + PROMPT +
                                   CANNOT_READ + PROMPT + EMPTY_ACCEPTED},
                    PromptCase{"QuotedWithoutSpaces", EMPTY_FILE, "\"empty.bin\"\n", PROMPT + EMPTY_ACCEPTED},
                    PromptCase{"UnclosedQuoteIsKept", EMPTY_FILE, "\"empty.bin\nempty.bin\n",
                               PROMPT + CANNOT_READ + PROMPT + EMPTY_ACCEPTED},
                    PromptCase{"FoldersAreNotRead",
                               {{{"empty.bin", ""}}, {"somedir", "somedir.bin"}},
                               "somedir somedir.bin empty.bin\n",
                               PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + PROMPT + EMPTY_ACCEPTED},
                    PromptCase{"EndOfInputAfterARefusal", EMPTY_FILE, "missing.bin\n",
                               PROMPT + CANNOT_READ + PROMPT + closing()},
                    PromptCase{"EndOfInputAfterWrongFormat",
                               {{{"twelve.bin", std::string(12, 'a')}}, {}},
                               "twelve.bin",
                               PROMPT + WRONG_FORMAT + PROMPT + closing()},
                    // Saved as "UTF-8 with BOM": the mark at the start of the input is skipped,
                    // anywhere else it is part of the word.
                    PromptCase{"ByteOrderMarkBeforeThePath", EMPTY_FILE,
                               "\xEF\xBB\xBF"
                               "empty.bin\r\n",
                               PROMPT + EMPTY_ACCEPTED},
                    PromptCase{"ByteOrderMarkOnlyAtTheStart", EMPTY_FILE,
                               "\xEF\xBB\xBF"
                               "missing.bin\n\xEF\xBB\xBF"
                               "empty.bin\nempty.bin\n",
                               PROMPT + CANNOT_READ + PROMPT + CANNOT_READ + PROMPT + EMPTY_ACCEPTED},
                    PromptCase{"ByteOrderMarkAlone", EMPTY_FILE, "\xEF\xBB\xBF", PROMPT + closing()},
                    PromptCase{"NoInputAtAll", EMPTY_FILE, "", PROMPT + closing()},
                    PromptCase{"OnlyWhitespace", EMPTY_FILE, " \n\t\r\n\n", PROMPT + closing()}),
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
    fs::create_directories((folder / longestPath()).parent_path());
    writeFile(folder / longestPath(), "");
}

TEST(LongPath, FiveHundredCharactersAreAccepted) {
    ASSERT_EQ(longestPath().size(), 500u);
    TempDir folder;
    writeLongestPath(folder.path());

    const ToolRun run = runTool(folder.path(), longestPath() + "\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + EMPTY_ACCEPTED));
    EXPECT_EQ(run.status, "exit status 0");
}

// An absolute path beyond Windows' old limit of 260 characters, within the
// tool's own of 500.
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

    const ToolRun run = runTool(folder.path(), typed + "\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + EMPTY_ACCEPTED));
    EXPECT_EQ(run.status, "exit status 0");
}

// A longer word is refused whole: neither its first 500 characters (which
// name a Map16 file here) nor its remainder are taken as a path.
struct TailCase {
    std::string name;
    std::string tail;  // what follows the 500 characters
};

class TooLongWord : public testing::TestWithParam<TailCase> {};

TEST_P(TooLongWord, IsRefusedOnceAndDiscardedWhole) {
    TempDir folder;
    writeLongestPath(folder.path());
    writeFile(folder / "empty.bin", "");
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);

    const ToolRun run = runTool(folder.path(), longestPath() + GetParam().tail + "\ntiles.bin\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + CANNOT_READ + PROMPT + G_NOT_FOUND + READ_AND_SEARCH +
                                     REPORT_CREATED + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin")));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, TooLongWord,
                         testing::Values(TailCase{"OneCharacterOver", "x"},
                                         TailCase{"RemainderNamesAMap16File", "empty.bin"},
                                         TailCase{"MoreThanTwiceTheLimit", std::string(600, 'x')}),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// The 'Acts like' companion: two tiles with equal bytes are duplicates
// unless a valid companion gives them different values.

struct CompanionCase {
    std::string name;
    std::string map16;
    std::function<void(const fs::path& companion)> makeCompanion;
    std::string console;  // from the companion line to the end of the stages
};

class Companion : public testing::TestWithParam<CompanionCase> {};

TEST_P(Companion, DecidesWhetherActsLikeValuesAreCompared) {
    const CompanionCase& param = GetParam();
    TempDir folder;
    writeFile(folder / "tiles.bin", param.map16);
    param.makeCompanion(folder / "tilesG.bin");
    auto expected = folderContents(folder.path());

    const ToolRun run = runTool(folder.path(), "tiles.bin\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + param.console + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    if (param.console.ends_with(REPORT_CREATED)) {
        expected["tiles.txt"] = "file: " + asWritten(twoEqualTilesReport("tiles.bin"));
    }
    EXPECT_EQ(folderContents(folder.path()), expected);
}

std::function<void(const fs::path&)> companionBytes(const std::string& bytes) {
    return [bytes](const fs::path& companion) { writeFile(companion, bytes); };
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Companion,
    testing::Values(
        CompanionCase{"Missing", TWO_EQUAL_TILES, [](const fs::path&) {},
                      G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED},
        CompanionCase{"EqualActsLike", TWO_EQUAL_TILES, companionBytes(actsLikeBytes({0x125, 0x125})),
                      G_FOUND + READ_AND_SEARCH + REPORT_CREATED},
        // Only the high bytes differ.
        CompanionCase{"DifferentActsLike", TWO_EQUAL_TILES, companionBytes(actsLikeBytes({0x125, 0x225})),
                      G_FOUND + READ_AND_SEARCH + NO_DUPLICATES},
        // Wrong sizes: the differing values in them are not read.
        CompanionCase{"TooLong", TWO_EQUAL_TILES, companionBytes(actsLikeBytes({0x125, 0x225, 0})),
                      G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED},
        CompanionCase{"TooShort", TWO_EQUAL_TILES, companionBytes("\x25\x01\x25"),
                      G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED},
        CompanionCase{"IsAFolder", TWO_EQUAL_TILES, [](const fs::path& companion) { fs::create_directory(companion); },
                      G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED},
        CompanionCase{"EmptyBesideEmptyFile", "", companionBytes(""), G_FOUND + READ_AND_SEARCH + NO_DUPLICATES}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Where the report goes. An input file is never replaced, whatever name
// leads to it; an existing report is.

struct ReportCase {
    std::string name;
    std::function<void(const fs::path& folder)> makeFiles;
    std::string typed;
    std::string console;     // from the companion line to the end of the stages
    std::string reportPath;  // empty when no report may be written
};

class ReportDestination : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportDestination, NeverReplacesAnInputFile) {
    const ReportCase& param = GetParam();
    TempDir folder;
    param.makeFiles(folder.path());
    auto expected = folderContents(folder.path());

    const ToolRun run = runTool(folder.path(), param.typed + "\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + param.console + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    if (!param.reportPath.empty()) {
        expected[param.reportPath] = "file: " + asWritten(twoEqualTilesReport(param.typed));
    }
    EXPECT_EQ(folderContents(folder.path()), expected);
}

void tilesBin(const fs::path& folder) {
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
}

const std::string REPORTED = G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED;

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, ReportDestination,
    testing::Values(ReportCase{"BesideTheInput", tilesBin, "tiles.bin", REPORTED, "tiles.txt"},
                    ReportCase{"ExistingReportIsReplaced",
                               [](const fs::path& folder) {
                                   tilesBin(folder);
                                   writeFile(folder / "tiles.txt", std::string(5000, 'o'));
                               },
                               "tiles.bin", REPORTED, "tiles.txt"},
                    ReportCase{"InputNamedTxt",
                               [](const fs::path& folder) { writeFile(folder / "tiles.txt", TWO_EQUAL_TILES); },
                               "tiles.txt", REPORTED, "tiles.txt.txt"},
                    ReportCase{"ReportNameLinksToTheInput",
                               [](const fs::path& folder) {
                                   tilesBin(folder);
                                   fs::create_symlink("tiles.bin", folder / "tiles.txt");
                               },
                               "tiles.bin", REPORTED, "tiles.bin.txt"},
                    ReportCase{"ReportNameIsAHardLinkToTheInput",
                               [](const fs::path& folder) {
                                   tilesBin(folder);
                                   fs::create_hard_link(folder / "tiles.bin", folder / "tiles.txt");
                               },
                               "tiles.bin", REPORTED, "tiles.bin.txt"},
                    ReportCase{"ReportNameLinksToTheCompanion",
                               [](const fs::path& folder) {
                                   tilesBin(folder);
                                   writeFile(folder / "tilesG.bin", actsLikeBytes({1, 1}));
                                   fs::create_symlink("tilesG.bin", folder / "tiles.txt");
                               },
                               "tiles.bin", G_FOUND + READ_AND_SEARCH + REPORT_CREATED, "tiles.bin.txt"},
                    ReportCase{"BothReportNamesLinkToTheInput",
                               [](const fs::path& folder) {
                                   tilesBin(folder);
                                   fs::create_symlink("tiles.bin", folder / "tiles.txt");
                                   fs::create_symlink("tiles.bin", folder / "tiles.bin.txt");
                               },
                               "tiles.bin", G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED, ""},
                    // The report replaces the link's target; the link stays.
                    ReportCase{"ReportNameLinksToAnOlderReport",
                               [](const fs::path& folder) {
                                   tilesBin(folder);
                                   fs::create_directory(folder / "old");
                                   writeFile(folder / "old/report.txt", std::string(5000, 'o'));
                                   fs::create_symlink("old/report.txt", folder / "tiles.txt");
                               },
                               "tiles.bin", REPORTED, "old/report.txt"},
                    ReportCase{"ReportNameIsAFolder",
                               [](const fs::path& folder) {
                                   tilesBin(folder);
                                   fs::create_directory(folder / "tiles.txt");
                               },
                               "tiles.bin", G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED, ""}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Names as users type and drop them: outside ASCII, and on Windows with a
// drive letter, backslashes, in either case, or in the console's code page.

struct NameCase {
    std::string name;
    std::string file;    // the Map16 file, below the test's folder
    std::string typed;   // "%FOLDER%" stands for the folder's Windows path
    std::string shown;   // the path in the report's header, when not as typed
    std::string report;  // where the report goes, below the folder
    bool windowsOnly = false;
};

class Names : public testing::TestWithParam<NameCase> {};

std::string withFolder(std::string text, const fs::path& folder) {
    const std::string placeholder = "%FOLDER%";
    if (const std::size_t at = text.find(placeholder); at != std::string::npos) {
        text.replace(at, placeholder.size(), windowsPath(folder));
    }
    return text;
}

TEST_P(Names, OpenTheFileAndNameTheReportBesideIt) {
    const NameCase& param = GetParam();
    if (param.windowsOnly && !toolUnderTest().windows) {
        GTEST_SKIP() << "a Windows name";
    }
    TempDir folder;
    fs::create_directories((folder / param.file).parent_path());
    writeFile(folder / param.file, TWO_EQUAL_TILES);
    auto expected = folderContents(folder.path());
    const std::string typed = withFolder(param.typed, folder.path());

    const ToolRun run = runTool(folder.path(), typed + "\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    const std::string shown = param.shown.empty() ? typed : withFolder(param.shown, folder.path());
    expected[param.report] = "file: " + asWritten(twoEqualTilesReport(shown));
    EXPECT_EQ(folderContents(folder.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Names,
    testing::Values(NameCase{"Accented", "J\u00fcrgen.bin", "J\u00fcrgen.bin", "", "J\u00fcrgen.txt"},
                    NameCase{"JapaneseFolderAndFile", "\u30e6\u30fc\u30b6\u30fc/\u30bf\u30a4\u30eb.bin",
                             "\u30e6\u30fc\u30b6\u30fc/\u30bf\u30a4\u30eb.bin", "",
                             "\u30e6\u30fc\u30b6\u30fc/\u30bf\u30a4\u30eb.txt"},
                    NameCase{"DriveLetterAndBackslashes", "maps/page1.bin", "%FOLDER%\\maps\\page1.bin", "",
                             "maps/page1.txt", true},
                    // Piped text that is not UTF-8 is in the console's code page: 0x81 is
                    // ü in the DOS code page 437.
                    NameCase{"InTheConsoleCodePage", "J\u00fcrgen.bin", "J\x81rgen.bin", "J\u00fcrgen.bin",
                             "J\u00fcrgen.txt", true},
                    NameCase{"OtherCase", "page1.bin", "PAGE1.BIN", "", "PAGE1.txt", true},
                    // PAGE1.txt would be the input itself.
                    NameCase{"InputNamedTxtInOtherCase", "page1.txt", "PAGE1.TXT", "", "PAGE1.TXT.txt", true}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Paths dropped into the window, which terminals quote: a quote that begins
// a word and closes on its line makes one path of what is between.

enum class Platform { any, windows, posix };

bool runsOn(Platform platform) {
    return platform == Platform::any || (platform == Platform::windows) == toolUnderTest().windows;
}

std::string withNativeFolder(std::string text, const fs::path& folder) {
    const std::string placeholder = "%FOLDER%";
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), nativeFolder(folder));
    }
    return text;
}

struct QuotedCase {
    std::string name;
    std::vector<std::string> files;  // Map16 files of two equal tiles, below the folder
    std::string typed;               // "%FOLDER%" stands for the folder as the tool names it
    std::string console;             // after the banner, up to the closing
    std::string shown;               // the path in the report's header
    std::string report;              // where the report goes, below the folder
    Platform platform = Platform::any;
};

class QuotedAtThePrompt : public testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedAtThePrompt, IsOnePath) {
    const QuotedCase& param = GetParam();
    if (!runsOn(param.platform)) {
        GTEST_SKIP() << "quoted as on another platform";
    }
    TempDir folder;
    for (const std::string& file : param.files) {
        fs::create_directories((folder / file).parent_path());
        writeFile(folder / file, TWO_EQUAL_TILES);
    }
    auto expected = folderContents(folder.path());

    const ToolRun run = runTool(folder.path(), withNativeFolder(param.typed, folder.path()));

    EXPECT_EQ(run.console, asWritten(BANNER + param.console + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    expected[param.report] = "file: " + asWritten(twoEqualTilesReport(withNativeFolder(param.shown, folder.path())));
    EXPECT_EQ(folderContents(folder.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, QuotedAtThePrompt,
    testing::Values(
        // As the console and Windows Terminal drop a path with spaces.
        QuotedCase{"DoubleQuotedWithSpaces",
                   {"My Hacks/level.bin"},
                   "\"%FOLDER%\\My Hacks\\level.bin\"\r\n",
                   PROMPT + REPORTED,
                   "%FOLDER%\\My Hacks\\level.bin",
                   "My Hacks/level.txt",
                   Platform::windows},
        // As GNOME Terminal drops every path: in single quotes, then a space.
        QuotedCase{"SingleQuotedWithSpaces",
                   {"My Hacks/level.bin"},
                   "'%FOLDER%/My Hacks/level.bin' \n",
                   PROMPT + REPORTED,
                   "%FOLDER%/My Hacks/level.bin",
                   "My Hacks/level.txt",
                   Platform::posix},
        QuotedCase{"SingleQuotedApostrophe",
                   {"it's.bin"},
                   "'%FOLDER%/it'\\''s.bin' \n",
                   PROMPT + REPORTED,
                   "%FOLDER%/it's.bin",
                   "it's.txt",
                   Platform::posix},
        QuotedCase{
            "QuotedWithoutSpaces", {"tiles.bin"}, "\"tiles.bin\"\n", PROMPT + REPORTED, "tiles.bin", "tiles.txt"},
        // Without its closing quote a word is read as before, quote and all.
        QuotedCase{"UnclosedQuoteNamesAFile",
                   {"\"q.bin"},
                   "\"q.bin\n",
                   PROMPT + REPORTED,
                   "\"q.bin",
                   "\"q.txt",
                   Platform::posix},
        QuotedCase{"TwoOnOneLineFirstGoodIsUsed",
                   {"My Hacks/a.bin", "My Hacks/b.bin"},
                   "\"My Hacks/missing.bin\" \"My Hacks/a.bin\" \"My Hacks/b.bin\"\n",
                   PROMPT + CANNOT_READ + PROMPT + REPORTED,
                   "My Hacks/a.bin",
                   "My Hacks/a.txt"}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Paths on the command line, as a file dropped onto the program, "Send to"
// and scripts hand them over: each shown as if typed at the prompt.

std::string typedPath(const std::string& path) {
    return PROMPT + path + "\n";
}

// The closing without the pause.
const std::string CLOSING_WITHOUT_PAUSE = "\n ";

struct ArgumentsCase {
    std::string name;
    Files files;
    std::vector<std::string> arguments;
    std::string console;  // the whole of it
    std::string status;
    std::vector<std::pair<std::string, std::string>> reports{};  // where each goes, and the path in its header
};

class PathArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(PathArguments, AreAnalysedInTurnAndSetTheExitStatus) {
    const ArgumentsCase& param = GetParam();
    TempDir folder;
    param.files.makeIn(folder.path());
    auto expected = folderContents(folder.path());

    // Nothing typed is read as a path.
    const ToolRun run = runToolWith(param.arguments, folder.path(), "tiles.bin\n");

    EXPECT_EQ(run.console, asWritten(param.console));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, param.status);
    for (const auto& [report, shown] : param.reports) {
        expected[report] = "file: " + asWritten(twoEqualTilesReport(shown));
    }
    EXPECT_EQ(folderContents(folder.path()), expected);
}

const Files TILES{{{"tiles.bin", TWO_EQUAL_TILES}}, {}};

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, PathArguments,
    testing::Values(
        ArgumentsCase{"OnePath",
                      TILES,
                      {"tiles.bin"},
                      BANNER + typedPath("tiles.bin") + REPORTED + closing(),
                      "exit status 0",
                      {{"tiles.txt", "tiles.bin"}}},
        ArgumentsCase{"RefusedThenGood",
                      TILES,
                      {"missing.bin", "tiles.bin"},
                      BANNER + typedPath("missing.bin") + CANNOT_READ + typedPath("tiles.bin") + REPORTED + closing(),
                      "exit status 1",
                      {{"tiles.txt", "tiles.bin"}}},
        ArgumentsCase{"GoodThenNoDuplicates",
                      {{{"tiles.bin", TWO_EQUAL_TILES}, {"empty.bin", ""}}, {}},
                      {"tiles.bin", "empty.bin"},
                      BANNER + typedPath("tiles.bin") + REPORTED + "\n" + typedPath("empty.bin") + G_NOT_FOUND +
                          READ_AND_SEARCH + NO_DUPLICATES + closing(),
                      "exit status 0",
                      {{"tiles.txt", "tiles.bin"}}},
        ArgumentsCase{
            "WrongFormatLast",
            {{{"tiles.bin", TWO_EQUAL_TILES}, {"twelve.bin", std::string(12, 'a')}}, {}},
            {"tiles.bin", "twelve.bin"},
            BANNER + typedPath("tiles.bin") + REPORTED + "\n" + typedPath("twelve.bin") + WRONG_FORMAT + closing(),
            "exit status 1",
            {{"tiles.txt", "tiles.bin"}}},
        ArgumentsCase{"WithSpaces",
                      {{{"My Hacks/level 1.bin", TWO_EQUAL_TILES}}, {"My Hacks"}},
                      {"My Hacks/level 1.bin"},
                      BANNER + typedPath("My Hacks/level 1.bin") + REPORTED + closing(),
                      "exit status 0",
                      {{"My Hacks/level 1.txt", "My Hacks/level 1.bin"}}},
        ArgumentsCase{"OutsideAscii",
                      {{{"J\u00fcrgen \u30bf\u30a4\u30eb.bin", TWO_EQUAL_TILES}}, {}},
                      {"J\u00fcrgen \u30bf\u30a4\u30eb.bin"},
                      BANNER + typedPath("J\u00fcrgen \u30bf\u30a4\u30eb.bin") + REPORTED + closing(),
                      "exit status 0",
                      {{"J\u00fcrgen \u30bf\u30a4\u30eb.txt", "J\u00fcrgen \u30bf\u30a4\u30eb.bin"}}},
        // Quotes in an argument are the file name's own.
        ArgumentsCase{"QuotesAreNotRemoved",
                      TILES,
                      {"\"tiles.bin\""},
                      BANNER + typedPath("\"tiles.bin\"") + CANNOT_READ + closing(),
                      "exit status 1"},
        ArgumentsCase{"Folder",
                      {{}, {"somedir.bin"}},
                      {"somedir.bin"},
                      BANNER + typedPath("somedir.bin") + CANNOT_READ + closing(),
                      "exit status 1"},
        // The file is there: only the limit refuses it.
        ArgumentsCase{"OverTheLimit",
                      {{{OVER_THE_LIMIT, TWO_EQUAL_TILES}}, {OVER_THE_LIMIT_FOLDERS}},
                      {OVER_THE_LIMIT},
                      BANNER + typedPath(OVER_THE_LIMIT) + CANNOT_READ + closing(),
                      "exit status 1"},
        ArgumentsCase{"ReportNotCreated",
                      {{{"tiles.bin", TWO_EQUAL_TILES}}, {"tiles.txt"}},
                      {"tiles.bin"},
                      BANNER + typedPath("tiles.bin") + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED + closing(),
                      "exit status 1"},
        ArgumentsCase{"NoPauseWithAPath",
                      TILES,
                      {"--no-pause", "tiles.bin"},
                      BANNER + typedPath("tiles.bin") + REPORTED + CLOSING_WITHOUT_PAUSE,
                      "exit status 0",
                      {{"tiles.txt", "tiles.bin"}}},
        ArgumentsCase{"NoPauseWithoutAPathAsksForOne",
                      TILES,
                      {"--no-pause"},
                      BANNER + PROMPT + REPORTED + CLOSING_WITHOUT_PAUSE,
                      "exit status 0",
                      {{"tiles.txt", "tiles.bin"}}},
        ArgumentsCase{"NoPathAsksForOne",
                      TILES,
                      {},
                      BANNER + PROMPT + REPORTED + closing(),
                      "exit status 0",
                      {{"tiles.txt", "tiles.bin"}}},
        ArgumentsCase{"DashDashBeforeAPathThatLooksLikeAnOption",
                      {{{"-odd.bin", TWO_EQUAL_TILES}}, {}},
                      {"--no-pause", "--", "-odd.bin"},
                      BANNER + typedPath("-odd.bin") + REPORTED + CLOSING_WITHOUT_PAUSE,
                      "exit status 0",
                      {{"-odd.txt", "-odd.bin"}}}),
    testing::PrintToStringParamName());

// Options that end the run before any file: nothing on the console but
// their text, no pause, and nothing written.
struct OptionCase {
    std::string name;
    std::vector<std::string> arguments;
    std::string console;  // the start of standard output
    std::string errors;   // the start of standard error
    std::string status;
};

class Options : public testing::TestWithParam<OptionCase> {};

const std::string USAGE_LINE = "Usage: tilesift [--no-pause] [--] [PATH...]\n";

TEST_P(Options, PrintTheirTextAndEnd) {
    const OptionCase& param = GetParam();
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    const auto before = folderContents(folder.path());

    const ToolRun run = runToolWith(param.arguments, folder.path(), "tiles.bin\n");

    EXPECT_TRUE(run.console.starts_with(asWritten(param.console))) << run.console;
    EXPECT_TRUE(run.errors.starts_with(asWritten(param.errors))) << run.errors;
    EXPECT_EQ(run.console.empty(), param.console.empty()) << run.console;
    EXPECT_EQ(run.errors.empty(), param.errors.empty()) << run.errors;
    EXPECT_EQ((run.console + run.errors).find("Press any key"), std::string::npos);
    EXPECT_EQ(run.status, param.status);
    EXPECT_EQ(folderContents(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Options,
    testing::Values(
        OptionCase{"Help", {"--help"}, USAGE_LINE, "", "exit status 0"},
        OptionCase{"HelpWithAPath", {"tiles.bin", "--help"}, USAGE_LINE, "", "exit status 0"},
        OptionCase{"Version", {"--version"}, "tilesift " TILESIFT_VERSION "\n", "", "exit status 0"},
        OptionCase{"UnknownOption",
                   {"--frobnicate", "tiles.bin"},
                   "",
                   "tilesift: unknown option --frobnicate\n\n" + USAGE_LINE,
                   "exit status 2"},
        OptionCase{"SingleDashOption", {"-x"}, "", "tilesift: unknown option -x\n\n" + USAGE_LINE, "exit status 2"}),
    testing::PrintToStringParamName());

TEST(ReportWriteFailure, RemovesTheReportCutShort) {
    if (!toolUnderTest().limitsReachWrites) {
        GTEST_SKIP() << "no file size limit reaches the program here";
    }
    TempDir folder;
    writeFile(folder / "many.bin", fortyPairs());
    const auto before = folderContents(folder.path());

    const ToolRun run = runTool(folder.path(), "many.bin\n", {.failingWritesBeyond = 1024});

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_WRITTEN + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    EXPECT_EQ(folderContents(folder.path()), before);
}

// A file that delivers fewer bytes than its size promises: the kernel's
// attribute files give their size as a whole page and hold a few bytes.
TEST(ShortFile, EndsTheRunWithoutASearch) {
    const std::string shortFile = "/sys/kernel/uevent_seqnum";
    std::error_code error;
    if (fs::file_size(shortFile, error) != 4096 || error) {
        GTEST_SKIP() << shortFile << " does not promise 4096 bytes here";
    }
    TempDir folder;

    const ToolRun run = runTool(folder.path(), shortFile + "\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + G_NOT_FOUND + "  Reading Map16 data...\n" +
                                     "  Error: The file cannot be read.\n" + closing()));
    EXPECT_EQ(run.status, "exit status 0");
}

// Without memory for the tiles, or for the search, the run says so and
// ends; the files are sparse, so that they take no room on the disk.
TEST(NotEnoughMemory, EndsTheRunWithItsMessage) {
#ifdef TILESIFT_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (!toolUnderTest().limitsReachWrites) {
        GTEST_SKIP() << "no memory limit reaches the program here";
    }
    constexpr rlim_t memory = 192 << 20;
    const std::string noMemory = "  Error: Not enough memory to process this file.\n";
    struct Case {
        const char* name;
        std::uintmax_t tiles;
        std::string console;
    };
    const Case cases[] = {
        {"no room for the tiles", 1u << 25, G_NOT_FOUND + noMemory},                     // 320 MiB of tiles
        {"no room for the search", 1u << 23, G_NOT_FOUND + READ_AND_SEARCH + noMemory},  // 80 MiB of tiles
    };
    for (const Case& c : cases) {
        TempDir folder;
        writeFile(folder / "big.bin", "");
        fs::resize_file(folder / "big.bin", 8 * c.tiles);

        const ToolRun run = runTool(folder.path(), "big.bin\n", {.memory = memory});

        EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + c.console + closing())) << c.name;
        EXPECT_EQ(run.status, "exit status 0") << c.name;
    }
}

// ---------------------------------------------------------------------------
// Files that are not regular files: a FIFO would hold the tool up until a
// writer or reader came, a device reads as empty and takes any report.
// Each is turned away at once, where it stands.

struct SpecialFileCase {
    std::string name;
    std::function<void(const fs::path& folder)> makeFiles;
    std::string typed;
    std::string console;   // after the prompt
    std::string report;    // where the report on two equal tiles goes; empty: none
    bool windows = false;  // Windows names a device its own way; there are no FIFOs there
};

class SpecialFiles : public testing::TestWithParam<SpecialFileCase> {};

TEST_P(SpecialFiles, AreTurnedAwayAtOnce) {
    const SpecialFileCase& param = GetParam();
    if (param.windows != toolUnderTest().windows) {
        GTEST_SKIP() << (param.windows ? "a Windows device" : "a FIFO or a device of this system");
    }
    TempDir folder;
    param.makeFiles(folder.path());
    if (IsSkipped()) {
        return;
    }
    auto expected = folderContents(folder.path());

    const auto start = std::chrono::steady_clock::now();
    const ToolRun run = runTool(folder.path(), param.typed + "\n", {.seconds = 20});
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + param.console + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    if (!toolUnderTest().windows) {  // Wine takes about a second to start
        EXPECT_LT(took, std::chrono::seconds(1));
    }
    if (!param.report.empty()) {
        expected[param.report] = "file: " + asWritten(twoEqualTilesReport(param.typed));
    }
    EXPECT_EQ(folderContents(folder.path()), expected);
}

void makeFifo(const fs::path& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// A character device like /dev/null; making one takes root's rights.
void makeNullDevice(const fs::path& path) {
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, SpecialFiles,
    testing::Values(SpecialFileCase{"FifoAsMap16File", [](const fs::path& folder) { makeFifo(folder / "fifo.bin"); },
                                    "fifo.bin", CANNOT_READ + PROMPT, ""},
                    SpecialFileCase{"DeviceAsMap16File", [](const fs::path&) {}, "/dev/zero", CANNOT_READ + PROMPT, ""},
                    SpecialFileCase{"FifoAsCompanion",
                                    [](const fs::path& folder) {
                                        tilesBin(folder);
                                        makeFifo(folder / "tilesG.bin");
                                    },
                                    "tiles.bin", REPORTED, "tiles.txt"},
                    // Empty, as an empty Map16 file's companion must be, but no file.
                    SpecialFileCase{"DeviceAsCompanion",
                                    [](const fs::path& folder) {
                                        writeFile(folder / "empty.bin", "");
                                        fs::create_symlink("/dev/null", folder / "emptyG.bin");
                                    },
                                    "empty.bin", G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES, ""},
                    SpecialFileCase{"FifoAsReport",
                                    [](const fs::path& folder) {
                                        tilesBin(folder);
                                        makeFifo(folder / "tiles.txt");
                                    },
                                    "tiles.bin", G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED, ""},
                    // A device of the test's own, so that a tool that replaced it would
                    // not replace one the system needs.
                    SpecialFileCase{"DeviceAsReport",
                                    [](const fs::path& folder) {
                                        tilesBin(folder);
                                        makeNullDevice(folder / "device");
                                        fs::create_symlink("device", folder / "tiles.txt");
                                    },
                                    "tiles.bin", G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED, ""},
                    SpecialFileCase{"WindowsDeviceAsMap16File", [](const fs::path&) {}, "NUL", CANNOT_READ + PROMPT, "",
                                    true}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Writing that fails: the previous report stays as it was, or no report is
// there; never a report cut short, never a temporary file.

// A small file system of its own, filled up, where the tool's user may
// mount one (as root); otherwise nothing, and a file size limit stands in.
class FullFileSystem {
public:
    explicit FullFileSystem(const fs::path& at) : at_(at) {
        fs::create_directory(at_);
        mounted_ = mount("tilesift-test", at_.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
    }
    ~FullFileSystem() {
        if (mounted_) {
            umount(at_.c_str());
        }
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool mounted() const { return mounted_; }

    // Takes up what room is left, after the files the case puts there.
    void fill() const {
        const fs::path filler = at_ / "filler";
        std::FILE* file = std::fopen(filler.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string block(512, 'f');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
        }
        std::fclose(file);
    }

private:
    fs::path at_;
    bool mounted_ = false;
};

bool holdsTemporaryFile(const std::map<std::string, std::string>& contents) {
    return std::any_of(contents.begin(), contents.end(),
                       [](const auto& entry) { return entry.first.ends_with(".tilesift-tmp"); });
}

struct FailedWriteCase {
    std::string name;
    // Makes the files in the test's folder, where "small" is the full file
    // system (or a folder, under a file size limit).
    std::function<void(const fs::path& folder)> makeFiles;
};

class FailedWrite : public testing::TestWithParam<FailedWriteCase> {};

TEST_P(FailedWrite, KeepsThePreviousReportOrLeavesNone) {
    TempDir folder;
    FullFileSystem small(folder / "small");
    if (!small.mounted() && !toolUnderTest().limitsReachWrites) {
        GTEST_SKIP() << "no small file system may be made, and no file size limit reaches the program here";
    }
    GetParam().makeFiles(folder.path());
    if (small.mounted()) {
        small.fill();
    }
    const auto before = folderContents(folder.path());

    const ToolRun run =
        runTool(folder.path(), "small/many.bin\n", {.failingWritesBeyond = small.mounted() ? RUNAWAY_OUTPUT : 1024});

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_WRITTEN + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    const auto after = folderContents(folder.path());
    EXPECT_FALSE(holdsTemporaryFile(after));
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, FailedWrite,
    testing::Values(FailedWriteCase{"NoReportBefore",
                                    [](const fs::path& folder) { writeFile(folder / "small/many.bin", fortyPairs()); }},
                    FailedWriteCase{"PreviousReportKept",
                                    [](const fs::path& folder) {
                                        writeFile(folder / "small/many.bin", fortyPairs());
                                        writeFile(folder / "small/many.txt", "the previous report");
                                    }},
                    // The link stays, and so does its target's text.
                    FailedWriteCase{"LinkToAReportOnTheFullFileSystem",
                                    [](const fs::path& folder) {
                                        fs::create_directory(folder / "small/reports");
                                        writeFile(folder / "small/reports/many.txt", "the previous report");
                                        writeFile(folder / "many.bin", fortyPairs());
                                        fs::create_symlink("../many.bin", folder / "small/many.bin");
                                        fs::create_symlink("reports/many.txt", folder / "small/many.txt");
                                    }}),
    testing::PrintToStringParamName());

// Writing that succeeds where a report cannot simply be renamed into place.
TEST(ReportWrite, InAFolderThatMayNotBeWrittenToGoesInPlace) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "the Windows program runs under Wine as the test's own user";
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    writeFile(folder / "tiles.txt", std::string(5000, 'o'));
    fs::permissions(folder / "tiles.txt", fs::perms(0666));
    fs::permissions(folder.path(), fs::perms(0555));  // and the folders above it may be passed through

    // Run as root, the test hands the run to the user nobody, who may not
    // reach the build folder (in a clone under /root, say): the run takes a
    // copy of the program from a folder that anyone may enter.
    TempDir programFolder;
    fs::permissions(programFolder.path(), fs::perms(0755));
    const fs::path program = programFolder / "tilesift";
    fs::copy_file(toolUnderTest().command.front(), program);
    fs::permissions(program, fs::perms(0755));

    const ToolRun run = runProgram({program.string()}, folder.path(), "tiles.bin\n", {.unprivileged = true});
    fs::permissions(folder.path(), fs::perms(0755));

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    const auto after = folderContents(folder.path());
    EXPECT_EQ(after.at("tiles.txt"), "file: " + asWritten(twoEqualTilesReport("tiles.bin")));
    EXPECT_EQ(after.size(), 2u);
}

TEST(ReportWrite, KeepsThePermissionsOfTheReportItReplaces) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "no permission bits on Windows";
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    writeFile(folder / "tiles.txt", "the previous report");
    fs::permissions(folder / "tiles.txt", fs::perms(0604));

    const ToolRun run = runTool(folder.path(), "tiles.bin\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin")));
    EXPECT_EQ(fs::status(folder / "tiles.txt").permissions(), fs::perms(0604));
}

// ---------------------------------------------------------------------------
// Running out of memory while the report is written. Below the least
// memory limit that the whole run fits in, the limit goes down a page at a
// time until the run no longer reaches the report stage; every run on the
// way either writes the report or says there is not enough memory, ends as
// usual, and leaves the previous report as it was.
TEST(NotEnoughMemory, WhileTheReportIsWrittenKeepsThePreviousReport) {
#ifdef TILESIFT_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (!toolUnderTest().limitsReachWrites) {
        GTEST_SKIP() << "no memory limit reaches the program here";
    }
    constexpr rlim_t PAGE = 4096;
    const std::string previous = "the previous report";
    const std::string failedInReport = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH +
                                       "  Creating output file...\n  Error: Not enough memory to process this file.\n" +
                                       closing();
    struct LimitedRun {
        ToolRun run;
        std::map<std::string, std::string> left;
    };
    const auto runWith = [&](rlim_t memory) {
        TempDir folder;
        writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
        writeFile(folder / "tiles.txt", previous);
        ToolRun run = runTool(folder.path(), "tiles.bin\n", {.memory = memory});
        return LimitedRun{run, folderContents(folder.path())};
    };
    const auto written = [](const LimitedRun& limited) {
        return limited.run.console.find(REPORT_CREATED) != std::string::npos;
    };

    rlim_t fits = rlim_t{64} << 20;
    rlim_t tooLittle = 0;
    ASSERT_TRUE(written(runWith(fits)));
    while (fits - tooLittle > PAGE) {
        const rlim_t middle = (fits + tooLittle) / 2 / PAGE * PAGE;
        (written(runWith(middle)) ? fits : tooLittle) = middle;
    }

    int failuresInReport = 0;
    for (rlim_t memory = fits + 4 * PAGE; memory > PAGE; memory -= PAGE) {
        const LimitedRun limited = runWith(memory);
        if (!written(limited) && limited.run.console != failedInReport) {
            break;  // the run ended before the report stage, or did not start
        }
        EXPECT_EQ(limited.run.status, "exit status 0") << memory;
        EXPECT_FALSE(holdsTemporaryFile(limited.left)) << memory;
        if (written(limited)) {
            EXPECT_EQ(limited.left.at("tiles.txt"), "file: " + twoEqualTilesReport("tiles.bin")) << memory;
        } else {
            ++failuresInReport;
            EXPECT_EQ(limited.left.at("tiles.txt"), "file: " + previous) << memory;
        }
    }
    EXPECT_GT(failuresInReport, 0) << "no limit ran out of memory while the report was written";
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
