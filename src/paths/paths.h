#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tilesift {

// Every path here is a path as the user entered it: UTF-8 text, counted in
// characters (code points), never in bytes.

// The longest path the user is told the tool takes, in characters.
inline constexpr std::size_t MAX_PATH_LENGTH = 500;

// No character takes more than 4 bytes; a path of more bytes than that
// holds stray continuation bytes, and is refused like one of too many
// characters.
inline constexpr std::size_t MAX_PATH_BYTES = 4 * MAX_PATH_LENGTH;

// Whether `path` has more than MAX_PATH_LENGTH characters, or more than
// MAX_PATH_BYTES bytes.
bool exceedsPathLimits(std::string_view path);

// The file system path that an entered path names (paths_posix.cpp,
// paths_windows.cpp).
std::filesystem::path filePath(std::string_view entered);

// The characters that end a folder in a path on this platform: "/"; on
// Windows also "\\" and the colon of a drive, as in "C:page1.bin"
// (paths_posix.cpp, paths_windows.cpp).
std::string_view pathSeparators();

// The file's own name at the end of `path`: what follows its last
// separator, any of the characters in `separators`; the whole path when it
// holds none.
std::string_view fileNameOf(std::string_view path, std::string_view separators);

// The file's own name at the end of `path`, by this platform's separators
// (pathSeparators).
std::string_view fileNameOf(std::string_view path);

// The path without its last `count` characters, followed by `suffix`.
// Nothing checks what the replaced characters were. A path shorter than
// `count` is replaced whole: the result is the suffix.
std::string replaceTail(std::string_view path, std::size_t count, std::string_view suffix);

// Where the 'Acts like' values of the Map16 file at `map16Path` are: the
// path without its last 4 characters, followed by "G.bin"; nullopt when the
// file's own name has fewer than 4 characters, so that no companion path
// leaves the file's folder.
std::optional<std::string> companionPath(std::string_view map16Path);

// Where the report on the Map16 file at `map16Path` goes: the path without
// its last 3 characters, followed by "txt"; then, for when that is the Map16
// file or its companion itself, the path followed by ".txt". When the
// file's own name has fewer than 3 characters, so that the first would
// leave the file's folder, both are the path followed by ".txt".
std::array<std::string, 2> reportPaths(std::string_view map16Path);

// Where the page map on the Map16 file at `map16Path` goes, by the same
// rule with "html": the path without its last 3 characters, followed by
// "html", then the path followed by ".html".
std::array<std::string, 2> pageMapPaths(std::string_view map16Path);

}  // namespace tilesift
