#pragma once

#include <filesystem>
#include <string_view>

namespace tilesift {

// The file system path named by a path as the user entered it (UTF-8).
std::filesystem::path filePath(std::string_view entered);

// True when both paths name one existing file, however they are spelled
// (links, case-insensitive file systems).
bool sameFile(std::string_view a, std::string_view b);

}  // namespace tilesift
