// The Windows program's resources as Explorer reads them: the version
// information, the icon and the manifest. binutils' windres lists them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/program_run.h"
#include "harness/test_files.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;

// The resources of the program as resource script text.
std::string resourceScript() {
    const ProgramRun run = runProgram({"x86_64-w64-mingw32-windres", "-i", TILESIFT_WINDOWS_PROGRAM, "-O", "rc"},
                                      fs::current_path(), "", {.failingWritesBeyond = RLIM_INFINITY, .seconds = 60});
    EXPECT_EQ(run.status, "exit status 0") << "windres (binutils-mingw-w64) cannot read the program: " << run.errors;
    return run.console;
}

// The text of the resource script's block of type 24 (a manifest): its
// quoted lines, with "" standing for one quote and \n for a line break.
std::string manifest(const std::string& script) {
    const std::size_t start = script.find("1 24 /* RT_MANIFEST */\nBEGIN\n");
    if (start == std::string::npos) {
        return "";
    }
    const std::size_t end = script.find("\nEND", start);
    std::string text;
    bool inQuotes = false;
    for (std::size_t i = script.find("BEGIN", start) + 5; i < end; ++i) {
        const char c = script[i];
        if (c == '"' && inQuotes && script[i + 1] == '"') {
            text += '"';
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (inQuotes && c == '\\' && script[i + 1] == 'n') {
            text += '\n';
            ++i;
        } else if (inQuotes) {
            text += c;
        }
    }
    return text;
}

std::string copyrightLine() {
    const std::string license = readFile(fs::path(TILESIFT_SOURCE_DIR) / "LICENSE");
    const std::size_t start = license.find("Copyright ");
    return license.substr(start, license.find('\n', start) - start);
}

TEST(WindowsProgram, CarriesItsVersionInformation) {
    const std::string script = resourceScript();
    const std::string version = TILESIFT_VERSION;
    for (const std::string& value : std::vector<std::string>{
             "VALUE \"ProductName\", \"tilesift\"",
             "VALUE \"FileDescription\", \"tilesift - Finds duplicate Map16 tiles\"",
             "VALUE \"ProductVersion\", \"" + version + "\"",
             "VALUE \"FileVersion\", \"" + version + "\"",
             "VALUE \"OriginalFilename\", \"tilesift.exe\"",
             "VALUE \"LegalCopyright\", \"" + copyrightLine() + "\"",
         }) {
        EXPECT_NE(script.find(value), std::string::npos) << value;
    }
}

TEST(WindowsProgram, CarriesItsIconInEverySize) {
    const std::string script = resourceScript();
    ASSERT_NE(script.find("1 14 /* RT_GROUP_ICON */"), std::string::npos);
    // Each size's entry in the group: width and height (0 for 256), no palette, 32 bits a pixel.
    for (const std::string size : {"\\020", "\\030", "\\040", "\\060", "\\100", "\\000"}) {
        EXPECT_NE(script.find("\"" + size + size + "\\000\\000\", 1, 32,"), std::string::npos) << size;
    }
}

TEST(WindowsProgram, CarriesAManifestThatAllowsLongPaths) {
    const std::string text = manifest(resourceScript());
    ASSERT_FALSE(text.empty()) << "no manifest";
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n")) << text;
    EXPECT_NE(text.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                        "</longPathAware>"),
              std::string::npos)
        << text;
    // Windows 10 and 11, and Windows 7.
    EXPECT_NE(text.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << text;
    EXPECT_NE(text.find("</assembly>"), std::string::npos) << text;
}

}  // namespace
}  // namespace tilesift::test
