#include "common/file_windows.h"

#include <cstdint>
#include <utility>

#include "common/regular_file.h"

namespace tilesift {

// A File keeps a handle as an integer, so that one portable header serves
// both systems, and HANDLE is a pointer type: the integer turns back into
// the handle it was made from (nativeOf) here, and only here.
HANDLE handleOf(NativeFile file) {
    return reinterpret_cast<HANDLE>(file);  // NOLINT(performance-no-int-to-ptr): a handle kept as an integer
}

HANDLE handleOf(const File& file) {
    return handleOf(file.native());
}

NativeFile nativeOf(HANDLE handle) {
    return reinterpret_cast<NativeFile>(handle);
}

File fileOf(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? File() : File(nativeOf(handle));
}

std::optional<FileIdentity> identityOf(HANDLE file, BY_HANDLE_FILE_INFORMATION& information) {
    if (!GetFileInformationByHandle(file, &information)) {
        return std::nullopt;
    }
    return FileIdentity{information.dwVolumeSerialNumber,
                        std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
}

bool isRegularFile(HANDLE file, const BY_HANDLE_FILE_INFORMATION& information) {
    return isRegularWindowsFile(GetFileType(file), information.dwFileAttributes);
}

bool File::close() {
    if (!isOpen()) {
        return false;
    }
    return CloseHandle(handleOf(std::exchange(native_, NO_FILE))) != 0;
}

}  // namespace tilesift
