#include "paths/paths.h"

#include "common/characters.h"

namespace tilesift {

bool exceedsPathLimits(std::string_view path) {
    return path.size() > MAX_PATH_BYTES || characterCount(path) > MAX_PATH_LENGTH;
}

std::string_view fileNameOf(std::string_view path, std::string_view separators) {
    const std::size_t separator = path.find_last_of(separators);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view fileNameOf(std::string_view path) {
    return fileNameOf(path, pathSeparators());
}

std::string replaceTail(std::string_view path, std::size_t count, std::string_view suffix) {
    std::string result(withoutLastCharacters(path, count));
    result += suffix;
    return result;
}

std::optional<std::string> companionPath(std::string_view map16Path) {
    if (characterCount(fileNameOf(map16Path)) < 4) {
        return std::nullopt;
    }
    return replaceTail(map16Path, 4, "G.bin");
}

namespace {

// The paths of an output file beside the Map16 file, with the file name
// extension `extension`: in place of the path's last 3 characters, then
// after the whole path (see reportPaths).
std::array<std::string, 2> outputPaths(std::string_view map16Path, std::string_view extension) {
    std::string appended = std::string(map16Path) + "." + std::string(extension);
    if (characterCount(fileNameOf(map16Path)) < 3) {
        return {appended, appended};
    }
    return {replaceTail(map16Path, 3, extension), appended};
}

}  // namespace

std::array<std::string, 2> reportPaths(std::string_view map16Path) {
    return outputPaths(map16Path, "txt");
}

std::array<std::string, 2> pageMapPaths(std::string_view map16Path) {
    return outputPaths(map16Path, "html");
}

}  // namespace tilesift
