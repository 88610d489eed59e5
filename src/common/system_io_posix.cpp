/*
 * Reads and writes through a descriptor, at its position or, with pread and pwrite, at an offset
 * that leaves the position alone. Both functions save errno first and put it back only on success,
 * so that an EINTR they retried doesn't show.
 */
#include <unistd.h>

#include <cerrno>

#include "common/system_io.h"

namespace tilesift {

std::size_t readSome(NativeFile file, char* bytes, std::size_t count, std::int64_t offset) {
    const int descriptor = static_cast<int>(file);
    const int errnoBefore = errno;
    while (true) {
        const ssize_t got = offset == AT_POSITION ? read(descriptor, bytes, count)
                                                  : pread(descriptor, bytes, count, static_cast<off_t>(offset));
        if (got >= 0) {
            errno = errnoBefore;
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return 0;
        }
    }
}

bool writeAll(NativeFile file, const char* bytes, std::size_t count, std::int64_t offset) {
    const int descriptor = static_cast<int>(file);
    const int errnoBefore = errno;
    while (count > 0) {
        const ssize_t written = offset == AT_POSITION ? write(descriptor, bytes, count)
                                                      : pwrite(descriptor, bytes, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes counts as a failure, since trying again could loop forever.
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
        // The descriptor's position moves by itself; an explicit offset has to follow the bytes
        // written.
        if (offset != AT_POSITION) {
            offset += written;
        }
    }
    errno = errnoBefore;
    return true;
}

}  // namespace tilesift
