// An output file written to the first of its paths that leads to no input
// file, whole or not at all; and the inputs as they stand when an output
// is about to be written. The files' identities the test takes itself,
// from stat.

#include "output/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "harness/test_files.h"
#include "support/named_cases.h"

namespace tilesift {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;  // each case below prints as its name
using test::readFile;
using test::TempDir;
using test::writeFile;

// Which file `path` leads to, as stat tells it.
FileIdentity identityOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Every file below `folder` by name, with its bytes ("folder" for a
// folder, "link to ..." for a link).
std::map<std::string, std::string> contentsOf(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink()) {
            contents[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            contents[name] = "folder";
        } else {
            contents[name] = readFile(entry.path());
        }
    }
    return contents;
}

const std::string TEXT = "line one\nline two\n";

void writeTheText(std::ostream& text) {
    text << "line one\n"
         << "line two\n";
}

// Two paths, first.txt then second.txt, in a folder that holds input.bin
// (an input file) and whatever the case makes; the case's inputs are
// input.bin and the files it names.
struct PathsCase {
    std::string name;
    void (*prepare)(const fs::path& folder);
    std::vector<std::string> inputs;  // besides input.bin
    OutputWriting writing;
    std::string writtenTo;  // empty: none
};

class WriteOutputFile : public testing::TestWithParam<PathsCase> {};

TEST_P(WriteOutputFile, GoesToTheFirstPathThatIsNoInput) {
    TempDir folder;
    writeFile(folder / "input.bin", "tiles");
    GetParam().prepare(folder.path());
    std::vector<FileIdentity> inputs{identityOf(folder / "input.bin")};
    for (const std::string& input : GetParam().inputs) {
        inputs.push_back(identityOf(folder / input));
    }
    const std::vector<std::string> paths{(folder / "first.txt").string(), (folder / "second.txt").string()};
    std::map<std::string, std::string> expected = contentsOf(folder.path());
    if (!GetParam().writtenTo.empty()) {
        expected[GetParam().writtenTo] = TEXT;
    }

    EXPECT_EQ(writeOutputFile(paths, inputs, writeTheText), GetParam().writing);

    EXPECT_EQ(contentsOf(folder.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteOutputFile,
    testing::Values(PathsCase{"NoFileYet", [](const fs::path&) {}, {}, OutputWriting::written, "first.txt"},
                    PathsCase{"AFileFromBeforeIsReplaced",
                              [](const fs::path& folder) { writeFile(folder / "first.txt", "old"); },
                              {},
                              OutputWriting::written,
                              "first.txt"},
                    PathsCase{"TheFirstIsAnInput",
                              [](const fs::path& folder) { writeFile(folder / "first.txt", "another input"); },
                              {"first.txt"},
                              OutputWriting::written,
                              "second.txt"},
                    // Its link stays, and so does the input it leads to.
                    PathsCase{"TheFirstLeadsToAnInput",
                              [](const fs::path& folder) { fs::create_symlink("input.bin", folder / "first.txt"); },
                              {},
                              OutputWriting::written,
                              "second.txt"},
                    PathsCase{"TheFirstIsAHardLinkToAnInput",
                              [](const fs::path& folder) {
                                  fs::create_hard_link(folder / "input.bin", folder / "first.txt");
                              },
                              {},
                              OutputWriting::written,
                              "second.txt"},
                    PathsCase{"BothLeadToInputs",
                              [](const fs::path& folder) {
                                  fs::create_symlink("input.bin", folder / "first.txt");
                                  writeFile(folder / "second.txt", "another input");
                              },
                              {"second.txt"},
                              OutputWriting::notCreated,
                              ""},
                    // The first path that is no input is the output's, even where
                    // nothing can be written there: the second is not tried.
                    PathsCase{"TheFirstIsAFolder",
                              [](const fs::path& folder) { fs::create_directory(folder / "first.txt"); },
                              {},
                              OutputWriting::notCreated,
                              ""}),
    testing::PrintToStringParamName());

// Running out of memory while the text is written is passed on, and what
// was there stays as it was.
TEST(WriteOutputFile, PassesOnRunningOutOfMemoryAndLeavesThePreviousFile) {
    TempDir folder;
    writeFile(folder / "first.txt", "the previous text");
    const std::vector<std::string> paths{(folder / "first.txt").string(), (folder / "second.txt").string()};
    const auto before = contentsOf(folder.path());

    EXPECT_THROW(writeOutputFile(paths, {},
                                 [](std::ostream& text) {
                                     text << std::string(100000, 'x') << std::flush;
                                     throw std::bad_alloc();
                                 }),
                 std::bad_alloc);

    EXPECT_EQ(contentsOf(folder.path()), before);
}

// The files opened, then what each path and its companion lead to now:
// a link's target, and nothing for a name that leads nowhere.
TEST(InputsNow, AreTheOpenedFilesAndWhatEachPathAndItsCompanionLeadTo) {
    TempDir folder;
    writeFile(folder / "opened.bin", "opened, and since renamed");
    const FileIdentity opened = identityOf(folder / "opened.bin");
    fs::rename(folder / "opened.bin", folder / "renamed.bin");
    writeFile(folder / "real.bin", "tiles");
    fs::create_symlink("real.bin", folder / "page1.bin");
    writeFile(folder / "page1G.bin", "acts like");
    writeFile(folder / "page2.bin", "tiles without a companion");
    const std::vector<std::string> paths{(folder / "page1.bin").string(), (folder / "missing.bin").string(),
                                         (folder / "page2.bin").string()};

    EXPECT_EQ(inputsNow(std::vector<FileIdentity>{opened}, paths),
              (std::vector<FileIdentity>{opened, identityOf(folder / "real.bin"), identityOf(folder / "page1G.bin"),
                                         identityOf(folder / "page2.bin")}));
}

}  // namespace
}  // namespace tilesift
