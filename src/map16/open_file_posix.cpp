#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "common/file.h"
#include "common/system_io.h"
#include "map16/open_file.h"
#include "map16/read_buffer.h"

namespace tilesift {

namespace {

// Reads an open file, which it owns.
class DescriptorBuffer final : public ReadBuffer {
public:
    explicit DescriptorBuffer(File file) : file_(std::move(file)) {}

private:
    std::size_t readSome(char* bytes, std::size_t count) override {
        return tilesift::readSome(static_cast<int>(file_.native()), bytes, count);
    }

    File file_;
};

}  // namespace

std::optional<InputFile> openRegularFile(const std::filesystem::path& name) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    File file(open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen()) {
        return std::nullopt;
    }
    const int descriptor = static_cast<int>(file.native());
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    InputFile input;
    input.size = static_cast<std::uint64_t>(status.st_size);
    input.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    input.bytes = std::make_unique<BufferedStream<DescriptorBuffer>>(std::move(file));
    return input;
}

}  // namespace tilesift
