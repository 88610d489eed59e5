// The built program, run in a temporary folder with its standard input
// read from a file, as a user piping keystrokes into it would.
//
// Most cases are rows of one table type, RunCase: the files a case makes,
// the program's arguments and what is typed, and then the whole console
// output, the exit status and every file the run leaves that it expects.
// One test body, ToolRun, runs them all; each group of rows is
// instantiated under a name of its own. The tests after them check what a
// row cannot say: permissions, a memory limit found by bisection, a
// console that goes away.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness/control_group.h"
#include "support/named_cases.h"
#include "harness/program_run.h"
#include "harness/run_environment.h"
#include "support/expected_texts.h"
#include "harness/system_calls.h"
#include "harness/test_files.h"
#include "harness/tool_under_test.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// ---------------------------------------------------------------------------
// Running the program.

ProgramRun runTool(const fs::path& folder, const std::string& typed, const RunLimits& limits = {}) {
    return runProgram(toolUnderTest().command, folder, typed, limits);
}

// The folder as the tool under test names it: on drive Z: under Wine.
std::string nativeFolder(const fs::path& folder) {
    return toolUnderTest().windows ? windowsPath(folder) : folder.string();
}

// `text` with every "%FOLDER%" replaced by the folder as the tool names it.
std::string withFolder(std::string text, const fs::path& folder) {
    const std::string placeholder = "%FOLDER%";
    const std::string native = nativeFolder(folder);
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), native);
        at += native.size();
    }
    return text;
}

// ---------------------------------------------------------------------------
// Files in the folder, to see what a run changed.

// Every entry below `folder` by relative name: a folder, a symbolic link
// and its target, or a file and its bytes. Links are not followed: the
// system may refuse to follow one.
void addContents(const fs::path& top, const fs::path& folder, std::map<std::string, std::string>& contents) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(top).string();
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            contents[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            contents[name] = "folder";
            addContents(top, entry.path(), contents);
        } else if (fs::is_regular_file(status)) {
            contents[name] = "file: " + readFile(entry.path());
        } else {
            contents[name] = "special file";  // a FIFO: reading it would wait for a writer
        }
    }
}

std::map<std::string, std::string> folderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    addContents(folder, folder, contents);
    return contents;
}

// Whether `contents` holds a temporary file that was not in `before`.
bool holdsTemporaryFile(const std::map<std::string, std::string>& contents,
                        const std::map<std::string, std::string>& before = {}) {
    return std::any_of(contents.begin(), contents.end(), [&before](const auto& entry) {
        return entry.first.ends_with(".tilesift-tmp") && !before.contains(entry.first);
    });
}

// What a case puts in its folder: folders, then files (name and bytes; the
// folders they are in are made too), then symbolic links (name and target).
struct Files {
    std::vector<std::string> folders{};
    std::vector<std::pair<std::string, std::string>> files{};
    std::vector<std::pair<std::string, std::string>> links{};

    void operator()(const fs::path& root) const {
        for (const std::string& folder : folders) {
            fs::create_directories(root / folder);
        }
        for (const auto& [name, bytes] : files) {
            fs::create_directories((root / name).parent_path());
            writeFile(root / name, bytes);
        }
        for (const auto& [name, target] : links) {
            fs::create_symlink(target, root / name);
        }
    }
};

const std::string TWO_EQUAL_TILES = map16Bytes({7, 7});
const Files TILES{.files = {{"tiles.bin", TWO_EQUAL_TILES}}};
const Files EMPTY_FILE{.files = {{"empty.bin", ""}}};
const Files TILES_AND_PREVIOUS_REPORT{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tiles.txt", "the previous report"}}};

// 40 pairs of equal tiles: 40 rows, a report of about 3 KiB, more than a
// full file system or a 1 KiB file size limit lets through.
std::string fortyPairs() {
    std::vector<std::uint16_t> words;
    for (std::uint16_t pair = 0; pair < 40; ++pair) {
        words.insert(words.end(), {pair, pair});
    }
    return map16Bytes(words);
}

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

// A path of 501 characters, one more than the tool takes, through two
// folders.
const std::string OVER_THE_LIMIT =
    std::string(200, 'x') + "/" + std::string(200, 'y') + "/" + std::string(95, 'z') + ".bin";

// A path of 500 characters and `bytes` bytes (2000 at most within the
// limits), through seven folders: four-byte characters, '/', ".bin", and
// bytes that continue the first character of the file's name. Not UTF-8,
// so that it is as many bytes as it is.
std::string pathOfFourByteCharacters(std::size_t bytes) {
    const std::string character = "\xF0\x9F\x98\x80";
    std::string path;
    for (int folder = 0; folder < 7; ++folder) {
        for (int c = 0; c < 63; ++c) {
            path += character;
        }
        path += '/';
    }
    std::string name;
    for (int c = 0; c < 48; ++c) {
        name += character;
    }
    name += ".bin";
    name.insert(character.size(), std::string(bytes - path.size() - name.size(), '\x80'));
    return path + name;
}

const std::string TWO_THOUSAND_BYTES = pathOfFourByteCharacters(2000);
const std::string TWO_THOUSAND_AND_ONE_BYTES = pathOfFourByteCharacters(2001);

void makeFifo(const fs::path& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// Character devices of the test's own, in its folder, so that a faulty
// tool that wrote to one would not write to one the system needs. Making
// one takes root's rights.
void makeDevice(const fs::path& path, dev_t kind) {
    if (mknod(path.c_str(), S_IFCHR | 0666, kind) != 0) {
        GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
    }
}

// Like /dev/null: reads as empty, takes any write.
void makeNullDevice(const fs::path& path) {
    makeDevice(path, makedev(1, 3));
}

// Like /dev/zero: reads as zeros without end.
void makeZeroDevice(const fs::path& path) {
    makeDevice(path, makedev(1, 5));
}

// ---------------------------------------------------------------------------
// One case, one row.

// The tool under test a case is for; on the other it is skipped, saying
// why.
struct Platform {
    enum Which { any, windows, posix } which = any;
    std::string elsewhere{};  // why the case is skipped for the other tool

    bool includes(const ToolUnderTest& tool) const { return which == any || (which == windows) == tool.windows; }
};

Platform onlyWindows(std::string why) {
    return {Platform::windows, std::move(why)};
}

Platform onlyPosix(std::string why) {
    return {Platform::posix, std::move(why)};
}

// How the expected texts are held against the console and errors.
enum class Match {
    whole,      // they are the whole of them
    beginning,  // they begin them, and are empty where those are; no pause follows
};

// In every text, "\n" stands for the tool's line break and "%FOLDER%" for
// the case's folder as the tool names it (on drive Z: under Wine).
struct RunCase {
    std::string name;
    Platform platform{};
    std::function<void(const fs::path& folder)> makeFiles = [](const fs::path&) {};
    // "small" below the folder is a full file system of its own when the
    // test may mount one, or else a plain folder under a 1 KiB file size
    // limit; it is made before the files, and filled after them.
    bool fullFileSystem = false;
    std::vector<std::string> arguments{};  // after the program's name
    std::string typed{};                   // the whole standard input
    RunLimits limits{};
    std::string console{};
    Match match = Match::whole;
    std::string errors{};
    std::string status = "exit status 0";
    // The files the run writes or replaces, below the folder, and their
    // text, and the entries it removes; every other entry stays as it was.
    std::vector<std::pair<std::string, std::string>> written{};
    std::vector<std::string> removed{};
    // The page maps it writes, below the folder: each a whole HTML page that
    // names the path as typed (what they show is the browser tests' part).
    std::vector<std::pair<std::string, std::string>> pageMaps{};
    // fs.protected_symlinks as the run sees it, in a mount namespace of its
    // own (RunLimits::protectedSymlinks; skipped where none may be made);
    // the machine's own setting is never changed.
    std::optional<bool> protectedSymlinks{};
    Clock::duration within{};  // when not zero, the run ends sooner than this
    // A run stopped on its way (where programs can be traced; skipped
    // elsewhere): at the exit of the first system call that `stopAt` picks,
    // `whileStopped` changes the folder or signals the tool, which then
    // goes on. The entries there before the run, but those written, are
    // then expected as they are at that moment.
    SystemCallPick stopAt{};
    std::function<void(const fs::path& folder, const StartedProgram& tool)> whileStopped{};
};

// What a case's run is given besides its folder: its limits, and what they
// point at, kept for as long as the run.
struct RunSurroundings {
    RunLimits limits;
    std::optional<FullFileSystem> small;
    std::optional<SettingFile> protectedSymlinks;
};

// Makes the case's files in `folder` and what its run is given; skips the
// test where this system or tool cannot give that.
void arrange(const RunCase& param, const fs::path& folder, RunSurroundings& run) {
    run.limits = param.limits;
    if (param.fullFileSystem) {
        run.small.emplace(folder / "small");
        if (!run.small->mounted()) {
            run.limits.failingWritesBeyond = 1024;
        }
    }
    if (run.limits.failingWritesBeyond < RUNAWAY_OUTPUT && !toolUnderTest().limitsApply) {
        GTEST_SKIP() << (run.small ? "no small file system may be made, and no file size limit reaches the program here"
                                   : "no file size limit reaches the program here");
    }
    if (param.protectedSymlinks) {
        if (const std::string why = privateSettingUnavailable(); !why.empty()) {
            GTEST_SKIP() << "fs.protected_symlinks cannot be given to a run of its own: " << why;
        }
        ASSERT_NO_FATAL_FAILURE(
            run.protectedSymlinks.emplace("protected_symlinks", *param.protectedSymlinks ? "1\n" : "0\n"));
        run.limits.protectedSymlinks = run.protectedSymlinks->path();
    }
    ASSERT_NO_FATAL_FAILURE(param.makeFiles(folder));
    if (testing::Test::IsSkipped()) {
        return;
    }
    if (run.small && run.small->mounted()) {
        ASSERT_NO_FATAL_FAILURE(run.small->fill());
    }
    if (run.limits.procHidden) {
#ifdef TILESIFT_SANITIZE
        GTEST_SKIP() << "the sanitizers' own code reads /proc as the program starts and ends";
#endif
        if (const std::string why = hiddenProcUnavailable(); !why.empty()) {
            GTEST_SKIP() << "/proc cannot be hidden from a run of its own: " << why;
        }
    }
    if (param.stopAt) {
        if (const std::string why = tracingUnavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        run.limits.traced = true;
    }
}

// The program's name, then the case's arguments.
std::vector<std::string> commandOf(const RunCase& param, const fs::path& folder) {
    std::vector<std::string> command = toolUnderTest().command;
    for (const std::string& argument : param.arguments) {
        command.push_back(withFolder(argument, folder));
    }
    return command;
}

// The entries of the folder `contents`, with the files the run writes and
// without those it removes.
std::map<std::string, std::string> withWritten(const RunCase& param, const fs::path& folder,
                                               std::map<std::string, std::string> contents) {
    for (const auto& [name, text] : param.written) {
        contents[name] = "file: " + asWritten(withFolder(text, folder));
    }
    for (const std::string& name : param.removed) {
        contents.erase(name);
    }
    return contents;
}

void expectConsoleAndErrors(const RunCase& param, const ProgramRun& run, const fs::path& folder) {
    const std::string console = asWritten(withFolder(param.console, folder));
    const std::string errors = asWritten(param.errors);
    if (param.match == Match::whole) {
        EXPECT_EQ(run.console, console);
        EXPECT_EQ(run.errors, errors);
    } else {
        EXPECT_TRUE(run.console.starts_with(console)) << run.console;
        EXPECT_TRUE(run.errors.starts_with(errors)) << run.errors;
        EXPECT_EQ(run.console.empty(), console.empty()) << run.console;
        EXPECT_EQ(run.errors.empty(), errors.empty()) << run.errors;
        EXPECT_EQ((run.console + run.errors).find("Press any key"), std::string::npos);
    }
}

// Checks each page map the case expects among the entries `after`, and
// takes it into those `expected`.
void expectPageMaps(const RunCase& param, const fs::path& folder, const std::map<std::string, std::string>& after,
                    std::map<std::string, std::string>& expected) {
    for (const auto& [name, path] : param.pageMaps) {
        ASSERT_TRUE(after.contains(name)) << name;
        const std::string& page = after.at(name);
        EXPECT_TRUE(page.starts_with("file: <!DOCTYPE html>" + toolUnderTest().lineBreak)) << name;
        EXPECT_TRUE(page.ends_with("</html>" + toolUnderTest().lineBreak)) << name;
        EXPECT_NE(page.find("<title>Page map of " + withFolder(path, folder) + "</title>"), std::string::npos) << name;
        expected[name] = page;
    }
}

class ToolRun : public testing::TestWithParam<RunCase> {};

TEST_P(ToolRun, ShowsAndLeavesWhatTheCaseSays) {
    const RunCase& param = GetParam();
    if (!param.platform.includes(toolUnderTest())) {
        GTEST_SKIP() << param.platform.elsewhere;
    }
    TempDir folder;
    RunSurroundings surroundings;
    ASSERT_NO_FATAL_FAILURE(arrange(param, folder.path(), surroundings));
    if (IsSkipped()) {
        return;
    }
    const auto before = folderContents(folder.path());
    auto expected = withWritten(param, folder.path(), before);

    const Stopwatch stopwatch;
    FileStreams streams(withFolder(param.typed, folder.path()));
    StartedProgram tool(commandOf(param, folder.path()), folder.path(), streams, surroundings.limits);
    if (param.stopAt) {
        ASSERT_TRUE(tool.runUntilSystemCall(param.stopAt)) << "the run ended before the call it was to stop at:\n"
                                                           << streams.console() << streams.errors();
        param.whileStopped(folder.path(), tool);
        // What was there before the run, as the test has left it; nothing
        // the tool has made so far.
        auto now = folderContents(folder.path());
        std::erase_if(now, [&](const auto& entry) { return !expected.contains(entry.first); });
        expected = withWritten(param, folder.path(), now);
        tool.letGo();
    }
    const ProgramRun run = finish(tool, streams);
    const Clock::duration took = stopwatch.elapsed();

    expectConsoleAndErrors(param, run, folder.path());
    EXPECT_EQ(run.status, param.status);
    if (param.within != Clock::duration::zero() && !toolUnderTest().windows) {  // Wine takes about a second to start
        EXPECT_LT(took, param.within);
    }
    const auto after = folderContents(folder.path());
    ASSERT_NO_FATAL_FAILURE(expectPageMaps(param, folder.path(), after, expected));
    EXPECT_FALSE(holdsTemporaryFile(after, before));
    EXPECT_EQ(after, expected);
}

// The texts of the stages that most cases reach.
const std::string EMPTY_ACCEPTED = G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES + closing();
const std::string REPORTED = G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED;
const std::string NOT_WRITTEN = G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_WRITTEN;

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
// The 'Acts like' companion decides whether 'Acts like' values are
// compared: two tiles with equal bytes are duplicates unless a valid
// companion gives them different values.

// The Map16 file of two equal tiles beside a companion of `bytes`.
Files tilesWithCompanion(const std::string& bytes) {
    return Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tilesG.bin", bytes}}};
}

INSTANTIATE_TEST_SUITE_P(
    Companion, ToolRun,
    testing::Values(RunCase{.name = "Missing",
                            .makeFiles = TILES,
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
                    RunCase{.name = "EqualActsLike",
                            .makeFiles = tilesWithCompanion(actsLikeBytes({0x125, 0x125})),
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
                    // Only the high bytes differ.
                    RunCase{.name = "DifferentActsLike",
                            .makeFiles = tilesWithCompanion(actsLikeBytes({0x125, 0x225})),
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_FOUND + READ_AND_SEARCH + NO_DUPLICATES + closing()},
                    // Wrong sizes: the differing values in them are not read.
                    RunCase{.name = "TooLong",
                            .makeFiles = tilesWithCompanion(actsLikeBytes({0x125, 0x225, 0})),
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
                    RunCase{.name = "TooShort",
                            .makeFiles = tilesWithCompanion("\x25\x01\x25"),
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
                    RunCase{.name = "IsAFolder",
                            .makeFiles = Files{.folders = {"tilesG.bin"}, .files = {{"tiles.bin", TWO_EQUAL_TILES}}},
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
                    RunCase{.name = "EmptyBesideEmptyFile",
                            .makeFiles = Files{.files = {{"tiles.bin", ""}, {"tilesG.bin", ""}}},
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_FOUND + READ_AND_SEARCH + NO_DUPLICATES + closing()}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Where the report goes. An input file is never replaced, whatever name
// leads to it; an existing report is.

INSTANTIATE_TEST_SUITE_P(
    ReportDestination, ToolRun,
    testing::Values(
        RunCase{.name = "BesideTheInput",
                .makeFiles = TILES,
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "ExistingReportIsReplaced",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tiles.txt", std::string(5000, 'o')}}},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "InputNamedTxt",
                .makeFiles = Files{.files = {{"tiles.txt", TWO_EQUAL_TILES}}},
                .typed = "tiles.txt\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt.txt", twoEqualTilesReport("tiles.txt")}}},
        RunCase{.name = "ReportNameLinksToTheInput",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}}, .links = {{"tiles.txt", "tiles.bin"}}},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.bin.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "ReportNameIsAHardLinkToTheInput",
                .makeFiles =
                    [](const fs::path& folder) {
                        TILES(folder);
                        fs::create_hard_link(folder / "tiles.bin", folder / "tiles.txt");
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.bin.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "ReportNameLinksToTheCompanion",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tilesG.bin", actsLikeBytes({1, 1})}},
                                   .links = {{"tiles.txt", "tilesG.bin"}}},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + G_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                .written = {{"tiles.bin.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "BothReportNamesLinkToTheInput",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}},
                                   .links = {{"tiles.txt", "tiles.bin"}, {"tiles.bin.txt", "tiles.bin"}}},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED + closing()},
        // The report replaces the link's target; the link stays.
        RunCase{
            .name = "ReportNameLinksToAnOlderReport",
            .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"old/report.txt", std::string(5000, 'o')}},
                               .links = {{"tiles.txt", "old/report.txt"}}},
            .typed = "tiles.bin\n",
            .console = BANNER + PROMPT + REPORTED + closing(),
            .written = {{"old/report.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "ReportNameIsAFolder",
                .makeFiles = Files{.folders = {"tiles.txt"}, .files = {{"tiles.bin", TWO_EQUAL_TILES}}},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED + closing()}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Links that another user planted in a folder that everyone may write to,
// to lead the report elsewhere (as root, say, over a file of the system's,
// or over the Map16 file itself): the report goes nowhere the system would
// not follow a link to itself. A link of one's own is followed as before.

// "shared", a folder that everyone may write to, with its sticky bit, as
// /tmp is, holding the Map16 file x.bin; and "elsewhere", with precious.txt.
void sharedFolder(const fs::path& folder) {
    fs::create_directory(folder / "shared");
    fs::permissions(folder / "shared", fs::perms(01777));
    writeFile(folder / "shared/x.bin", TWO_EQUAL_TILES);
    fs::create_directory(folder / "elsewhere");
    writeFile(folder / "elsewhere/precious.txt", "precious");
}

// A link from `link` to `target` that the user nobody made.
void plantLink(const fs::path& link, const std::string& target) {
    fs::create_symlink(target, link);
    if (lchown(link.c_str(), NOBODY, NOBODY) != 0) {
        GTEST_SKIP() << "no link can be given to another user here: " << std::strerror(errno);
    }
}

RunCase plantedLink(std::string name, std::string target, bool protectedSymlinks, std::string console,
                    std::vector<std::pair<std::string, std::string>> written = {}) {
    return RunCase{.name = std::move(name),
                   .platform = onlyPosix("links of another user"),
                   .makeFiles =
                       [target](const fs::path& folder) {
                           sharedFolder(folder);
                           plantLink(folder / "shared/x.txt", target);
                       },
                   .typed = "shared/x.bin\n",
                   .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + std::move(console) + closing(),
                   .written = std::move(written),
                   .protectedSymlinks = protectedSymlinks};
}

INSTANTIATE_TEST_SUITE_P(
    PlantedLinks, ToolRun,
    testing::Values(plantedLink("ToAnotherFile", "../elsewhere/precious.txt", true, REPORT_NOT_CREATED),
                    plantedLink("ThatLeadsNowhere", "../elsewhere/new.txt", true, REPORT_NOT_CREATED),
                    plantedLink("ToTheMap16File", "x.bin", true, REPORT_NOT_CREATED),
                    // Where the system follows such links, the open files still tell that
                    // the report's name leads to the Map16 file.
                    plantedLink("ToTheMap16FileWhereTheSystemFollowsIt", "x.bin", false, REPORT_CREATED,
                                {{"shared/x.bin.txt", twoEqualTilesReport("shared/x.bin")}}),
                    RunCase{.name = "OwnLinkInASharedFolder",
                            .platform = onlyPosix("links of another user"),
                            .makeFiles =
                                [](const fs::path& folder) {
                                    sharedFolder(folder);
                                    fs::create_symlink("../elsewhere/precious.txt", folder / "shared/x.txt");
                                },
                            .typed = "shared/x.bin\n",
                            .console = BANNER + PROMPT + REPORTED + closing(),
                            .written = {{"elsewhere/precious.txt", twoEqualTilesReport("shared/x.bin")}},
                            .protectedSymlinks = true},
                    RunCase{.name = "AnotherUsersLinkInAFolderOfTheirs",
                            .platform = onlyPosix("links of another user"),
                            .makeFiles =
                                [](const fs::path& folder) {
                                    sharedFolder(folder);
                                    fs::permissions(folder / "shared", fs::perms(0777));
                                    plantLink(folder / "shared/x.txt", "../elsewhere/precious.txt");
                                },
                            .typed = "shared/x.bin\n",
                            .console = BANNER + PROMPT + REPORTED + closing(),
                            .written = {{"elsewhere/precious.txt", twoEqualTilesReport("shared/x.bin")}},
                            .protectedSymlinks = true}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Drafts: every draft of a report has a name of its own that no one can
// guess, so that none is ever in the way; those that runs now gone left
// behind (killed by SIGKILL, say) are removed, and nothing else.

// `count` drafts of tiles.txt as a killed run leaves them: partly written,
// and last written an hour ago.
std::vector<std::string> abandonedDrafts(int count) {
    std::vector<std::string> names;
    for (int n = 0; n < count; ++n) {
        char digits[13];
        std::snprintf(digits, sizeof digits, "%012x", 0x5a5a00 + n * 7919);
        names.push_back(std::string(".tiles.txt.") + digits + ".tilesift-tmp");
    }
    return names;
}

void writeAbandoned(const fs::path& file) {
    writeFile(file, "Duplicate tiles found in tiles.bin\n(Tile num");
    fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
}

// A draft of tiles.txt, as a killed run leaves it (writeAbandoned).
const std::string LEFTOVER = ".tiles.txt.0123456789ab.tilesift-tmp";

// A Map16 file of 255 bytes of name, named like an old draft of a report:
// 230 dots, then "0123456789ab.tilesift-tmp". Its report's name, of 255
// bytes too, begins with the same 252.
const std::string LONGEST_DRAFT_LIKE_INPUT = std::string(230, '.') + "0123456789ab.tilesift-tmp";

INSTANTIATE_TEST_SUITE_P(
    Drafts, ToolRun,
    testing::Values(
        // 14 of them, with the two draft-shaped names that stay: no more than
        // a run judges (LEFTOVERS_JUDGED), so that this one removes them all.
        RunCase{.name = "AbandonedOnesAreRemoved",
                .makeFiles =
                    [](const fs::path& folder) {
                        Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tiles.txt", "the previous report"}}}(folder);
                        for (const std::string& name : abandonedDrafts(14)) {
                            writeAbandoned(folder / name);
                        }
                        // Not drafts of this report, or not abandoned: they stay.
                        writeAbandoned(folder / ".other.txt.00000000abcd.tilesift-tmp");
                        writeAbandoned(folder / ".tiles.txt.00000000ABCD.tilesift-tmp");
                        writeAbandoned(folder / ".tiles.txt.00000000abcd.tilesift-tmp.kept");
                        writeAbandoned(folder / "tiles.txt.00000000abcd.tilesift-tmp");
                        writeFile(folder / ".tiles.txt.0000000fresh0.tilesift-tmp", "written a moment ago");
                        writeFile(folder / ".tiles.txt.0000000fe5a0.tilesift-tmp", "written a moment ago");
                        fs::create_directory(folder / ".tiles.txt.00000000f01d.tilesift-tmp");
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .removed = abandonedDrafts(14)},
        // Only what is provably a leftover draft of the report is removed,
        // told from the file itself and not from its name: not an input
        // file named like its own report's draft (a name of 255 bytes, too
        // long for a draft of its report to have that form), not another
        // report's draft whose name begins the same, not a link named like
        // a draft, nor what it leads to.
        RunCase{.name = "InputNamedLikeItsOwnReportsDraftStays",
                .makeFiles =
                    [](const fs::path& folder) {
                        writeAbandoned(folder / LONGEST_DRAFT_LIKE_INPUT);
                        writeFile(folder / LONGEST_DRAFT_LIKE_INPUT, TWO_EQUAL_TILES);
                        fs::last_write_time(folder / LONGEST_DRAFT_LIKE_INPUT,
                                            fs::file_time_type::clock::now() - 24h * 365 * 6);
                    },
                .typed = LONGEST_DRAFT_LIKE_INPUT + "\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{LONGEST_DRAFT_LIKE_INPUT.substr(0, 252) + "txt",
                             twoEqualTilesReport(LONGEST_DRAFT_LIKE_INPUT)}}},
        RunCase{.name = "AnotherReportsDraftSharingItsNamesStartStays",
                .makeFiles =
                    [](const fs::path& folder) {
                        Files{.files = {{std::string(236, 'n') + ".bin", TWO_EQUAL_TILES}}}(folder);
                        // 255 bytes: as drafts of this report were once named, cut short.
                        writeAbandoned(folder / ("." + std::string(228, 'n') + ".0123456789ab.tilesift-tmp"));
                    },
                .typed = std::string(236, 'n') + ".bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{std::string(236, 'n') + ".txt", twoEqualTilesReport(std::string(236, 'n') + ".bin")}}},
        RunCase{.name = "LinkNamedLikeADraftStaysAndSoDoesItsTarget",
                .makeFiles =
                    [](const fs::path& folder) {
                        Files{.folders = {"elsewhere"},
                              .files = {{"tiles.bin", TWO_EQUAL_TILES}},
                              .links = {{".tiles.txt.0123456789ab.tilesift-tmp", "elsewhere/precious.txt"}}}(folder);
                        writeAbandoned(folder / "elsewhere/precious.txt");
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        // A file with a draft's name and every other mark of a leftover but
        // a second name: the file is someone's under that other name, and
        // stays. With its one name, the same file goes.
        RunCase{.name = "HardLinkedLeftoverStays",
                .makeFiles =
                    [](const fs::path& folder) {
                        TILES_AND_PREVIOUS_REPORT(folder);
                        writeAbandoned(folder / LEFTOVER);
                        fs::create_hard_link(folder / LEFTOVER, folder / "notes.txt");
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "TheSameLeftoverWithOneNameGoes",
                .makeFiles =
                    [](const fs::path& folder) {
                        TILES_AND_PREVIOUS_REPORT(folder);
                        writeAbandoned(folder / LEFTOVER);
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .removed = {LEFTOVER}},
        // A new file that takes the leftover's name after the run judged the
        // leftover (as it holds the leftover's lock) and before it removes
        // it: the run removes only the file it judged, and the new one stays.
        RunCase{.name = "FileTakingALeftoversNameMeanwhileStays",
                .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
                .makeFiles =
                    [](const fs::path& folder) {
                        TILES_AND_PREVIOUS_REPORT(folder);
                        writeAbandoned(folder / LEFTOVER);
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .stopAt = [](const SystemCallExit& call) { return lockedFileEndingIn(call, "/" + LEFTOVER); },
                .whileStopped =
                    [](const fs::path& folder, const StartedProgram&) {
                        writeFile(folder / "newcomer", "a file of its own, just made");
                        fs::rename(folder / "newcomer", folder / LEFTOVER);
                    }},
        // The names that earlier versions gave their drafts, taken in advance,
        // block nothing.
        RunCase{.name = "NamesTakenInAdvanceAreNoObstacle",
                .makeFiles =
                    [](const fs::path& folder) {
                        Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tiles.txt", "the previous report"}}}(folder);
                        writeFile(folder / ".tiles.txt.tilesift-tmp", "taken");
                        for (int n = 1; n < 100; ++n) {
                            writeFile(folder / (".tiles.txt." + std::to_string(n) + ".tilesift-tmp"), "taken");
                        }
                    },
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Names at the limits: a draft's name is longer than its report's, and is
// cut short where it would not fit in a file name of 255 characters.

RunCase longName(std::string name, std::size_t length) {
    const std::string stem(length - 4, 'n');
    return RunCase{
        .name = std::move(name),
        .makeFiles = Files{.files = {{stem + ".bin", TWO_EQUAL_TILES}, {stem + ".txt", "the previous report"}}},
        .typed = stem + ".bin\n",
        .console = BANNER + PROMPT + REPORTED + closing(),
        .written = {{stem + ".txt", twoEqualTilesReport(stem + ".bin")}}};
}

INSTANTIATE_TEST_SUITE_P(LongNames, ToolRun,
                         testing::Values(longName("TooLongForAFullDraftName", 242), longName("LongestFileName", 255)),
                         testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// A file's own name shorter than the characters that make the report's or
// the companion's name of it: no derived name leaves the file's folder.

INSTANTIATE_TEST_SUITE_P(
    ShortFileNames, ToolRun,
    testing::Values(RunCase{.name = "ReportOfATwoCharacterName",
                            .makeFiles = Files{.files = {{"sub/ab", TWO_EQUAL_TILES}, {"subtxt", "someone's"}}},
                            .typed = "sub/ab\n",
                            .console = BANNER + PROMPT + REPORTED + closing(),
                            .written = {{"sub/ab.txt", twoEqualTilesReport("sub/ab")}}},
                    RunCase{.name = "ReportOfATwoCharacterNameWithBackslashes",
                            .platform = onlyWindows("a Windows name"),
                            .makeFiles = Files{.files = {{"sub/ab", TWO_EQUAL_TILES}, {"subtxt", "someone's"}}},
                            .typed = "sub\\ab\n",
                            .console = BANNER + PROMPT + REPORTED + closing(),
                            .written = {{"sub/ab.txt", twoEqualTilesReport("sub\\ab")}}},
                    // subG.bin would tell the tiles apart.
                    RunCase{.name = "NoCompanionOfAThreeCharacterName",
                            .makeFiles = Files{.files = {{"sub/abc", TWO_EQUAL_TILES},
                                                         {"subG.bin", actsLikeBytes({1, 2})}}},
                            .typed = "sub/abc\n",
                            .console = BANNER + PROMPT + REPORTED + closing(),
                            .written = {{"sub/txt", twoEqualTilesReport("sub/abc")}}}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Names as users type and drop them, outside ASCII, and on Windows with a
// drive letter, backslashes, in either case, or in the console's code
// page: the tool opens the file and names the report beside it.

// A run on `file`, two equal tiles below the folder, typed as `typed`; the
// report goes to `report`, its header giving `shown`.
RunCase typedName(std::string name, const std::string& file, const std::string& typed, const std::string& shown,
                  const std::string& report, Platform platform = {}) {
    return RunCase{.name = std::move(name),
                   .platform = std::move(platform),
                   .makeFiles = Files{.files = {{file, TWO_EQUAL_TILES}}},
                   .typed = typed + "\n",
                   .console = BANNER + PROMPT + REPORTED + closing(),
                   .written = {{report, twoEqualTilesReport(shown)}}};
}

INSTANTIATE_TEST_SUITE_P(
    Names, ToolRun,
    testing::Values(
        typedName("Accented", "J\u00fcrgen.bin", "J\u00fcrgen.bin", "J\u00fcrgen.bin", "J\u00fcrgen.txt"),
        typedName("JapaneseFolderAndFile", "\u30e6\u30fc\u30b6\u30fc/\u30bf\u30a4\u30eb.bin",
                  "\u30e6\u30fc\u30b6\u30fc/\u30bf\u30a4\u30eb.bin", "\u30e6\u30fc\u30b6\u30fc/\u30bf\u30a4\u30eb.bin",
                  "\u30e6\u30fc\u30b6\u30fc/\u30bf\u30a4\u30eb.txt"),
        typedName("DriveLetterAndBackslashes", "maps/page1.bin", "%FOLDER%\\maps\\page1.bin",
                  "%FOLDER%\\maps\\page1.bin", "maps/page1.txt", onlyWindows("a Windows name")),
        // Piped text that is not UTF-8 is in the console's code page: 0x81 is
        // ü in the DOS code page 437.
        typedName("InTheConsoleCodePage", "J\u00fcrgen.bin", "J\x81rgen.bin", "J\u00fcrgen.bin", "J\u00fcrgen.txt",
                  onlyWindows("a Windows name")),
        typedName("OtherCase", "page1.bin", "PAGE1.BIN", "PAGE1.BIN", "PAGE1.txt", onlyWindows("a Windows name")),
        // PAGE1.txt would be the input itself.
        typedName("InputNamedTxtInOtherCase", "page1.txt", "PAGE1.TXT", "PAGE1.TXT", "PAGE1.TXT.txt",
                  onlyWindows("a Windows name"))),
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

// ---------------------------------------------------------------------------
// Paths on the command line, as a file dropped onto the program, "Send to"
// and scripts hand them over: analysed in turn, each shown as if typed at
// the prompt, and they set the exit status. What is typed is read as a path
// only when no path is given.

std::string typedPath(const std::string& path) {
    return PROMPT + path + "\n";
}

// The closing without the pause.
const std::string CLOSING_WITHOUT_PAUSE = "\n ";

INSTANTIATE_TEST_SUITE_P(
    PathArguments, ToolRun,
    testing::Values(
        RunCase{.name = "OnePath",
                .makeFiles = TILES,
                .arguments = {"tiles.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("tiles.bin") + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{
            .name = "RefusedThenGood",
            .makeFiles = TILES,
            .arguments = {"missing.bin", "tiles.bin"},
            .typed = "tiles.bin\n",
            .console = BANNER + typedPath("missing.bin") + CANNOT_READ + typedPath("tiles.bin") + REPORTED + closing(),
            .status = "exit status 1",
            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "GoodThenNoDuplicates",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"empty.bin", ""}}},
                .arguments = {"tiles.bin", "empty.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("tiles.bin") + REPORTED + "\n" + typedPath("empty.bin") + G_NOT_FOUND +
                           READ_AND_SEARCH + NO_DUPLICATES + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "WrongFormatLast",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"twelve.bin", std::string(12, 'a')}}},
                .arguments = {"tiles.bin", "twelve.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("tiles.bin") + REPORTED + "\n" + typedPath("twelve.bin") + WRONG_FORMAT +
                           closing(),
                .status = "exit status 1",
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "WithSpaces",
                .makeFiles = Files{.files = {{"My Hacks/level 1.bin", TWO_EQUAL_TILES}}},
                .arguments = {"My Hacks/level 1.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("My Hacks/level 1.bin") + REPORTED + closing(),
                .written = {{"My Hacks/level 1.txt", twoEqualTilesReport("My Hacks/level 1.bin")}}},
        RunCase{.name = "OutsideAscii",
                .makeFiles = Files{.files = {{"J\u00fcrgen \u30bf\u30a4\u30eb.bin", TWO_EQUAL_TILES}}},
                .arguments = {"J\u00fcrgen \u30bf\u30a4\u30eb.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("J\u00fcrgen \u30bf\u30a4\u30eb.bin") + REPORTED + closing(),
                .written = {{"J\u00fcrgen \u30bf\u30a4\u30eb.txt",
                             twoEqualTilesReport("J\u00fcrgen \u30bf\u30a4\u30eb.bin")}}},
        // Quotes in an argument are the file name's own.
        RunCase{.name = "QuotesAreNotRemoved",
                .makeFiles = TILES,
                .arguments = {"\"tiles.bin\""},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("\"tiles.bin\"") + CANNOT_READ + closing(),
                .status = "exit status 1"},
        RunCase{.name = "Folder",
                .makeFiles = Files{.folders = {"somedir.bin"}},
                .arguments = {"somedir.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("somedir.bin") + CANNOT_READ + closing(),
                .status = "exit status 1"},
        // The file is there: only the limit refuses it.
        RunCase{.name = "OverTheLimit",
                .makeFiles = Files{.files = {{OVER_THE_LIMIT, TWO_EQUAL_TILES}}},
                .arguments = {OVER_THE_LIMIT},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath(OVER_THE_LIMIT) + CANNOT_READ + closing(),
                .status = "exit status 1"},
        RunCase{.name = "TwoThousandBytes",
                .platform = onlyPosix("a name that is not UTF-8"),
                .makeFiles = Files{.files = {{TWO_THOUSAND_BYTES, TWO_EQUAL_TILES}}},
                .arguments = {TWO_THOUSAND_BYTES},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath(TWO_THOUSAND_BYTES) + REPORTED + closing(),
                .written = {{TWO_THOUSAND_BYTES.substr(0, 1997) + "txt", twoEqualTilesReport(TWO_THOUSAND_BYTES)}}},
        RunCase{.name = "TwoThousandAndOneBytes",
                .platform = onlyPosix("a name that is not UTF-8"),
                .makeFiles = Files{.files = {{TWO_THOUSAND_AND_ONE_BYTES, TWO_EQUAL_TILES}}},
                .arguments = {TWO_THOUSAND_AND_ONE_BYTES},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath(TWO_THOUSAND_AND_ONE_BYTES) + CANNOT_READ + closing(),
                .status = "exit status 1"},
        RunCase{
            .name = "ReportNotCreated",
            .makeFiles = Files{.folders = {"tiles.txt"}, .files = {{"tiles.bin", TWO_EQUAL_TILES}}},
            .arguments = {"tiles.bin"},
            .typed = "tiles.bin\n",
            .console = BANNER + typedPath("tiles.bin") + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED + closing(),
            .status = "exit status 1"},
        RunCase{.name = "NoPauseWithAPath",
                .makeFiles = TILES,
                .arguments = {"--no-pause", "tiles.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("tiles.bin") + REPORTED + CLOSING_WITHOUT_PAUSE,
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "NoPauseWithoutAPathAsksForOne",
                .makeFiles = TILES,
                .arguments = {"--no-pause"},
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + CLOSING_WITHOUT_PAUSE,
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "NoPathAsksForOne",
                .makeFiles = TILES,
                .typed = "tiles.bin\n",
                .console = BANNER + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        RunCase{.name = "DashDashBeforeAPathThatLooksLikeAnOption",
                .makeFiles = Files{.files = {{"-odd.bin", TWO_EQUAL_TILES}}},
                .arguments = {"--no-pause", "--", "-odd.bin"},
                .typed = "tiles.bin\n",
                .console = BANNER + typedPath("-odd.bin") + REPORTED + CLOSING_WITHOUT_PAUSE,
                .written = {{"-odd.txt", twoEqualTilesReport("-odd.bin")}}}),
    testing::PrintToStringParamName());

// Every path of a run is an input of every analysis of it, whatever it is
// named and wherever a report's name leads: no report is written over a
// later path, and no cleanup takes one for a leftover draft.

const std::string DRAFT_NAMED_MAP16 = ".x.txt.0123456789ab.tilesift-tmp";
const std::string OLD_REPORT = "the previous report";
const std::string THREE_EQUAL_TILES = map16Bytes({9, 9, 9});

std::string threeEqualTilesReport(std::string_view path) {
    return reportHead(path, 3, 1) + "\n        0    | 1, 2\n" + SEPARATOR;
}

INSTANTIATE_TEST_SUITE_P(
    LaterPaths, ToolRun,
    testing::Values(
        // Named as a leftover draft of the first file's report would be, and
        // old enough to be one.
        RunCase{.name = "NamedLikeADraftOfAnEarlierReport",
                .makeFiles =
                    [](const fs::path& folder) {
                        Files{.files = {{"x.bin", TWO_EQUAL_TILES}, {DRAFT_NAMED_MAP16, TWO_EQUAL_TILES}}}(folder);
                        fs::last_write_time(folder / DRAFT_NAMED_MAP16, fs::file_time_type::clock::now() - 1h);
                    },
                .arguments = {"--no-pause", "x.bin", DRAFT_NAMED_MAP16},
                .console = BANNER + typedPath("x.bin") + REPORTED + "\n" + typedPath(DRAFT_NAMED_MAP16) + REPORTED +
                           CLOSING_WITHOUT_PAUSE,
                .written = {{"x.txt", twoEqualTilesReport("x.bin")},
                            {".x.txt.0123456789ab.tilesift-txt", twoEqualTilesReport(DRAFT_NAMED_MAP16)}}},
        // `ln -s b.bin a.txt`: the first report goes beside the first file
        // under its other name, and the second file is read as it was.
        RunCase{.name = "AReportNameLinkedToALaterPath",
                .makeFiles = Files{.files = {{"a.bin", TWO_EQUAL_TILES}, {"b.bin", THREE_EQUAL_TILES}},
                                   .links = {{"a.txt", "b.bin"}}},
                .arguments = {"--no-pause", "a.bin", "b.bin"},
                .console = BANNER + typedPath("a.bin") + REPORTED + "\n" + typedPath("b.bin") + REPORTED +
                           CLOSING_WITHOUT_PAUSE,
                .written = {{"a.bin.txt", twoEqualTilesReport("a.bin")}, {"b.txt", threeEqualTilesReport("b.bin")}}},
        // `tilesift dir/*` over a folder that holds earlier reports: each
        // report given as a path stays, and the new ones go beside them.
        RunCase{.name = "EarlierReportsAmongThePaths",
                .makeFiles = Files{.files = {{"dir/a.bin", TWO_EQUAL_TILES},
                                             {"dir/a.txt", OLD_REPORT},
                                             {"dir/b.bin", THREE_EQUAL_TILES},
                                             {"dir/b.txt", OLD_REPORT}}},
                .arguments = {"--no-pause", "dir/a.bin", "dir/a.txt", "dir/b.bin", "dir/b.txt"},
                .console = BANNER + typedPath("dir/a.bin") + REPORTED + "\n" + typedPath("dir/a.txt") + WRONG_FORMAT +
                           typedPath("dir/b.bin") + REPORTED + "\n" + typedPath("dir/b.txt") + WRONG_FORMAT +
                           CLOSING_WITHOUT_PAUSE,
                .status = "exit status 1",
                .written = {{"dir/a.bin.txt", twoEqualTilesReport("dir/a.bin")},
                            {"dir/b.bin.txt", threeEqualTilesReport("dir/b.bin")}}}),
    testing::PrintToStringParamName());

// Options that end the run before any file: nothing on the console but
// their text, no pause, and nothing written.

const std::string USAGE_LINE =
    "Usage: tilesift [--no-pause] [--first-tile NUMBER] [--page-map] [--vram FILE --cgram FILE [--backdrop COLOUR]] "
    "[--] [PATH...]\n";

RunCase option(std::string name, std::vector<std::string> arguments, std::string console, std::string errors,
               std::string status) {
    return RunCase{.name = std::move(name),
                   .makeFiles = TILES,
                   .arguments = std::move(arguments),
                   .typed = "tiles.bin\n",
                   .console = std::move(console),
                   .match = Match::beginning,
                   .errors = std::move(errors),
                   .status = std::move(status)};
}

INSTANTIATE_TEST_SUITE_P(
    Options, ToolRun,
    testing::Values(option("Help", {"--help"}, USAGE_LINE, "", "exit status 0"),
                    option("HelpWithAPath", {"tiles.bin", "--help"}, USAGE_LINE, "", "exit status 0"),
                    option("Version", {"--version"}, "tilesift " TILESIFT_VERSION "\n", "", "exit status 0"),
                    option("UnknownOption", {"--frobnicate", "tiles.bin"}, "",
                           "tilesift: unknown option --frobnicate\n\n" + USAGE_LINE, "exit status 2"),
                    option("SingleDashOption", {"-x"}, "", "tilesift: unknown option -x\n\n" + USAGE_LINE,
                           "exit status 2")),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Tile numbers as Lunar Magic shows them: --first-tile NUMBER.

// The six tiles of page1.bin: tiles 1, 3 and 5 equal, and 2 and 4.
const Files SIX_TILES{.files = {{"page1.bin", map16Bytes({0x10, 0x20, 0x30, 0x20, 0x30, 0x20})}}};

// A run on two equal tiles with `arguments` before the path tiles.bin: the
// report names its first tile `firstTile` and has the row `row`.
RunCase firstTileRow(std::string name, std::vector<std::string> arguments, const std::string& firstTile,
                     const std::string& row) {
    arguments.push_back("tiles.bin");
    return RunCase{
        .name = std::move(name),
        .makeFiles = TILES,
        .arguments = std::move(arguments),
        .console = BANNER + typedPath("tiles.bin") + REPORTED + closing(),
        .written = {{"tiles.txt", reportHeadFrom("tiles.bin", 2, 1, firstTile) + "\n" + row + "\n" + SEPARATOR}}};
}

INSTANTIATE_TEST_SUITE_P(
    FirstTile, ToolRun,
    testing::Values(
        RunCase{.name = "NumbersTheReport",
                .makeFiles = SIX_TILES,
                .arguments = {"--first-tile", "0x200", "page1.bin"},
                .console = BANNER + typedPath("page1.bin") + REPORTED + closing(),
                .written = {{"page1.txt", reportHeadFrom("page1.bin", 6, 2, "200") + "\n        201  | 203, 205\n" +
                                              SEPARATOR + "\n        202  | 204\n" + SEPARATOR}}},
        // The fill after a number goes with the number printed.
        firstTileRow("DollarAndEquals", {"--first-tile=$FFF"}, "FFF", "        FFF  | 1000"),
        firstTileRow("UpperCasePrefixAndLeadingZeros", {"--first-tile", "0X0000ffff"}, "FFFF", "        FFFF | 10000"),
        firstTileRow("Bare", {"--first-tile", "1f"}, "1F", "        1F   | 20"),
        firstTileRow("Zero", {"--first-tile", "0"}, "0", "        0    | 1"),
        firstTileRow("LastOneCounts", {"--first-tile", "100", "--first-tile=0x00FE"}, "FE", "        FE   | FF"),
        firstTileRow("LastTileIs7FFFFFFF", {"--first-tile", "7ffffffe"}, "7FFFFFFE", "        7FFFFFFE | 7FFFFFFF"),
        // One tile too many for tile numbers: refused as a file of too many tiles.
        RunCase{.name = "LastTileBeyond7FFFFFFF",
                .makeFiles = TILES,
                .arguments = {"--first-tile", "7FFFFFFF", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + WRONG_FORMAT + closing(),
                .status = "exit status 1"},
        // At the prompt it applies to every path typed.
        RunCase{.name = "AtThePrompt",
                .makeFiles = Files{.files = {{"big.bin", map16Bytes({7, 7, 7})}, {"tiles.bin", TWO_EQUAL_TILES}}},
                .arguments = {"--first-tile", "$7FFFFFFE"},
                .typed = "big.bin\ntiles.bin\n",
                .console = BANNER + PROMPT + WRONG_FORMAT + PROMPT + REPORTED + closing(),
                .written = {{"tiles.txt", reportHeadFrom("tiles.bin", 2, 1, "7FFFFFFE") +
                                              "\n        7FFFFFFE | 7FFFFFFF\n" + SEPARATOR}}},
        RunCase{
            .name = "NoDuplicates",
            .makeFiles = EMPTY_FILE,
            .arguments = {"--first-tile", "200", "empty.bin"},
            .console = BANNER + typedPath("empty.bin") + G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES + closing()}),
    testing::PrintToStringParamName());

// A value --first-tile does not take: refused like an unknown option, with
// nothing analysed.
RunCase invalidValue(std::string name, std::vector<std::string> arguments, const std::string& shown) {
    return option(std::move(name), std::move(arguments), "",
                  "tilesift: invalid value for --first-tile: " + shown + "\n\n" + USAGE_LINE, "exit status 2");
}

INSTANTIATE_TEST_SUITE_P(
    InvalidFirstTile, ToolRun,
    testing::Values(invalidValue("Missing", {"tiles.bin", "--first-tile"}, ""),
                    invalidValue("Empty", {"--first-tile=", "tiles.bin"}, ""),
                    invalidValue("Minus", {"--first-tile", "-200", "tiles.bin"}, "-200"),
                    invalidValue("Plus", {"--first-tile=+200", "tiles.bin"}, "+200"),
                    invalidValue("BarePrefix", {"--first-tile", "0x", "tiles.bin"}, "0x"),
                    invalidValue("BareDollar", {"--first-tile", "$", "tiles.bin"}, "$"),
                    invalidValue("NotHexadecimal", {"--first-tile", "20g", "tiles.bin"}, "20g"),
                    invalidValue("Beyond7FFFFFFF", {"--first-tile", "80000000", "tiles.bin"}, "80000000"),
                    invalidValue("AnOptionAfterIt", {"--first-tile", "--no-pause", "tiles.bin"}, "--no-pause"),
                    invalidValue("WinsOverHelp", {"--help", "--first-tile=0x-1"}, "0x-1"),
                    // An unknown option still wins.
                    option("UnknownOptionStillWins", {"--first-tile", "zz", "--frobnicate", "tiles.bin"}, "",
                           "tilesift: unknown option --frobnicate\n\n" + USAGE_LINE, "exit status 2")),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// The page map: --page-map. Written after the report, beside it, all or
// nothing; one that fails leaves the report and fails the path.

INSTANTIATE_TEST_SUITE_P(
    PageMap, ToolRun,
    testing::Values(
        RunCase{.name = "AfterTheReport",
                .makeFiles = TILES,
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .pageMaps = {{"tiles.html", "tiles.bin"}}},
        RunCase{.name = "AtThePromptWithAFirstTile",
                .makeFiles = SIX_TILES,
                .arguments = {"--page-map", "--first-tile", "1F0"},
                .typed = "%FOLDER%/page1.bin\n",
                .console = BANNER + PROMPT + REPORTED + PAGE_MAP_CREATED + closing(),
                .written = {{"page1.txt", reportHeadFrom("%FOLDER%/page1.bin", 6, 2, "1F0") +
                                              "\n        1F1  | 1F3, 1F5\n" + SEPARATOR + "\n        1F2  | 1F4\n" +
                                              SEPARATOR}},
                .pageMaps = {{"page1.html", "%FOLDER%/page1.bin"}}},
        // The path is shown as text.
        RunCase{.name = "PathWithMarkup",
                .platform = onlyPosix("a name Windows does not allow"),
                .makeFiles = Files{.files = {{"<b>&'\".bin", TWO_EQUAL_TILES}}},
                .arguments = {"--page-map", "<b>&'\".bin"},
                .console = BANNER + typedPath("<b>&'\".bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                .written = {{"<b>&'\".txt", twoEqualTilesReport("<b>&'\".bin")}},
                .pageMaps = {{"<b>&'\".html", "&lt;b&gt;&amp;&#39;&quot;.bin"}}},
        RunCase{.name = "ExistingPageMapIsReplaced",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tiles.html", std::string(400000, 'o')}}},
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .pageMaps = {{"tiles.html", "tiles.bin"}}},
        // Its name leads to an input file: the path followed by ".html".
        RunCase{.name = "NameLinksToTheInput",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}}, .links = {{"tiles.html", "tiles.bin"}}},
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .pageMaps = {{"tiles.bin.html", "tiles.bin"}}},
        RunCase{.name = "NameLinksToTheCompanion",
                .makeFiles = Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tilesG.bin", actsLikeBytes({1, 1})}},
                                   .links = {{"tiles.html", "tilesG.bin"}}},
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + G_FOUND + READ_AND_SEARCH + REPORT_CREATED +
                           PAGE_MAP_CREATED + closing(),
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                .pageMaps = {{"tiles.bin.html", "tiles.bin"}}},
        RunCase{.name = "NameIsAFolder",
                .makeFiles = Files{.folders = {"tiles.html"}, .files = {{"tiles.bin", TWO_EQUAL_TILES}}},
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_NOT_CREATED + closing(),
                .status = "exit status 1",
                .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
        // The report fits under the file size limit, the page map does not.
        RunCase{.name = "NotWrittenKeepsTheReport",
                .makeFiles = Files{.files = {{"many.bin", fortyPairs()}, {"many.html", "the previous page map"}}},
                .arguments = {"--page-map", "many.bin"},
                .limits = {.failingWritesBeyond = 8192},
                .console = BANNER + typedPath("many.bin") + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED +
                           PAGE_MAP_NOT_WRITTEN + closing(),
                .status = "exit status 1",
                .written = {{"many.txt", [] {
                                 std::string report = reportHead("many.bin", 80, 40);
                                 for (std::size_t pair = 0; pair < 40; ++pair) {
                                     report += "\n        " + upperHex(2 * pair) +
                                               std::string(4 - upperHex(2 * pair).size(), ' ') + " | " +
                                               upperHex(2 * pair + 1) + "\n" + SEPARATOR;
                                 }
                                 return report;
                             }()}}},
        RunCase{.name = "NoneWithoutDuplicates",
                .makeFiles = EMPTY_FILE,
                .arguments = {"--page-map", "empty.bin"},
                .console = BANNER + typedPath("empty.bin") + G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES +
                           closing()},
        RunCase{.name = "NoneWithoutAReport",
                .makeFiles = Files{.folders = {"tiles.txt"}, .files = {{"tiles.bin", TWO_EQUAL_TILES}}},
                .arguments = {"--page-map", "tiles.bin"},
                .console = BANNER + typedPath("tiles.bin") + G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED +
                           closing(),
                .status = "exit status 1"},
        // Each path gets its own; a failed one fails the run's status.
        RunCase{.name = "SeveralPaths",
                .makeFiles = Files{.folders = {"b.html"}, .files = {{"a.bin", TWO_EQUAL_TILES}, {"b.bin", TWO_EQUAL_TILES}}},
                .arguments = {"--page-map", "a.bin", "b.bin"},
                .console = BANNER + typedPath("a.bin") + REPORTED + PAGE_MAP_CREATED + "\n" + typedPath("b.bin") +
                           REPORTED + PAGE_MAP_NOT_CREATED + closing(),
                .status = "exit status 1",
                .written = {{"a.txt", twoEqualTilesReport("a.bin")}, {"b.txt", twoEqualTilesReport("b.bin")}},
                .pageMaps = {{"a.html", "a.bin"}}}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// The dumps that the page map draws tiles from: --vram FILE --cgram FILE
// [--backdrop COLOUR]. Both are read once, before the first path; one that
// cannot be used refuses the command line, naming it. They are inputs, which
// no output is written over.

// Bytes that differ from one place to the next, so that a dump cut short or
// shifted shows.
std::string dumpBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + seed) % 251);
    }
    return bytes;
}

const std::string VIDEO_MEMORY_DUMP = dumpBytes(65536, 1);
const std::string COLOUR_DUMP = dumpBytes(512, 2);

const Files TILES_AND_DUMPS{
    .files = {{"tiles.bin", TWO_EQUAL_TILES}, {"vram.bin", VIDEO_MEMORY_DUMP}, {"cgram.bin", COLOUR_DUMP}}};

// The two equal tiles with the dumps `files` beside them.
Files tilesWith(std::vector<std::pair<std::string, std::string>> files) {
    files.emplace_back("tiles.bin", TWO_EQUAL_TILES);
    return Files{.files = std::move(files)};
}

std::string notVideoMemory(const std::string& shown) {
    return "tilesift: " + shown + " is not a video memory dump of 65536 bytes";
}

std::string notColours(const std::string& shown) {
    return "tilesift: " + shown + " is not a colour dump of 512 bytes";
}

// A command line refused with `message`: the usage follows it on standard
// error, nothing is analysed or written, and there is no pause.
RunCase refusedDumps(std::string name, std::function<void(const fs::path& folder)> makeFiles,
                     std::vector<std::string> arguments, const std::string& message, Platform platform = {}) {
    return RunCase{.name = std::move(name),
                   .platform = std::move(platform),
                   .makeFiles = std::move(makeFiles),
                   .arguments = std::move(arguments),
                   .typed = "tiles.bin\n",
                   .match = Match::beginning,
                   .errors = message + "\n\n" + USAGE_LINE,
                   // Refused at once: a run that waited on a FIFO or read a device
                   // to its end would be killed.
                   .status = "exit status 2"};
}

INSTANTIATE_TEST_SUITE_P(
    DumpRefused, ToolRun,
    testing::Values(
        refusedDumps("VideoMemoryOneByteShort",
                     tilesWith({{"vram.bin", VIDEO_MEMORY_DUMP.substr(1)}, {"cgram.bin", COLOUR_DUMP}}),
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory("vram.bin")),
        refusedDumps("VideoMemoryOneByteLong",
                     tilesWith({{"vram.bin", VIDEO_MEMORY_DUMP + "x"}, {"cgram.bin", COLOUR_DUMP}}),
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory("vram.bin")),
        refusedDumps("ColoursOneByteShort",
                     tilesWith({{"vram.bin", VIDEO_MEMORY_DUMP}, {"cgram.bin", COLOUR_DUMP.substr(1)}}),
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"}, notColours("cgram.bin")),
        refusedDumps("ColoursOneByteLong",
                     tilesWith({{"vram.bin", VIDEO_MEMORY_DUMP}, {"cgram.bin", COLOUR_DUMP + "x"}}),
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"}, notColours("cgram.bin")),
        refusedDumps("VideoMemoryMissing", TILES_AND_DUMPS,
                     {"--vram", "missing.bin", "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory("missing.bin")),
        refusedDumps(
            "VideoMemoryIsAFolder",
            [](const fs::path& folder) {
                Files{.folders = {"vram"},
                      .files = {{"tiles.bin", TWO_EQUAL_TILES}, {"cgram.bin", COLOUR_DUMP}}}(folder);
            },
            {"--vram", "vram", "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory("vram")),
        refusedDumps(
            "ColoursIsAFifo",
            [](const fs::path& folder) {
                TILES_AND_DUMPS(folder);
                makeFifo(folder / "fifo.bin");
            },
            {"--vram", "vram.bin", "--cgram", "fifo.bin", "tiles.bin"}, notColours("fifo.bin"),
            onlyPosix("a FIFO of this system")),
        refusedDumps(
            "VideoMemoryIsADevice",
            [](const fs::path& folder) {
                TILES_AND_DUMPS(folder);
                makeZeroDevice(folder / "zero");
            },
            {"--vram", "zero", "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory("zero"),
            onlyPosix("a device of this system")),
        refusedDumps("ColoursIsAWindowsDevice", TILES_AND_DUMPS, {"--vram", "vram.bin", "--cgram", "NUL", "tiles.bin"},
                     notColours("NUL"), onlyWindows("a Windows device")),
        // The file is there: only the limit refuses it.
        refusedDumps("VideoMemoryOverThePathLimit",
                     tilesWith({{OVER_THE_LIMIT, VIDEO_MEMORY_DUMP}, {"cgram.bin", COLOUR_DUMP}}),
                     {"--vram", OVER_THE_LIMIT, "--cgram", "cgram.bin", "tiles.bin"}, notVideoMemory(OVER_THE_LIMIT)),
        refusedDumps("EmptyVideoMemoryPath", TILES_AND_DUMPS, {"--vram=", "--cgram", "cgram.bin", "tiles.bin"},
                     notVideoMemory("''")),
        refusedDumps("EmptyColoursPath", TILES_AND_DUMPS, {"tiles.bin", "--vram", "vram.bin", "--cgram", ""},
                     notColours("''")),
        refusedDumps("BothWrongTheVideoMemoryIsNamed", TILES_AND_DUMPS,
                     {"--cgram", "vram.bin", "--vram", "cgram.bin", "tiles.bin"}, notVideoMemory("cgram.bin")),
        // Given twice, the last counts: the first is not even looked at.
        refusedDumps("TheLastOfTwoIsRead",
                     tilesWith({{"vram.bin", VIDEO_MEMORY_DUMP}, {"cgram.bin", COLOUR_DUMP}, {"short.bin", "x"}}),
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "--vram=short.bin", "tiles.bin"},
                     notVideoMemory("short.bin"))),
    testing::PrintToStringParamName());

// The options' shapes, refused before any file is opened, and the order in
// which refusals win when several apply.
INSTANTIATE_TEST_SUITE_P(
    DumpOptionsRefused, ToolRun,
    testing::Values(
        refusedDumps("VideoMemoryAlone", TILES_AND_DUMPS, {"--vram", "vram.bin", "tiles.bin"},
                     "tilesift: --vram needs --cgram"),
        refusedDumps("ColoursAlone", TILES_AND_DUMPS, {"--page-map", "--cgram=cgram.bin", "tiles.bin"},
                     "tilesift: --cgram needs --vram"),
        refusedDumps("BackdropAlone", TILES_AND_DUMPS, {"--backdrop", "#000000", "tiles.bin"},
                     "tilesift: --backdrop needs --vram and --cgram"),
        refusedDumps("BackdropAloneWithABadValue", TILES_AND_DUMPS, {"--backdrop", "black", "tiles.bin"},
                     "tilesift: --backdrop needs --vram and --cgram"),
        refusedDumps("BadBackdrop", TILES_AND_DUMPS,
                     {"--vram", "vram.bin", "--cgram", "cgram.bin", "--backdrop", "$8000", "tiles.bin"},
                     "tilesift: invalid value for --backdrop: $8000"),
        // --cgram is the video memory's path here.
        refusedDumps("VideoMemoryTakesTheNextArgument", TILES_AND_DUMPS,
                     {"--vram", "--cgram", "cgram.bin", "tiles.bin"}, "tilesift: --vram needs --cgram"),
        refusedDumps("UnknownOptionFirst", TILES_AND_DUMPS, {"--vram", "vram.bin", "--backdrop=x", "--frobnicate"},
                     "tilesift: unknown option --frobnicate"),
        refusedDumps("ShapeBeforeBadBackdrop", TILES_AND_DUMPS, {"--backdrop=x", "--cgram", "cgram.bin", "tiles.bin"},
                     "tilesift: --cgram needs --vram"),
        refusedDumps("ShapeBeforeInvalidFirstTile", TILES_AND_DUMPS, {"--first-tile", "zz", "--vram", "vram.bin"},
                     "tilesift: --vram needs --cgram"),
        refusedDumps("BadBackdropBeforeInvalidFirstTile", TILES_AND_DUMPS,
                     {"--first-tile", "zz", "--vram", "vram.bin", "--cgram", "cgram.bin", "--backdrop", "#12345"},
                     "tilesift: invalid value for --backdrop: #12345"),
        refusedDumps("InvalidFirstTileBeforeTheDumps", TILES_AND_DUMPS,
                     {"--vram", "missing.bin", "--cgram", "missing.bin", "--first-tile", "zz", "tiles.bin"},
                     "tilesift: invalid value for --first-tile: zz"),
        // --help and --version end the run before the dumps are opened.
        option("HelpWithAMissingDump", {"--vram", "missing.bin", "--cgram", "missing.bin", "--help"}, USAGE_LINE, "",
               "exit status 0"),
        option("VersionWithAMissingDump", {"--version", "--vram", "missing.bin", "--cgram", "missing.bin"},
               "tilesift " TILESIFT_VERSION "\n", "", "exit status 0")),
    testing::PrintToStringParamName());

// Runs with the dumps read: each path with duplicates gets its page map.
// Such a page map carries the video memory that it draws from, more than
// the everyday limit on what a run writes.
constexpr RunLimits WITH_PICTURES{.failingWritesBeyond = 4 * RUNAWAY_OUTPUT};

INSTANTIATE_TEST_SUITE_P(
    DumpsRead, ToolRun,
    testing::Values(RunCase{.name = "TurnThePageMapOn",
                            .makeFiles = TILES_AND_DUMPS,
                            .arguments = {"--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                            .pageMaps = {{"tiles.html", "tiles.bin"}}},
                    RunCase{.name = "WithEqualsABackdropAndThePageMapAsked",
                            .makeFiles = TILES_AND_DUMPS,
                            .arguments = {"--backdrop", "#102030", "--cgram=cgram.bin", "--page-map", "--vram=vram.bin",
                                          "--backdrop=$5B9F", "tiles.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                            .pageMaps = {{"tiles.html", "tiles.bin"}}},
                    // Only the last of each is read: the first are not even there.
                    RunCase{.name = "OnlyTheLastOfEachIsRead",
                            .makeFiles = TILES_AND_DUMPS,
                            .arguments = {"--vram", "missing.bin", "--cgram=missing.bin", "--vram", "vram.bin",
                                          "--cgram", "cgram.bin", "tiles.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                            .pageMaps = {{"tiles.html", "tiles.bin"}}},
                    RunCase{
                        .name = "SeveralPaths",
                        .makeFiles = Files{.files = {{"a.bin", TWO_EQUAL_TILES},
                                                     {"empty.bin", ""},
                                                     {"b.bin", TWO_EQUAL_TILES},
                                                     {"vram.bin", VIDEO_MEMORY_DUMP},
                                                     {"cgram.bin", COLOUR_DUMP}}},
                        .arguments = {"--vram", "vram.bin", "--cgram", "cgram.bin", "a.bin", "empty.bin", "b.bin"},
                        .limits = WITH_PICTURES,
                        .console = BANNER + typedPath("a.bin") + REPORTED + PAGE_MAP_CREATED + "\n" +
                                   typedPath("empty.bin") + G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES + "\n" +
                                   typedPath("b.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                        .written = {{"a.txt", twoEqualTilesReport("a.bin")}, {"b.txt", twoEqualTilesReport("b.bin")}},
                        .pageMaps = {{"a.html", "a.bin"}, {"b.html", "b.bin"}}},
                    RunCase{.name = "AtThePrompt",
                            .makeFiles = TILES_AND_DUMPS,
                            .arguments = {"--vram", "vram.bin", "--cgram", "cgram.bin"},
                            .typed = "missing.bin\ntiles.bin\n",
                            .limits = WITH_PICTURES,
                            .console = BANNER + PROMPT + CANNOT_READ + PROMPT + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                            .pageMaps = {{"tiles.html", "tiles.bin"}}},
                    RunCase{.name = "PathsOutsideAscii",
                            .makeFiles = tilesWith({{"vid\u00e9o.bin", VIDEO_MEMORY_DUMP},
                                                    {"\u8272/\u30d1\u30ec\u30c3\u30c8.bin", COLOUR_DUMP}}),
                            .arguments = {"--vram", "vid\u00e9o.bin", "--cgram", "\u8272/\u30d1\u30ec\u30c3\u30c8.bin",
                                          "tiles.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("tiles.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                            .pageMaps = {{"tiles.html", "tiles.bin"}}}),
    testing::PrintToStringParamName());

// The backdrop given reaches the page map, as the colour it names: the
// page says it in its backdrop attribute, or has none without it.
struct BackdropCase {
    std::string name;
    std::vector<std::string> arguments;  // before the dumps and the path
    std::string attribute;               // empty: none
};

class BackdropInThePageMap : public testing::TestWithParam<BackdropCase> {};

TEST_P(BackdropInThePageMap, IsTheColourGiven) {
    TempDir folder;
    TILES_AND_DUMPS(folder.path());
    std::vector<std::string> command = toolUnderTest().command;
    command.insert(command.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    command.insert(command.end(), {"--no-pause", "--vram", "vram.bin", "--cgram", "cgram.bin", "tiles.bin"});

    const ProgramRun run = runProgram(command, folder.path(), "", WITH_PICTURES);

    ASSERT_EQ(run.status, "exit status 0") << run.console << run.errors;
    const std::string page = readFile(folder / "tiles.html");
    if (GetParam().attribute.empty()) {
        EXPECT_EQ(page.find("data-backdrop"), std::string::npos);
    } else {
        EXPECT_NE(page.find(GetParam().attribute), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(DumpsRead, BackdropInThePageMap,
                         testing::Values(BackdropCase{"None", {}, ""},
                                         BackdropCase{"Rgb", {"--backdrop", "#a0b1C2"}, "data-backdrop=\"A0B1C2\""},
                                         // Red 31, green 28, blue 22, each widened to 8 bits.
                                         BackdropCase{"Bgr555", {"--backdrop=0x5B9F"}, "data-backdrop=\"FFE7B5\""}),
                         testing::PrintToStringParamName());

// A dump where the report or the page map would go stays as it is: the
// output goes to the Map16 file's path followed by ".txt" or ".html".
INSTANTIATE_TEST_SUITE_P(
    DumpsAreInputs, ToolRun,
    testing::Values(RunCase{.name = "VideoMemoryNamedLikeTheReport",
                            .makeFiles = Files{.files = {{"x.bin", TWO_EQUAL_TILES},
                                                         {"x.txt", VIDEO_MEMORY_DUMP},
                                                         {"cgram.bin", COLOUR_DUMP}}},
                            .arguments = {"--vram", "x.txt", "--cgram", "cgram.bin", "x.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("x.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"x.bin.txt", twoEqualTilesReport("x.bin")}},
                            .pageMaps = {{"x.html", "x.bin"}}},
                    RunCase{.name = "ColoursNamedLikeThePageMap",
                            .makeFiles = Files{.files = {{"x.bin", TWO_EQUAL_TILES},
                                                         {"vram.bin", VIDEO_MEMORY_DUMP},
                                                         {"x.html", COLOUR_DUMP}}},
                            .arguments = {"--vram", "vram.bin", "--cgram", "x.html", "x.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("x.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"x.txt", twoEqualTilesReport("x.bin")}},
                            .pageMaps = {{"x.bin.html", "x.bin"}}},
                    RunCase{.name = "HardLinkedAsTheReportAndThePageMap",
                            .makeFiles =
                                [](const fs::path& folder) {
                                    Files{.files = {{"x.bin", TWO_EQUAL_TILES},
                                                    {"vram.bin", VIDEO_MEMORY_DUMP},
                                                    {"cgram.bin", COLOUR_DUMP}}}(folder);
                                    fs::create_hard_link(folder / "vram.bin", folder / "x.txt");
                                    fs::create_hard_link(folder / "cgram.bin", folder / "x.html");
                                },
                            .arguments = {"--vram", "vram.bin", "--cgram", "cgram.bin", "x.bin"},
                            .limits = WITH_PICTURES,
                            .console = BANNER + typedPath("x.bin") + REPORTED + PAGE_MAP_CREATED + closing(),
                            .written = {{"x.bin.txt", twoEqualTilesReport("x.bin")}},
                            .pageMaps = {{"x.bin.html", "x.bin"}}}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Files that cannot be read or written as promised.

INSTANTIATE_TEST_SUITE_P(ReportWriteFailure, ToolRun,
                         testing::Values(RunCase{.name = "RemovesTheReportCutShort",
                                                 .makeFiles = Files{.files = {{"many.bin", fortyPairs()}}},
                                                 .typed = "many.bin\n",
                                                 .limits = {.failingWritesBeyond = 1024},
                                                 .console = BANNER + PROMPT + NOT_WRITTEN + closing()}),
                         testing::PrintToStringParamName());

// A file that delivers fewer bytes than its size promised: 4096 bytes when
// the tool measures it, cut to half of that right after.
INSTANTIATE_TEST_SUITE_P(
    ShortFile, ToolRun,
    testing::Values(RunCase{
        .name = "EndsTheRunWithoutASearch",
        .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
        .makeFiles = Files{.files = {{"short.bin", std::string(4096, 'x')}}},
        .typed = "short.bin\n",
        .console = BANNER + PROMPT + G_NOT_FOUND + "  Reading Map16 data...\n" + "  Error: The file cannot be read.\n" +
                   closing(),
        .stopAt = [](const SystemCallExit& call) { return measuredFileEndingIn(call, "/short.bin"); },
        .whileStopped = [](const fs::path& folder,
                           const StartedProgram&) { fs::resize_file(folder / "short.bin", 2048); }}),
    testing::PrintToStringParamName());

// Files that are not regular files are turned away at once, where they
// stand: a FIFO would hold the tool up until a writer or reader came, a
// device reads as empty or without end and takes any report. The devices
// are the test's own (makeDevice). Windows names a device its
// own way; there are no FIFOs there.
RunCase specialFile(std::string name, std::function<void(const fs::path& folder)> makeFiles, const std::string& typed,
                    const std::string& console, const std::string& report = "",
                    Platform platform = onlyPosix("a FIFO or a device of this system")) {
    RunCase special{.name = std::move(name),
                    .platform = std::move(platform),
                    .makeFiles = std::move(makeFiles),
                    .typed = typed + "\n",
                    .limits = {.seconds = 20},
                    .console = BANNER + PROMPT + console + closing(),
                    .within = 1s};
    if (!report.empty()) {
        special.written = {{report, twoEqualTilesReport(typed)}};
    }
    return special;
}

INSTANTIATE_TEST_SUITE_P(
    SpecialFiles, ToolRun,
    testing::Values(specialFile(
                        "FifoAsMap16File", [](const fs::path& folder) { makeFifo(folder / "fifo.bin"); }, "fifo.bin",
                        CANNOT_READ + PROMPT),
                    specialFile(
                        "DeviceAsMap16File", [](const fs::path& folder) { makeZeroDevice(folder / "zero.bin"); },
                        "zero.bin", CANNOT_READ + PROMPT),
                    specialFile(
                        "FifoAsCompanion",
                        [](const fs::path& folder) {
                            TILES(folder);
                            makeFifo(folder / "tilesG.bin");
                        },
                        "tiles.bin", REPORTED, "tiles.txt"),
                    // Empty, as an empty Map16 file's companion must be, but no file.
                    specialFile(
                        "DeviceAsCompanion",
                        [](const fs::path& folder) {
                            Files{.files = {{"empty.bin", ""}}, .links = {{"emptyG.bin", "device"}}}(folder);
                            makeNullDevice(folder / "device");
                        },
                        "empty.bin", G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES),
                    specialFile(
                        "FifoAsReport",
                        [](const fs::path& folder) {
                            TILES(folder);
                            makeFifo(folder / "tiles.txt");
                        },
                        "tiles.bin", G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED),
                    specialFile(
                        "DeviceAsReport",
                        [](const fs::path& folder) {
                            TILES(folder);
                            makeNullDevice(folder / "device");
                            fs::create_symlink("device", folder / "tiles.txt");
                        },
                        "tiles.bin", G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED),
                    specialFile(
                        "WindowsDeviceAsMap16File", [](const fs::path&) {}, "NUL", CANNOT_READ + PROMPT, "",
                        onlyWindows("a Windows device"))),
    testing::PrintToStringParamName());

// Writing that fails keeps the previous report or leaves none: never a
// report cut short, never a temporary file. "small" is a full file system,
// or a folder under a file size limit.
RunCase failedWrite(std::string name, Files files) {
    return RunCase{.name = std::move(name),
                   .makeFiles = std::move(files),
                   .fullFileSystem = true,
                   .typed = "small/many.bin\n",
                   .console = BANNER + PROMPT + NOT_WRITTEN + closing()};
}

INSTANTIATE_TEST_SUITE_P(
    FailedWrite, ToolRun,
    testing::Values(
        failedWrite("NoReportBefore", Files{.files = {{"small/many.bin", fortyPairs()}}}),
        failedWrite("PreviousReportKept",
                    Files{.files = {{"small/many.bin", fortyPairs()}, {"small/many.txt", "the previous report"}}}),
        // The link stays, and so does its target's text.
        failedWrite("LinkToAReportOnTheFullFileSystem",
                    Files{.files = {{"small/reports/many.txt", "the previous report"}, {"many.bin", fortyPairs()}},
                          .links = {{"small/many.bin", "../many.bin"}, {"small/many.txt", "reports/many.txt"}}})),
    testing::PrintToStringParamName());

// A signal that ends the tool at a moment of its draft's life: the draft
// goes with it, and the previous report stays as it was. The draft is made
// without a name, and named only once it is whole, just before it takes
// the report's place; where the file system has no files without a name
// (here: the tool is told so, at the moment it makes one), it is named
// from the start.

RunCase endedAt(std::string name, int signal, SystemCallPick stopAt) {
    return RunCase{.name = std::move(name),
                   .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
                   .makeFiles = TILES_AND_PREVIOUS_REPORT,
                   .typed = "tiles.bin\n",
                   .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + "  Creating output file...\n",
                   .status = "killed by signal " + std::to_string(signal),
                   .stopAt = std::move(stopAt),
                   .whileStopped = [signal](const fs::path&, const StartedProgram& tool) { tool.sendSignal(signal); }};
}

bool unnamedDraftMade(const SystemCallExit& call) {
    return createdUnnamedFileIn(call, "");
}

bool draftNamed(const SystemCallExit& call) {
    return namedFileEndingIn(call, ".tilesift-tmp");
}

// Where the file system has no files without a name: the draft made under
// its name.
bool namedDraftMadeInstead(const SystemCallExit& call) {
    return !failUnnamedFile(call) && createdFileEndingIn(call, ".tilesift-tmp");
}

INSTANTIATE_TEST_SUITE_P(EndedAsTheDraftIsMade, ToolRun,
                         testing::Values(endedAt("Interrupt", SIGINT, unnamedDraftMade),
                                         endedAt("Terminate", SIGTERM, unnamedDraftMade),
                                         endedAt("HangUp", SIGHUP, unnamedDraftMade),
                                         endedAt("Quit", SIGQUIT, unnamedDraftMade),
                                         endedAt("Kill", SIGKILL, unnamedDraftMade),
                                         endedAt("KillWhileWriting", SIGKILL, firstWriteToUnnamedFile()),
                                         endedAt("InterruptAsItIsNamed", SIGINT, draftNamed),
                                         endedAt("TerminateAsItIsNamed", SIGTERM, draftNamed),
                                         endedAt("InterruptWithoutUnnamedFiles", SIGINT, namedDraftMadeInstead),
                                         endedAt("QuitWithoutUnnamedFiles", SIGQUIT, namedDraftMadeInstead)),
                         testing::PrintToStringParamName());

// Where the file system has no files without a name, the draft is named
// from the start and takes the report's place all the same.
INSTANTIATE_TEST_SUITE_P(
    WithoutUnnamedFiles, ToolRun,
    testing::Values(RunCase{
        .name = "TheNamedDraftTakesTheReportsPlace",
        .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
        .makeFiles = TILES_AND_PREVIOUS_REPORT,
        .typed = "tiles.bin\n",
        .console = BANNER + PROMPT + REPORTED + closing(),
        .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
        .stopAt = namedDraftMadeInstead,
        .whileStopped = [](const fs::path&, const StartedProgram&) {}}),
    testing::PrintToStringParamName());

// Where the file system has no files without a name, a write that fails
// (here: beyond a file size limit) leaves no named draft behind either,
// and the previous report as it was.
INSTANTIATE_TEST_SUITE_P(
    FailedWriteWithoutUnnamedFiles, ToolRun,
    testing::Values(RunCase{
        .name = "LeavesNoNamedDraftAndThePreviousReport",
        .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
        .makeFiles = Files{.files = {{"many.bin", fortyPairs()}, {"many.txt", "the previous report"}}},
        .typed = "many.bin\n",
        .limits = {.failingWritesBeyond = 1024},
        .console = BANNER + PROMPT + NOT_WRITTEN + closing(),
        .stopAt = namedDraftMadeInstead,
        .whileStopped = [](const fs::path&, const StartedProgram&) {}}),
    testing::PrintToStringParamName());

// A write error that the file system tells only when the file is closed
// (as NFS does): the draft is closed once more before it takes the
// report's place, to hear it, and the previous report stays.
INSTANTIATE_TEST_SUITE_P(
    WriteErrorToldAtClose, ToolRun,
    testing::Values(RunCase{
        .name = "KeepsThePreviousReport",
        .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
        .makeFiles = TILES_AND_PREVIOUS_REPORT,
        .typed = "tiles.bin\n",
        .console = BANNER + PROMPT + NOT_WRITTEN + closing(),
        .stopAt = closeOfLastCopyFailing(EIO),
        .whileStopped = [](const fs::path&, const StartedProgram&) {}}),
    testing::PrintToStringParamName());

// Without /proc (a container that has none), the draft without a name is
// given its name through its descriptor, rather than copied into a named
// draft, and takes the report's place.
INSTANTIATE_TEST_SUITE_P(WithoutProc, ToolRun,
                         testing::Values(RunCase{.name = "TheDraftIsNamedThroughItsDescriptor",
                                                 .platform = onlyPosix("/proc and links to a descriptor are Linux's"),
                                                 .makeFiles = TILES_AND_PREVIOUS_REPORT,
                                                 .typed = "tiles.bin\n",
                                                 .limits = {.procHidden = true},
                                                 .console = BANNER + PROMPT + REPORTED + closing(),
                                                 .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                                                 .stopAt =
                                                     [](const SystemCallExit& call) {
                                                         return namedByDescriptorEndingIn(call, ".tilesift-tmp");
                                                     },
                                                 .whileStopped = [](const fs::path&, const StartedProgram&) {}}),
                         testing::PrintToStringParamName());

// A run held up long after its draft was last written (stopped, say) does
// not lose it to another run on the same report, which takes it for one
// whose run is gone only if no run holds its lock: here the other run
// comes while the draft looks an hour old, and writes the report; the
// held-up run then goes on and puts its own in place.
RunCase stalled(std::string name, SystemCallPick stopAt) {
    return RunCase{.name = std::move(name),
                   .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
                   .makeFiles = TILES_AND_PREVIOUS_REPORT,
                   .typed = "tiles.bin\n",
                   .console = BANNER + PROMPT + REPORTED + closing(),
                   .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}},
                   .stopAt = std::move(stopAt),
                   .whileStopped = [](const fs::path& folder, const StartedProgram&) {
                       for (const std::string& draft : namesIn(folder)) {
                           if (draft.ends_with(".tilesift-tmp")) {
                               fs::last_write_time(folder / draft, fs::file_time_type::clock::now() - 1h);
                           }
                       }
                       const ProgramRun other = runTool(folder, "tiles.bin\n");
                       EXPECT_EQ(other.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
                   }};
}

INSTANTIATE_TEST_SUITE_P(StalledRun, ToolRun,
                         testing::Values(stalled("KeepsItsDraftOnceItIsNamed",
                                                 [](const SystemCallExit& call) {
                                                     return draftNamed(call) ||
                                                            createdFileEndingIn(call, ".tilesift-tmp");
                                                 }),
                                         stalled("KeepsItsDraftWithoutUnnamedFiles",
                                                 [](const SystemCallExit& call) {
                                                     return !failUnnamedFile(call) &&
                                                            wroteToFileEndingIn(call, ".tilesift-tmp");
                                                 })),
                         testing::PrintToStringParamName());

// Many leftovers: each run judges only a few of them, so that names planted
// by the thousand cost a run no more than a few; the runs after it remove
// the rest.
TEST(Drafts, ManyLeftoversAreRemovedAFewARun) {
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    const std::vector<std::string> abandoned = abandonedDrafts(40);
    for (const std::string& name : abandoned) {
        writeAbandoned(folder / name);
    }
    std::vector<std::size_t> left;
    for (int run = 0; run < 3; ++run) {
        const ProgramRun tool = runTool(folder.path(), "tiles.bin\n");
        EXPECT_EQ(tool.console, asWritten(BANNER + PROMPT + REPORTED + closing())) << "run " << run;
        const std::vector<std::string> names = namesIn(folder.path());
        left.push_back(static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [&](const std::string& name) {
            return std::find(abandoned.begin(), abandoned.end(), name) != abandoned.end();
        })));
    }
    EXPECT_EQ(left, (std::vector<std::size_t>{24, 8, 0})) << "leftovers after each run";
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"}));
}

// ---------------------------------------------------------------------------
// What a row cannot say.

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

// Without memory for the tiles, or for the search, the run says so and
// ends; the files are sparse, so that they take no room on the disk.
TEST(NotEnoughMemory, EndsTheRunWithItsMessage) {
#ifdef TILESIFT_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    if (!toolUnderTest().limitsApply) {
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

        const ProgramRun run = runTool(folder.path(), "big.bin\n", {.memory = memory});

        EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + c.console + closing())) << c.name;
        EXPECT_EQ(run.status, "exit status 0") << c.name;
    }
}

// Where a control group limits memory, the system ends a process that
// takes more instead of refusing it the memory: a file far too large for
// the group is refused before its tiles are loaded, with the message.
TEST(NotEnoughMemory, InAControlGroupIsToldInsteadOfKilled) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "control groups are Linux's";
    }
    const MemoryControlGroup group(std::uint64_t{512} << 20);
    if (group.procs().empty()) {
        GTEST_SKIP() << "no memory control group can be made here";
    }
    TempDir folder;
    writeFile(folder / "big.bin", "");
    fs::resize_file(folder / "big.bin", std::uintmax_t{4} << 30);  // sparse: no room on the disk

    const ProgramRun run = runTool(folder.path(), "big.bin\n", {.controlGroup = group.procs().c_str()});

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + G_NOT_FOUND +
                                     "  Error: Not enough memory to process this file.\n" + closing()));
    EXPECT_EQ(run.status, "exit status 0");
}

// A group's usage counts the file cache that its processes leave, which
// the kernel takes back before it would end one of them: a file whose run
// fits under the limit beside what the group's processes hold is analysed,
// however much of the rest an earlier file's cache fills. A process in the
// group writes 170 MiB of a 200 MiB group first, as in a container that
// has run for a while; then the tool, in the same group, analyses 8 MiB.
TEST(NotEnoughMemory, InAControlGroupTheFileCacheIsRoom) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "control groups are Linux's";
    }
    constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
    const MemoryControlGroup group(200 * MIB);
    if (group.procs().empty()) {
        GTEST_SKIP() << "no memory control group can be made here";
    }
    const std::string version = "cgroup v" + std::to_string(group.version());
    std::printf("In a memory control group of %s.\n", version.c_str());
    SCOPED_TRACE(version);
    TempDir folder;
    std::vector<std::uint16_t> words(std::size_t{1} << 20);
    for (std::size_t t = 0; t < words.size(); ++t) {
        words[t] = static_cast<std::uint16_t>(t);  // 16 equal tiles of each word
    }
    writeFile(folder / "tiles.bin", map16Bytes(words));
    RunLimits limits = LARGE_RUN;
    limits.controlGroup = group.procs().c_str();
    const ProgramRun writer =
        runProgram({"dd", "if=/dev/zero", "of=cache.bin", "bs=1M", "count=170"}, folder.path(), "", limits);
    ASSERT_EQ(writer.status, "exit status 0") << writer.errors;
    const std::uint64_t used = group.used();
    const std::uint64_t cache = group.inactiveFileCache();
    if (cache < 150 * MIB) {
        GTEST_SKIP() << "the kernel kept " << cache / MIB << " MiB of the 170 MiB written as inactive file cache ("
                     << version << ", " << used / MIB << " MiB used)";
    }
    std::printf("The group uses %llu MiB, %llu MiB of it inactive file cache.\n",
                static_cast<unsigned long long>(used / MIB), static_cast<unsigned long long>(cache / MIB));

    std::vector<std::string> command = toolUnderTest().command;
    command.insert(command.end(), {"--no-pause", "tiles.bin"});
    const ProgramRun run = runProgram(command, folder.path(), "", limits);

    EXPECT_EQ(run.console, asWritten(BANNER + typedPath("tiles.bin") + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED +
                                     CLOSING_WITHOUT_PAUSE));
    EXPECT_EQ(run.status, "exit status 0");
    EXPECT_TRUE(fs::is_regular_file(folder / "tiles.txt"));
}

// Where the report is written in place, a failed write puts its previous
// bytes back; a report whose bytes cannot be kept, as one that may not be
// read, is not written there at all.
TEST(ReportWrite, InPlaceFailureKeepsThePreviousReport) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "the Windows program runs under Wine as the test's own user";
    }
    struct Case {
        const char* what;
        fs::perms reportMode;
        std::string console;
    };
    const Case cases[] = {
        {"writing fails", fs::perms(0666), NOT_WRITTEN},
        {"the report may not be read", fs::perms(0622), G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED},
    };
    const ProgramCopy program(toolUnderTest().command.front());
    for (const Case& c : cases) {
        TempDir folder;
        writeFile(folder / "many.bin", fortyPairs());
        writeFile(folder / "many.txt", "the previous report");
        fs::permissions(folder / "many.txt", c.reportMode);
        fs::permissions(folder.path(), fs::perms(0555));
        const auto before = folderContents(folder.path());

        const ProgramRun run = runProgram({program.path().string()}, folder.path(), "many.bin\n",
                                          {.failingWritesBeyond = 1024, .unprivileged = true});
        fs::permissions(folder.path(), fs::perms(0755));

        EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + c.console + closing())) << c.what;
        EXPECT_EQ(run.status, "exit status 0") << c.what;
        EXPECT_EQ(folderContents(folder.path()), before) << c.what;
        EXPECT_EQ(fs::status(folder / "many.txt").permissions(), c.reportMode) << c.what;
    }
}

// ACL entries of the form the system keeps them in: a header, then entries
// of a tag, permissions and an id. Here: the owner rw-, the user 4242 r--,
// the group r--, the mask r--, others r--: more than the permission bits
// can say.
std::string accessControlList() {
    std::string bytes;
    const auto add = [&bytes](std::uint32_t value, int size) {
        for (int k = 0; k < size; ++k) {
            bytes += static_cast<char>(value >> (8 * k));
        }
    };
    add(2, 4);  // version
    const std::uint32_t entries[][3] = {
        {0x01, 6, 0xFFFFFFFF}, {0x02, 4, 4242}, {0x04, 4, 0xFFFFFFFF}, {0x10, 4, 0xFFFFFFFF}, {0x20, 4, 0xFFFFFFFF}};
    for (const auto& [tag, permissions, id] : entries) {
        add(tag, 2);
        add(permissions, 2);
        add(id, 4);
    }
    return bytes;
}

std::optional<std::string> attribute(const fs::path& file, const char* name) {
    char value[256];
    const ssize_t size = getxattr(file.c_str(), name, value, sizeof value);
    return size < 0 ? std::nullopt : std::optional<std::string>(std::string(value, static_cast<std::size_t>(size)));
}

// Root replacing another user's report: the report stays the user's, with
// its extended attributes and ACL, but a report is no program, so no
// setuid, setgid or sticky bit comes with it.
TEST(ReportWrite, KeepsTheOwnerAndAttributesOfTheReportItReplacesButNoSetuidBits) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "no owners or permission bits on Windows";
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    writeFile(folder / "tiles.txt", "the previous report");
    const fs::path report = folder / "tiles.txt";
    const std::string acl = accessControlList();
    if (setxattr(report.c_str(), "user.tilesift-test", "kept", 4, 0) != 0 ||
        setxattr(report.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "no extended attributes or ACLs here: " << std::strerror(errno);
    }
    ASSERT_EQ(chown(report.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(chmod(report.c_str(), 06777), 0);  // which the ACL's entries take on too
    const std::optional<std::string> aclBefore = attribute(report, "system.posix_acl_access");
    ASSERT_TRUE(aclBefore.has_value());

    const ProgramRun run = runTool(folder.path(), "tiles.bin\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(readFile(report), twoEqualTilesReport("tiles.bin"));
    struct stat status {};
    ASSERT_EQ(stat(report.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, NOBODY);
    EXPECT_EQ(status.st_gid, NOBODY);
    EXPECT_EQ(status.st_mode & 07777, 0777u);
    EXPECT_EQ(attribute(report, "user.tilesift-test"), "kept");
    EXPECT_EQ(attribute(report, "system.posix_acl_access"), aclBefore);
}

// A draft that another run is still writing is never taken for one whose
// run is gone, however long ago it was last written.
TEST(Drafts, OneBeingWrittenIsKept) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "the draft is marked by a run of the Linux program";
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    const fs::path draft = folder / ".tiles.txt.0123456789ab.tilesift-tmp";
    writeFile(draft, "being written");
    fs::last_write_time(draft, fs::file_time_type::clock::now() - 1h);
    const int writer = open(draft.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX), 0);

    const ProgramRun run = runTool(folder.path(), "tiles.bin\n");
    close(writer);

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(readFile(draft), "being written");
    EXPECT_EQ(readFile(folder / "tiles.txt"), twoEqualTilesReport("tiles.bin"));
}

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

    // Run as root, the test hands the run to the user nobody.
    const ProgramCopy program(toolUnderTest().command.front());

    const ProgramRun run = runProgram({program.path().string()}, folder.path(), "tiles.bin\n", {.unprivileged = true});
    fs::permissions(folder.path(), fs::perms(0755));

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(run.status, "exit status 0");
    const auto after = folderContents(folder.path());
    EXPECT_EQ(after.at("tiles.txt"), "file: " + asWritten(twoEqualTilesReport("tiles.bin")));
    EXPECT_EQ(after.size(), 2u);
}

// Runs at once on one report, as a script that starts several would: each
// finds the report replaced by another now and then, between looking at it
// and opening it, and opens it again; every run puts its report in place,
// and none leaves anything behind. (The Windows build: held_report_test.)
TEST(ReportWrite, RunsAtOnceOnOneReportAllPutItInPlace) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "the Windows program's runs at once are held_report_test's";
    }
    constexpr int ROUNDS = 50;
    constexpr int RUNS = 4;
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    int failed = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        writeFile(folder / "tiles.txt", "the previous report");
        std::vector<std::unique_ptr<FileStreams>> streams;
        std::vector<std::unique_ptr<StartedProgram>> runs;
        for (int run = 0; run < RUNS; ++run) {
            streams.push_back(std::make_unique<FileStreams>("tiles.bin\n"));
            runs.push_back(std::make_unique<StartedProgram>(toolUnderTest().command, folder.path(), *streams.back()));
        }
        for (int run = 0; run < RUNS; ++run) {
            EXPECT_EQ(runs[run]->wait(), "exit status 0");
            failed += streams[run]->console() == asWritten(BANNER + PROMPT + REPORTED + closing()) ? 0 : 1;
        }
        EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin"))) << "round " << round;
        EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"tiles.bin", "tiles.txt"})) << "round " << round;
    }
    EXPECT_EQ(failed, 0) << "runs of " << ROUNDS * RUNS << " that did not put the report in place";
}

TEST(ReportWrite, KeepsThePermissionsOfTheReportItReplaces) {
    if (toolUnderTest().windows) {
        GTEST_SKIP() << "no permission bits on Windows";
    }
    TempDir folder;
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    writeFile(folder / "tiles.txt", "the previous report");
    fs::permissions(folder / "tiles.txt", fs::perms(0604));

    const ProgramRun run = runTool(folder.path(), "tiles.bin\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin")));
    EXPECT_EQ(fs::status(folder / "tiles.txt").permissions(), fs::perms(0604));
}

// Under Wine a file's access control list is its permission bits as Wine
// shows them, and a list given to a file becomes permission bits again, in
// Wine's own way. Whatever the report's permission bits were, the report a
// run puts in place lets no one do anything the one it replaced did not
// let them do, and its owner may still read it. A report that may not be
// written (0400, 0444) is replaced all the same: its folder may be
// written, as where the tool replaces one natively.
struct WineModeCase {
    std::string name;
    fs::perms before;
};

class ReportUnderWine : public testing::TestWithParam<WineModeCase> {};

std::string octal(fs::perms mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

TEST_P(ReportUnderWine, GrantsNoOneMoreThanTheReportItReplaced) {
    if (!toolUnderTest().windows) {
        GTEST_SKIP() << "the permission bits Wine makes from access lists; the native tool keeps the bits themselves "
                        "(KeepsThePermissionsOfTheReportItReplaces)";
    }
    TempDir folder;
    fs::permissions(folder.path(), fs::perms(0755));  // anyone may reach the report, as in a home folder
    writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
    writeFile(folder / "tiles.txt", "the previous report");
    fs::permissions(folder / "tiles.txt", GetParam().before);

    const ProgramRun run = runTool(folder.path(), "tiles.bin\n");

    EXPECT_EQ(run.console, asWritten(BANNER + PROMPT + REPORTED + closing()));
    EXPECT_EQ(readFile(folder / "tiles.txt"), asWritten(twoEqualTilesReport("tiles.bin")));
    const fs::perms after = fs::status(folder / "tiles.txt").permissions();
    EXPECT_EQ(after & ~GetParam().before, fs::perms::none)
        << "from " << octal(GetParam().before) << " to " << octal(after);
    EXPECT_NE(after & fs::perms::owner_read, fs::perms::none)
        << "from " << octal(GetParam().before) << " to " << octal(after);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReportUnderWine,
    testing::Values(WineModeCase{"OwnersAlone", fs::perms(0600)}, WineModeCase{"GroupReads", fs::perms(0640)},
                    WineModeCase{"OwnerReadsOnly", fs::perms(0400)}, WineModeCase{"AllReadOnly", fs::perms(0444)},
                    WineModeCase{"GroupWrites", fs::perms(0660)}, WineModeCase{"AllRead", fs::perms(0644)},
                    WineModeCase{"GroupWritesAllRead", fs::perms(0664)}),
    testing::PrintToStringParamName());

// The Windows build's page map is the one this machine's build writes for
// the same tiles, but for the path it shows and its line breaks: 700 tiles
// with a companion, from a first tile not at a page's start.
TEST(PageMap, OfTheWindowsBuildIsTheNativeBuildsButForThePathAndLineBreaks) {
    if (!toolUnderTest().windows) {
        GTEST_SKIP() << "the tool under test is this machine's own build";
    }
    std::vector<std::uint16_t> words;
    std::vector<std::uint16_t> actsLike;
    for (std::uint16_t t = 0; t < 700; ++t) {
        words.push_back(static_cast<std::uint16_t>(t % 300));
        actsLike.push_back(static_cast<std::uint16_t>(t % 600 < 300 ? 1 : 2));
    }
    struct Run {
        TempDir folder;
        std::string pageMap;
    };
    const auto runOn = [&](const std::vector<std::string>& command, Run& run) {
        writeFile(run.folder / "tiles.bin", map16Bytes(words));
        writeFile(run.folder / "tilesG.bin", actsLikeBytes(actsLike));
        // The path as each build names it: on drive Z: under Wine.
        const std::string path = command == toolUnderTest().command ? nativeFolder(run.folder.path()) + "\\tiles.bin"
                                                                    : (run.folder / "tiles.bin").string();
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.end(), {"--page-map", "--first-tile", "$1F0", path});
        const ProgramRun ran = runProgram(arguments, run.folder.path(), "");
        EXPECT_EQ(ran.status, "exit status 0") << ran.console << ran.errors;
        run.pageMap = readFile(run.folder / "tiles.html");
    };
    Run windows;
    Run native;
    runOn(toolUnderTest().command, windows);
    runOn({TILESIFT_PROGRAM}, native);

    // The path shown, each build's own, and CR LF made one.
    const auto common = [](std::string page, const std::string& path) {
        std::string text;
        for (std::size_t at = 0; at < page.size(); ++at) {
            if (page.compare(at, path.size(), path) == 0) {
                text += "PATH";
                at += path.size() - 1;
            } else if (page.compare(at, 2, "\r\n") != 0) {
                text += page[at];
            }
        }
        return text;
    };
    ASSERT_NE(windows.pageMap.find("\r\n"), std::string::npos);
    ASSERT_EQ(native.pageMap.find('\r'), std::string::npos);
    EXPECT_EQ(common(windows.pageMap, nativeFolder(windows.folder.path()) + "\\tiles.bin"),
              common(native.pageMap, native.folder.path().string() + "/tiles.bin"));
    EXPECT_NE(native.pageMap.find("<title>Page map of " + native.folder.path().string() + "/tiles.bin</title>"),
              std::string::npos);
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
    if (!toolUnderTest().limitsApply) {
        GTEST_SKIP() << "no memory limit reaches the program here";
    }
    constexpr rlim_t PAGE = 4096;
    const std::string previous = "the previous report";
    const std::string failedInReport = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH +
                                       "  Creating output file...\n  Error: Not enough memory to process this file.\n" +
                                       closing();
    struct LimitedRun {
        ProgramRun run;
        std::map<std::string, std::string> left;
    };
    const auto runWith = [&](rlim_t memory) {
        TempDir folder;
        writeFile(folder / "tiles.bin", TWO_EQUAL_TILES);
        writeFile(folder / "tiles.txt", previous);
        ProgramRun run = runTool(folder.path(), "tiles.bin\n", {.memory = memory});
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
