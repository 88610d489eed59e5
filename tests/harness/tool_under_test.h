#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tilesift::test {

// The program the end-to-end tests drive, and what its console and text
// files look like: the tool built for this machine, or the Windows build
// run under Wine.
//
// Which one a test program drives is chosen when it is linked, by the file
// that defines toolUnderTest() (see tests/CMakeLists.txt):
//
//   native_tool.cpp  the tool built for this machine: end_to_end_tests and
//                    large_file_tests;
//   wine_tool.cpp    tilesift.exe under Wine, in a Wine prefix of the test
//                    program's own: windows_end_to_end_tests.
struct ToolUnderTest {
    std::vector<std::string> command;
    std::string lineBreak;    // on the console and in the report
    std::string pause;        // what the closing's pause prints when the input holds nothing more
    bool windows = false;     // drive letters, backslashes, names that ignore case, code pages
    bool limitsApply = true;  // a process's file size and memory limits apply to the tool itself
};

// Defined by native_tool.cpp or wine_tool.cpp, whichever is linked.
const ToolUnderTest& toolUnderTest();

// `text` as the tool writes it to the console or a text file: with the
// platform's line breaks.
std::string asWritten(const std::string& text);

// How every run ends on the console: a blank line, a space, and what the
// pause prints.
std::string closing();

// `path` as a Windows program under Wine sees it: on drive Z:, with
// backslashes.
std::string windowsPath(const std::filesystem::path& path);

// The command that starts `program`, a Windows program and its arguments,
// under Wine, with the address space laid out as on every other start.
//
// Debian's 64-bit Wine loader is a program at a fixed address with no
// preloader to reserve Wine's own ranges first, and the kernel starts its
// heap anywhere in the gibibyte past it. About one start in a thousand, that
// heap lies across 0x7ffe0000, where Wine maps the page it shares with every
// Windows program: Wine then ends at once with status 1, before the program
// is loaded, and says why ("failed to map the shared user data") only on a
// debug channel that WINEDEBUG=-all silences. Without the randomness, the
// heap starts just past the loader, 48 MiB below that page.
std::vector<std::string> underWine(std::vector<std::string> program);

}  // namespace tilesift::test
