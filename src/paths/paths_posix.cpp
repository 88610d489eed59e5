/*
 * Reads entered paths as UTF-8 by way of char8_t, whatever the locale.
 */
#include "paths/paths.h"

namespace tilesift {

std::filesystem::path filePath(std::string_view entered) {
    return std::filesystem::path(std::u8string(entered.begin(), entered.end()));
}

std::string_view pathSeparators() {
    return "/";
}

}  // namespace tilesift
