#pragma once

#include <string>
#include <string_view>

namespace tilesift {

// What one read of UTF-16 units typed into a console window gives: the
// units to hand on as text, the units to hold for the next read, and
// whether the input has ended.
struct ConsoleUnits {
    std::u16string handedOn;
    std::u16string held;
    bool ended = false;
};

// The units `read` in one read, after the units `held` from the read
// before it; `readEnded` when the read itself ended the input (it failed,
// or gave nothing). Ctrl-Z (0x1A) ends the input, as it does for console
// programs on Windows: the units before it are handed on, those from it on
// are dropped. A character outside the Basic Multilingual Plane may be
// split between two reads, so a high surrogate at the end is held for the
// next read, unless the input has ended; then it is handed on.
ConsoleUnits consoleUnits(std::u16string_view held, std::u16string_view read, bool readEnded);

}  // namespace tilesift
