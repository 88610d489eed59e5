#pragma once

#include <string>
#include <vector>

namespace tilesift::test {

// The program the end-to-end tests drive, and what its console and text
// files look like: the tool built for this machine, or the Windows build
// run under Wine.
struct ToolUnderTest {
    std::vector<std::string> command;
    std::string lineBreak;          // on the console and in the report
    std::string pause;              // what the closing's pause prints when the input holds nothing more
    bool windows = false;           // drive letters, backslashes, names that ignore case, code pages
    bool limitsReachWrites = true;  // a process's file size and memory limits apply to the tool itself
};

const ToolUnderTest& toolUnderTest();

// `text` as the tool writes it to the console or a text file: with the
// platform's line breaks.
std::string asWritten(const std::string& text);

}  // namespace tilesift::test
