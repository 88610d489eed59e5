#include <windows.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "common/file.h"
#include "common/file_windows.h"
#include "map16/open_file.h"
#include "map16/read_buffer.h"

namespace tilesift {

std::optional<InputFile> openRegularFile(const std::filesystem::path& name) {
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS; a pipe or
    // a device does, and is told apart by its type.
    File file = fileOf(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.isOpen()) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const std::optional<FileIdentity> identity = identityOf(handleOf(file), information);
    if (!identity || !isRegularFile(handleOf(file), information)) {
        return std::nullopt;
    }
    InputFile input;
    input.size = std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
    input.identity = *identity;
    input.bytes = std::make_unique<BufferedStream<ReadBuffer>>(std::move(file));
    return input;
}

}  // namespace tilesift
