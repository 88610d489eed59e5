#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "common/file.h"
#include "map16/open_file.h"
#include "map16/read_buffer.h"

namespace tilesift {

namespace {

// Reads an open file, which it owns.
class HandleBuffer final : public ReadBuffer {
public:
    explicit HandleBuffer(File file) : file_(std::move(file)) {}

private:
    std::size_t readSome(char* bytes, std::size_t count) override {
        DWORD got = 0;
        const auto wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        if (!ReadFile(reinterpret_cast<HANDLE>(file_.native()), bytes, wanted, &got, nullptr)) {
            return 0;
        }
        return got;
    }

    File file_;
};

}  // namespace

std::optional<InputFile> openRegularFile(const std::filesystem::path& name) {
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS; a pipe or
    // a device does, and is told apart by its type.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    File owner(reinterpret_cast<std::intptr_t>(file));
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    InputFile input;
    input.size = std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
    input.identity = {information.dwVolumeSerialNumber,
                      std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
    input.bytes = std::make_unique<BufferedStream<HandleBuffer>>(std::move(owner));
    return input;
}

}  // namespace tilesift
