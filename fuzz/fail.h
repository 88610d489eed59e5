#pragma once

#include <string_view>

namespace tilesift::fuzz {

// Prints what the check found and aborts, so that libFuzzer reports the
// input as a crash and keeps it.
[[noreturn]] void fail(std::string_view what);

}  // namespace tilesift::fuzz
