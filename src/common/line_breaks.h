#pragma once

#include <string>
#include <string_view>

namespace tilesift {

// `text` with each line break ("\n") as CR LF, as Windows text files and
// consoles have them.
std::string withCrLf(std::string_view text);

}  // namespace tilesift
