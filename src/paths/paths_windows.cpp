#include <system_error>

#include "paths/long_path.h"
#include "paths/paths.h"

namespace tilesift {

namespace {

std::filesystem::path fromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

// A long path opens only in its extended-length form (needsExtendedLength),
// unless the registry allows long paths. That form skips the system's
// clean-up of a path (separators, "." and "..", trailing dots and spaces),
// so the system makes the full path first.
std::filesystem::path filePath(std::string_view entered) {
    std::filesystem::path path = fromUtf8(entered);
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    if (error || !needsExtendedLength(full.native().size())) {
        return path;
    }
    const std::u8string text = full.u8string();
    return fromUtf8(extendedLengthPath(std::string(text.begin(), text.end())));
}

std::string_view pathSeparators() {
    return "\\/:";
}

}  // namespace tilesift
