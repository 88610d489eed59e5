#pragma once

#include <string_view>

namespace tilesift::fuzz {

// Fails unless the paths the tool derives from an entered word keep the
// word up to a character boundary and end in their suffix: the report paths
// and the companion path, as replaceTail, companionPath and reportPaths make
// them.
void checkDerivedPaths(std::string_view word);

}  // namespace tilesift::fuzz
