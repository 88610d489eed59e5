/*
 * Repeats readSome until the count is reached; a count of 0 succeeds without a call.
 */
#include "common/system_io.h"

namespace tilesift {

bool readAll(NativeFile file, char* bytes, std::size_t count, std::int64_t offset) {
    for (std::size_t done = 0; done < count;) {
        // With offset 100 and 40 bytes done, the next read starts at 140.
        const std::int64_t at = offset == AT_POSITION ? AT_POSITION : offset + static_cast<std::int64_t>(done);
        const std::size_t got = readSome(file, bytes + done, count - done, at);
        if (got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

}  // namespace tilesift
