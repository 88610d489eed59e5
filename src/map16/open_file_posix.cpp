/*
 * Opens a file without waiting and hands it on as a buffered stream if it is a regular one. Type,
 * size and identity come from the open descriptor, not the name, so they hold even if the name
 * comes to mean another file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "common/file.h"
#include "common/file_posix.h"
#include "map16/open_file.h"
#include "map16/read_buffer.h"

namespace tilesift {

std::optional<InputFile> openRegularFile(const std::filesystem::path& name) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    File file(open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen()) {
        return std::nullopt;
    }
    const int descriptor = static_cast<int>(file.native());
    struct stat status {};
    // O_NONBLOCK was only wanted for the opening; it is cleared once the file is known to be
    // regular.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    InputFile input;
    input.size = static_cast<std::uint64_t>(status.st_size);
    input.identity = identityOf(status);
    input.bytes = std::make_unique<BufferedStream<ReadBuffer>>(std::move(file));
    return input;
}

}  // namespace tilesift
