/*
 * Puts expected text, paths and commands into the form that the tool under test uses.
 */
#include "harness/tool_under_test.h"

#include <algorithm>

namespace tilesift::test {

std::string asWritten(const std::string& text) {
    std::string written;
    for (char c : text) {
        if (c == '\n') {
            written += toolUnderTest().lineBreak;
        } else {
            written += c;
        }
    }
    return written;
}

std::string closing() {
    return "\n " + toolUnderTest().pause;
}

// `path` has to be absolute: /tmp/a becomes Z:\tmp\a, while a relative one would lack the
// backslash after the drive.
std::string windowsPath(const std::filesystem::path& path) {
    std::string windows = "Z:" + path.string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

std::vector<std::string> underWine(std::vector<std::string> program) {
    // The setting survives exec, so it holds for wine too.
    program.insert(program.begin(), {"setarch", "x86_64", "--addr-no-randomize", "wine"});
    return program;
}

}  // namespace tilesift::test
