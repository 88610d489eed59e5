#include "paths/paths.h"

namespace tilesift {

std::filesystem::path filePath(std::string_view entered) {
    return std::filesystem::path(std::u8string(entered.begin(), entered.end()));
}

std::string_view fileNameOf(std::string_view path) {
    const std::size_t separator = path.rfind('/');
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace tilesift
