#pragma once

// The built program, run in a temporary folder with its standard input
// read from a file, as a user piping keystrokes into it would.
//
// Most end-to-end cases are rows of one table type, RunCase: the files a
// case makes, the program's arguments and what is typed, and then the whole
// console output, the exit status and every file the run leaves that it
// expects. One test body, ToolRun (run_case.cpp), runs them all; each
// e2e/*_test.cpp of one kind of case instantiates its groups of rows under
// names of their own, and holds beside them the tests that check what a
// row cannot say. They are linked into end_to_end_tests and, the same rows
// against the Windows build under Wine, windows_end_to_end_tests: the tool
// under test is whichever tool_under_test.h gives.
//
// Here too is what the rows of several kinds share: the files most cases
// make, paths at the tool's limits, the texts of the stages most cases
// reach, and a command line refused.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/program_run.h"
#include "harness/system_calls.h"
#include "harness/test_files.h"
#include "harness/tool_under_test.h"
#include "support/expected_texts.h"
#include "support/named_cases.h"

namespace tilesift::test {

// ---------------------------------------------------------------------------
// Running the program.

ProgramRun runTool(const std::filesystem::path& folder, const std::string& typed, const RunLimits& limits = {});

// The folder as the tool under test names it: on drive Z: under Wine.
std::string nativeFolder(const std::filesystem::path& folder);

// `text` with every "%FOLDER%" replaced by the folder as the tool names it.
std::string withFolder(std::string text, const std::filesystem::path& folder);

// ---------------------------------------------------------------------------
// Files in the folder, to see what a run changed.

// Every entry below `folder` by relative name: a folder, a symbolic link
// and its target, or a file and its bytes. Links are not followed: the
// system may refuse to follow one.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder);

// Whether `contents` holds a temporary file that was not in `before`.
bool holdsTemporaryFile(const std::map<std::string, std::string>& contents,
                        const std::map<std::string, std::string>& before = {});

// What a case puts in its folder: folders, then files (name and bytes; the
// folders they are in are made too), then symbolic links (name and target).
struct Files {
    std::vector<std::string> folders{};
    std::vector<std::pair<std::string, std::string>> files{};
    std::vector<std::pair<std::string, std::string>> links{};

    void operator()(const std::filesystem::path& root) const;
};

// Inline, so that each test file's own constants made of these find them
// made, whichever file the program initialises first.
inline const std::string TWO_EQUAL_TILES = map16Bytes({7, 7});
inline const Files TILES{.files = {{"tiles.bin", TWO_EQUAL_TILES}}};
inline const Files EMPTY_FILE{.files = {{"empty.bin", ""}}};
inline const Files TILES_AND_PREVIOUS_REPORT{
    .files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tiles.txt", "the previous report"}}};

// The six tiles of page1.bin: tiles 1, 3 and 5 equal, and 2 and 4.
inline const Files SIX_TILES{.files = {{"page1.bin", map16Bytes({0x10, 0x20, 0x30, 0x20, 0x30, 0x20})}}};

// 40 pairs of equal tiles: 40 rows, a report of about 3 KiB, more than a
// full file system or a 1 KiB file size limit lets through.
std::string fortyPairs();

// A path of 501 characters, one more than the tool takes, through two
// folders.
inline const std::string OVER_THE_LIMIT =
    std::string(200, 'x') + "/" + std::string(200, 'y') + "/" + std::string(95, 'z') + ".bin";

// A path of 500 characters and `bytes` bytes (2000 at most within the
// limits), through seven folders: four-byte characters, '/', ".bin", and
// bytes that continue the first character of the file's name. Not UTF-8,
// so that it is as many bytes as it is.
std::string pathOfFourByteCharacters(std::size_t bytes);

inline const std::string TWO_THOUSAND_BYTES = pathOfFourByteCharacters(2000);
inline const std::string TWO_THOUSAND_AND_ONE_BYTES = pathOfFourByteCharacters(2001);

void makeFifo(const std::filesystem::path& path);

// Character devices of the test's own, in its folder, so that a faulty
// tool that wrote to one would not write to one the system needs. Making
// one takes root's rights.
void makeDevice(const std::filesystem::path& path, dev_t kind);

// Like /dev/null: reads as empty, takes any write.
void makeNullDevice(const std::filesystem::path& path);

// Like /dev/zero: reads as zeros without end.
void makeZeroDevice(const std::filesystem::path& path);

// ---------------------------------------------------------------------------
// One case, one row.

// The tool under test a case is for; on the other it is skipped, saying
// why.
struct Platform {
    enum Which { any, windows, posix } which = any;
    std::string elsewhere{};  // why the case is skipped for the other tool

    bool includes(const ToolUnderTest& tool) const { return which == any || (which == windows) == tool.windows; }
};

Platform onlyWindows(std::string why);
Platform onlyPosix(std::string why);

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
    std::function<void(const std::filesystem::path& folder)> makeFiles = [](const std::filesystem::path&) {};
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
    std::function<void(const std::filesystem::path& folder, const StartedProgram& tool)> whileStopped{};
};

// Runs the case of its row (run_case.cpp): each table of rows is
// INSTANTIATE_TEST_SUITE_P(<Table>, ToolRun, testing::Values(RunCase{...},
// ...), testing::PrintToStringParamName()).
class ToolRun : public testing::TestWithParam<RunCase> {};

// ---------------------------------------------------------------------------
// What the cases of several kinds expect.

// The texts of the stages that most cases reach.
inline const std::string EMPTY_ACCEPTED = G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES + closing();
inline const std::string REPORTED = G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED;
inline const std::string NOT_WRITTEN = G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_WRITTEN;

// A path given on the command line, shown after the prompt as if typed.
std::string typedPath(const std::string& path);

// The closing without the pause.
inline const std::string CLOSING_WITHOUT_PAUSE = "\n ";

inline const std::string USAGE_LINE =
    "Usage: tilesift [--no-pause] [--first-tile NUMBER] [--page-map] [--vram FILE --cgram FILE [--backdrop COLOUR]] "
    "[--] [PATH...]\n";

// Options that end the run before any file: nothing on the console but
// their text, no pause, and nothing written.
RunCase option(std::string name, std::vector<std::string> arguments, std::string console, std::string errors,
               std::string status);

}  // namespace tilesift::test
