/*
 * Accepts a disk file unless its directory bit is set; other attributes don't count.
 */
#include "common/regular_file.h"

namespace tilesift {

bool isRegularWindowsFile(std::uint32_t fileType, std::uint32_t attributes) {
    return fileType == WINDOWS_FILE_TYPE_DISK && (attributes & WINDOWS_FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace tilesift
