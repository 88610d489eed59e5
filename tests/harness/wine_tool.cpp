// The Windows build of the tool as the tool under test (tool_under_test.h),
// linked into windows_end_to_end_tests: run under Wine in a Wine prefix of
// its own that lives as long as the test program.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "harness/program_run.h"
#include "harness/test_files.h"
#include "harness/tool_under_test.h"

namespace tilesift::test {

const ToolUnderTest& toolUnderTest() {
    // The command processor's PAUSE under Wine; it takes one character and
    // prints no line break after it.
    static const ToolUnderTest tool{underWine({TILESIFT_WINDOWS_PROGRAM}), "\r\n", "Press any key to continue... ",
                                    true, false};
    return tool;
}

namespace {

namespace fs = std::filesystem;

constexpr RunLimits WINE_START{.failingWritesBeyond = RLIM_INFINITY, .seconds = 300};

class Wine : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(fs::is_regular_file(TILESIFT_WINDOWS_PROGRAM))
            << TILESIFT_WINDOWS_PROGRAM << " is missing: build it first with `cmake --workflow --preset windows`";
        prefix_ = std::make_unique<TempDir>();
        setenv("WINEPREFIX", prefix_->path().c_str(), 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("LC_ALL", "C.UTF-8", 1);                    // UTF-8 file names, and the DOS code page 437 on the console
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);  // no .NET or browser engine to install
        // One Wine server for all the runs, started outside their limits.
        const ProgramRun server = runProgram({"wineserver", "--persistent"}, fs::temp_directory_path(), "", WINE_START);
        ASSERT_EQ(server.status, "exit status 0") << "Wine's server does not start; is Wine installed?";
        const ProgramRun boot =
            runProgram(underWine({"wineboot", "--init"}), fs::temp_directory_path(), "", WINE_START);
        ASSERT_EQ(boot.status, "exit status 0") << "Wine cannot make a prefix:\n" << boot.console << boot.errors;
    }

    void TearDown() override {
        runProgram({"wineserver", "--kill"}, fs::temp_directory_path(), "", WINE_START);
        prefix_.reset();
    }

private:
    std::unique_ptr<TempDir> prefix_;
};

[[maybe_unused]] testing::Environment* const wine = testing::AddGlobalTestEnvironment(new Wine);

}  // namespace
}  // namespace tilesift::test
