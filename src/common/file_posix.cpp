#include "common/file_posix.h"

#include <unistd.h>

#include "common/file.h"

namespace tilesift {

FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

bool File::close() {
    if (!isOpen()) {
        return false;
    }
    // Closed whatever close says: retrying could close a descriptor that
    // another open was given meanwhile.
    return ::close(static_cast<int>(std::exchange(native_, NO_FILE))) == 0;
}

}  // namespace tilesift
