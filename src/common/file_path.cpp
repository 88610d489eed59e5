/*
 * Turns entered text into file system paths and compares the files behind them.
 */
#include "common/file_path.h"

#include <string>
#include <system_error>

namespace tilesift {

std::filesystem::path filePath(std::string_view entered) {
    // char8_t makes the constructor read UTF-8, whatever the platform's narrow encoding.
    return std::filesystem::path(std::u8string(entered.begin(), entered.end()));
}

bool sameFile(std::string_view a, std::string_view b) {
    std::error_code error;
    return std::filesystem::equivalent(filePath(a), filePath(b), error) && !error;
}

}  // namespace tilesift
