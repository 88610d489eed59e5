// The one test body of the rows of RunCase (run_case.h), and what the rows
// of several kinds share.

#include "e2e/run_case.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/run_environment.h"

namespace tilesift::test {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Running the program.

ProgramRun runTool(const fs::path& folder, const std::string& typed, const RunLimits& limits) {
    // The command goes in as it stands, without arguments. The rows of RunCase get theirs from
    // commandOf and start the program through StartedProgram instead.
    return runProgram(toolUnderTest().command, folder, typed, limits);
}

std::string nativeFolder(const fs::path& folder) {
    return toolUnderTest().windows ? windowsPath(folder) : folder.string();
}

std::string withFolder(std::string text, const fs::path& folder) {
    const std::string placeholder = "%FOLDER%";
    const std::string native = nativeFolder(folder);
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), native);
        // The search goes on behind the inserted text. A folder whose own path held the
        // placeholder would otherwise be found and replaced again without end.
        at += native.size();
    }
    return text;
}

// ---------------------------------------------------------------------------
// Files in the folder, to see what a run changed.

namespace {

// `top` stays the same through the recursion while `folder` goes deeper, so the keys are paths
// from the top: a file a.bin in the folder small is "small/a.bin".
void addContents(const fs::path& top, const fs::path& folder, std::map<std::string, std::string>& contents) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(top).string();
        // The entry's own status, not that of a link's target: a link to a folder is recorded as a
        // link and never entered, so a link to a parent folder cannot make the recursion endless.
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            contents[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_directory(status)) {
            contents[name] = "folder";
            addContents(top, entry.path(), contents);
        } else if (fs::is_regular_file(status)) {
            // The prefix keeps the kinds apart: a file holding the bytes "folder" reads "file:
            // folder" and never equals a real folder's entry. withWritten and expectPageMaps rely
            // on this same prefix.
            contents[name] = "file: " + readFile(entry.path());
        } else {
            contents[name] = "special file";  // a FIFO: reading it would wait for a writer
        }
    }
}

}  // namespace

std::map<std::string, std::string> folderContents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    addContents(folder, folder, contents);
    return contents;
}

bool holdsTemporaryFile(const std::map<std::string, std::string>& contents,
                        const std::map<std::string, std::string>& before) {
    // The keys are relative paths, so the ending is found at any depth. A file of that ending that
    // the case itself put there is in `before` and does not count.
    return std::any_of(contents.begin(), contents.end(), [&before](const auto& entry) {
        return entry.first.ends_with(".tilesift-tmp") && !before.contains(entry.first);
    });
}

void Files::operator()(const fs::path& root) const {
    for (const std::string& folder : folders) {
        fs::create_directories(root / folder);
    }
    for (const auto& [name, bytes] : files) {
        fs::create_directories((root / name).parent_path());
        writeFile(root / name, bytes);
    }
    // Links come last and, unlike files, get no parent folders made for them: a link in a
    // subfolder needs that folder among `folders` or above one of `files`. The target is stored as
    // given and need not exist.
    for (const auto& [name, target] : links) {
        fs::create_symlink(target, root / name);
    }
}

std::string fortyPairs() {
    std::vector<std::uint16_t> words;
    for (std::uint16_t pair = 0; pair < 40; ++pair) {
        // Each number goes in twice, so the words are 0, 0, 1, 1 and so on up to 39, 39: 80 tiles
        // in which every one has exactly one equal.
        words.insert(words.end(), {pair, pair});
    }
    return map16Bytes(words);
}

std::string pathOfFourByteCharacters(std::size_t bytes) {
    const std::string character = "\xF0\x9F\x98\x80";
    std::string path;
    // Each folder is 63 characters of 4 bytes and a '/', so 64 characters and 253 bytes; the seven
    // make 448 characters and 1771 bytes. A folder's name of 252 bytes stays below the usual limit
    // of 255 for one name.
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
    // Before this the name has 48 * 4 + 4 = 196 bytes, and the whole path 1967 bytes in 500
    // characters. For 2000 bytes, 33 continuation bytes go in behind the first character. `bytes`
    // must be at least 1967: the subtraction is unsigned and would wrap round to a huge length.
    name.insert(character.size(), std::string(bytes - path.size() - name.size(), '\x80'));
    return path + name;
}

void makeFifo(const fs::path& path) {
    // A failed assertion returns from this function only. The caller has to look for it, as
    // arrange does by wrapping makeFiles in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

void makeDevice(const fs::path& path, dev_t kind) {
    if (mknod(path.c_str(), S_IFCHR | 0666, kind) != 0) {
        // The skip leaves this function only, and the calling makeFiles runs on; arrange asks
        // IsSkipped once makeFiles is done.
        GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
    }
}

void makeNullDevice(const fs::path& path) {
    makeDevice(path, makedev(1, 3));
}

// Like /dev/zero: reads as zeros without end.
void makeZeroDevice(const fs::path& path) {
    makeDevice(path, makedev(1, 5));
}

// ---------------------------------------------------------------------------
// One case, one row.

Platform onlyWindows(std::string why) {
    return {Platform::windows, std::move(why)};
}

Platform onlyPosix(std::string why) {
    return {Platform::posix, std::move(why)};
}

namespace {

// What a case's run is given besides its folder: its limits, and what they
// point at, kept for as long as the run.
struct RunSurroundings {
    // A copy of the case's limits, because arrange adds to them and the row itself is const.
    RunLimits limits;
    std::optional<FullFileSystem> small;
    // Has to live until the run has ended: limits.protectedSymlinks holds this file's path.
    std::optional<SettingFile> protectedSymlinks;
};

// Makes the case's files in `folder` and what its run is given; skips the
// test where this system or tool cannot give that.
void arrange(const RunCase& param, const fs::path& folder, RunSurroundings& run) {
    run.limits = param.limits;
    if (param.fullFileSystem) {
        run.small.emplace(folder / "small");
        if (!run.small->mounted()) {
            // Without a mount, the file size limit stands in for the full file system, and "small"
            // is filled by nobody.
            run.limits.failingWritesBeyond = 1024;
        }
    }
    // A limit below RUNAWAY_OUTPUT, the case's own or the 1024 set above, is one the expected
    // result depends on. A tool it does not reach would write its files whole, so the case is
    // skipped.
    if (run.limits.failingWritesBeyond < RUNAWAY_OUTPUT && !toolUnderTest().limitsApply) {
        GTEST_SKIP() << (run.small ? "no small file system may be made, and no file size limit reaches the program here"
                                   : "no file size limit reaches the program here");
    }
    // Asks whether the case sets a value at all, not which: false is a setting too and gives
    // "0\n", while an unset one leaves the run with the machine's own.
    if (param.protectedSymlinks) {
        if (const std::string why = privateSettingUnavailable(); !why.empty()) {
            GTEST_SKIP() << "fs.protected_symlinks cannot be given to a run of its own: " << why;
        }
        ASSERT_NO_FATAL_FAILURE(
            run.protectedSymlinks.emplace("protected_symlinks", *param.protectedSymlinks ? "1\n" : "0\n"));
        run.limits.protectedSymlinks = run.protectedSymlinks->path();
    }
    ASSERT_NO_FATAL_FAILURE(param.makeFiles(folder));
    // ASSERT_NO_FATAL_FAILURE notices failures but not skips, so a skip inside makeFiles, as from
    // makeDevice, is looked for here.
    if (testing::Test::IsSkipped()) {
        return;
    }
    // Filled only now, since the case's files may lie in "small" and need room there.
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
    // An entry of the same name is replaced, a new one added. The folder's name goes in before
    // asWritten turns the line breaks into the tool's own.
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
        // Any text begins with an empty one, so the checks above would pass output where none is
        // expected. These two comparisons catch it.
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
        // Ends the function when the page is missing, before at() would throw for it.
        ASSERT_TRUE(after.contains(name)) << name;
        const std::string& page = after.at(name);
        EXPECT_TRUE(page.starts_with("file: <!DOCTYPE html>" + toolUnderTest().lineBreak)) << name;
        EXPECT_TRUE(page.ends_with("</html>" + toolUnderTest().lineBreak)) << name;
        EXPECT_NE(page.find("<title>Page map of " + withFolder(path, folder) + "</title>"), std::string::npos) << name;
        // The page is taken as the run wrote it, so the comparison of the whole folder passes for
        // this entry and still judges all the others.
        expected[name] = page;
    }
}

}  // namespace

TEST_P(ToolRun, ShowsAndLeavesWhatTheCaseSays) {
    const RunCase& param = GetParam();
    if (!param.platform.includes(toolUnderTest())) {
        GTEST_SKIP() << param.platform.elsewhere;
    }
    // Declared before the surroundings and so destroyed after them: the file system "small" lies
    // inside this folder.
    TempDir folder;
    RunSurroundings surroundings;
    ASSERT_NO_FATAL_FAILURE(arrange(param, folder.path(), surroundings));
    // A skip in arrange returns from arrange alone; without this the program would run half
    // prepared.
    if (IsSkipped()) {
        return;
    }
    // Taken after arrange, so the case's own files count as there before the run.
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
        // `expected` still holds the earlier entries and the written names, so a temporary file
        // the tool has open by now is dropped here, as is anything whileStopped adds under a new
        // name.
        std::erase_if(now, [&](const auto& entry) { return !expected.contains(entry.first); });
        // Applied a second time because a file to be written may be absent or half done at the
        // stop, and one to be removed may still be there.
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
    // Has to come before the last comparison, which needs the pages in `expected`.
    ASSERT_NO_FATAL_FAILURE(expectPageMaps(param, folder.path(), after, expected));
    EXPECT_FALSE(holdsTemporaryFile(after, before));
    // Whole maps are compared, so an entry missing, left over, or changed in kind, bytes or link
    // target fails the case.
    EXPECT_EQ(after, expected);
}

// ---------------------------------------------------------------------------
// What the cases of several kinds expect.

std::string typedPath(const std::string& path) {
    return PROMPT + path + "\n";
}

RunCase option(std::string name, std::vector<std::string> arguments, std::string console, std::string errors,
               std::string status) {
    // The tiles and the typed name are there although the run should end without them: a tool that
    // went on past the option would find a real file to work on, and its report would show up as
    // an entry not expected.
    return RunCase{.name = std::move(name),
                   .makeFiles = TILES,
                   .arguments = std::move(arguments),
                   .typed = "tiles.bin\n",
                   .console = std::move(console),
                   .match = Match::beginning,
                   .errors = std::move(errors),
                   .status = std::move(status)};
}

}  // namespace tilesift::test
