#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tilesift {

// Windows opens a path of MAX_PATH (260) characters or more only in its
// extended-length form, which the system takes as it is: "\\?\" before a
// fully qualified path ("\\?\C:\maps\page1.bin"), "\\?\UNC\" in place of the
// "\\" of a network path ("\\?\UNC\server\share\page1.bin"). This is that
// form of `path` (UTF-8), with every separator a backslash, no "." or ".."
// component, and no empty one; a path that is not fully qualified
// (relative, "C:page1.bin", "\maps\page1.bin") and one in a device form
// already ("\\?\...", "\\.\...") come back as they are.
std::string extendedLengthPath(std::string_view path);

// Whether a full path of `fullPathUnits` UTF-16 units opens only in its
// extended-length form: one of MAX_PATH (260) units or more.
bool needsExtendedLength(std::size_t fullPathUnits);

}  // namespace tilesift
