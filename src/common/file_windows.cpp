#include <windows.h>

#include "common/file.h"

namespace tilesift {

bool File::close() {
    if (!isOpen()) {
        return false;
    }
    return CloseHandle(reinterpret_cast<HANDLE>(std::exchange(native_, NONE))) != 0;
}

}  // namespace tilesift
