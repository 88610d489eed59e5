#pragma once

#include <cstdint>

namespace tilesift {

// What Windows tells of an open file, portable so that it is tested on
// Linux: its type, as GetFileType gives it (FILE_TYPE_*), and its
// attributes (FILE_ATTRIBUTE_*).
inline constexpr std::uint32_t WINDOWS_FILE_TYPE_DISK = 0x0001;
inline constexpr std::uint32_t WINDOWS_FILE_ATTRIBUTE_DIRECTORY = 0x0010;

// Whether a file of that type and those attributes is a regular file, the
// only kind the tool reads or writes: a file on disk that is no folder. A
// pipe or a device (NUL, CON) is of another type; a folder opens (with
// FILE_FLAG_BACKUP_SEMANTICS) as a file on disk.
bool isRegularWindowsFile(std::uint32_t fileType, std::uint32_t attributes);

}  // namespace tilesift
