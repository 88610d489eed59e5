#include "paths/long_path.h"

#include <algorithm>
#include <vector>

namespace tilesift {

namespace {

constexpr std::size_t MAX_PATH_UNITS = 260;  // MAX_PATH

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The components of `rest`, with "." dropped and ".." taking away the one
// before it; never more than there are, as the root has no parent.
std::vector<std::string_view> components(std::string_view rest) {
    std::vector<std::string_view> kept;
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end])) {
            ++end;
        }
        const std::string_view component = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        if (component == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
        } else if (!component.empty() && component != ".") {
            kept.push_back(component);
        }
    }
    return kept;
}

std::string joined(std::string prefix, const std::vector<std::string_view>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            prefix += '\\';
        }
        prefix += parts[i];
    }
    return prefix;
}

}  // namespace

std::string extendedLengthPath(std::string_view path) {
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' && isSeparator(path[2])) {
        return joined(std::string("\\\\?\\") + path[0] + ":\\", components(path.substr(3)));
    }
    const bool twoSeparators = path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
    const bool device = twoSeparators && path.size() >= 3 && (path[2] == '?' || path[2] == '.') &&
                        (path.size() == 3 || isSeparator(path[3]));
    if (!twoSeparators || device) {
        return std::string(path);
    }
    // A network path: the server and its share stay, whatever ".." follows.
    std::string_view rest = path.substr(2);
    std::string prefix = "\\\\?\\UNC";
    for (int part = 0; part < 2; ++part) {
        const std::size_t end = std::min(rest.find_first_of("\\/"), rest.size());
        if (end == 0) {
            return std::string(path);  // no server or no share: nothing that opens
        }
        prefix += '\\';
        prefix += rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
    }
    return joined(prefix + '\\', components(rest));
}

bool needsExtendedLength(std::size_t fullPathUnits) {
    return fullPathUnits >= MAX_PATH_UNITS;
}

}  // namespace tilesift
