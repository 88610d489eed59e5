#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "common/system_io.h"
#include "map16/open_file.h"
#include "map16/read_buffer.h"

namespace tilesift {

namespace {

// Reads an open file descriptor, which it owns.
class DescriptorBuffer final : public ReadBuffer {
public:
    explicit DescriptorBuffer(int file) : file_(file) {}
    ~DescriptorBuffer() override { close(file_); }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

private:
    std::size_t readSome(char* bytes, std::size_t count) override { return tilesift::readSome(file_, bytes, count); }

    int file_;
};

}  // namespace

std::optional<InputFile> openRegularFile(const std::filesystem::path& name) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int file = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0) {
        return std::nullopt;
    }
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(file);
        return std::nullopt;
    }
    InputFile input;
    input.size = static_cast<std::uint64_t>(status.st_size);
    input.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    input.bytes = std::make_unique<BufferedStream<DescriptorBuffer>>(file);
    return input;
}

}  // namespace tilesift
