#include "paths/paths.h"

#include <system_error>

#include "common/characters.h"

namespace tilesift {

namespace {

bool namesInputFile(std::string_view candidate, std::string_view map16Path) {
    const std::optional<std::string> companion = companionPath(map16Path);
    return sameFile(candidate, map16Path) || (companion && sameFile(candidate, *companion));
}

}  // namespace

bool exceedsPathLimits(std::string_view path) {
    return path.size() > MAX_PATH_BYTES || characterCount(path) > MAX_PATH_LENGTH;
}

bool sameFile(std::string_view a, std::string_view b) {
    std::error_code error;
    return std::filesystem::equivalent(filePath(a), filePath(b), error) && !error;
}

std::string replaceTail(std::string_view path, std::size_t count, std::string_view suffix) {
    std::string result(withoutLastCharacters(path, count));
    result += suffix;
    return result;
}

std::optional<std::string> companionPath(std::string_view map16Path) {
    if (characterCount(map16Path) < 4) {
        return std::nullopt;
    }
    return replaceTail(map16Path, 4, "G.bin");
}

std::optional<std::string> reportPath(std::string_view map16Path) {
    std::string derived =
        characterCount(map16Path) < 3 ? std::string(map16Path) + ".txt" : replaceTail(map16Path, 3, "txt");
    if (!namesInputFile(derived, map16Path)) {
        return derived;
    }
    std::string appended = std::string(map16Path) + ".txt";
    if (namesInputFile(appended, map16Path)) {
        return std::nullopt;
    }
    return appended;
}

}  // namespace tilesift
