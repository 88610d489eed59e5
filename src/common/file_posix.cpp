#include <unistd.h>

#include "common/file.h"

namespace tilesift {

bool File::close() {
    if (!isOpen()) {
        return false;
    }
    // Closed whatever close says: retrying could close a descriptor that
    // another open was given meanwhile.
    return ::close(static_cast<int>(std::exchange(native_, NONE))) == 0;
}

}  // namespace tilesift
