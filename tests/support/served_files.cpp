/*
 * Answers opens out of a map in memory: the bytes, the claimed size and the identity of a file all
 * come from its entry there.
 */
#include "support/served_files.h"

#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

namespace tilesift::test {

ServedFile servedFile(std::string bytes) {
    // Taken before the move, which may leave `bytes` empty.
    const std::uint64_t size = bytes.size();
    return {std::move(bytes), size};
}

OpenInput serveFiles(const ServedFiles& files) {
    return [&files](std::string_view path) -> std::optional<InputFile> {
        const auto file = files.find(path);
        if (file == files.end()) {
            return std::nullopt;
        }
        // Each file is one of its own.
        const auto number = static_cast<std::uint64_t>(std::distance(files.begin(), file)) + 1;
        // The identity is the entry's place in the map, so two files get {0, 1} and {0, 2}.
        return InputFile{std::make_unique<std::istringstream>(file->second.bytes), file->second.size, {0, number}};
    };
}

}  // namespace tilesift::test
