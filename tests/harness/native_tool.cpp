// The tool built for this machine as the tool under test
// (tool_under_test.h), linked into end_to_end_tests.

#include "harness/tool_under_test.h"
#include "support/expected_texts.h"

namespace tilesift::test {

const ToolUnderTest& toolUnderTest() {
    // Without a terminal the pause takes one character (or the end of the input).
    static const ToolUnderTest tool{{TILESIFT_PROGRAM}, "\n", PAUSE + "\n"};
    return tool;
}

}  // namespace tilesift::test
