#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <memory>
#include <streambuf>

#include "map16/open_file.h"

namespace tilesift {

namespace {

// Bytes read into the buffer at a time; reads of at least this many go
// straight to the reader's memory.
constexpr std::size_t BUFFER_SIZE = 16 * 1024;

// Reads an open file descriptor, which it owns.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int file) : file_(file), buffer_(std::make_unique<char[]>(BUFFER_SIZE)) {}
    ~DescriptorBuffer() override { close(file_); }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

protected:
    int_type underflow() override {
        if (gptr() == egptr()) {
            const std::size_t count = readSome(buffer_.get(), BUFFER_SIZE);
            setg(buffer_.get(), buffer_.get(), buffer_.get() + count);
            if (count == 0) {
                return traits_type::eof();
            }
        }
        return traits_type::to_int_type(*gptr());
    }

    std::streamsize xsgetn(char* bytes, std::streamsize count) override {
        auto wanted = static_cast<std::size_t>(count);
        std::size_t done = std::min(wanted, static_cast<std::size_t>(egptr() - gptr()));
        std::memcpy(bytes, gptr(), done);
        gbump(static_cast<int>(done));
        while (done < wanted) {
            if (wanted - done < BUFFER_SIZE) {
                const auto rest = static_cast<std::streamsize>(wanted - done);
                return static_cast<std::streamsize>(done) + std::streambuf::xsgetn(bytes + done, rest);
            }
            const std::size_t got = readSome(bytes + done, wanted - done);
            if (got == 0) {
                break;
            }
            done += got;
        }
        return static_cast<std::streamsize>(done);
    }

private:
    // Up to `count` bytes; 0 at the end of the file or on a read error.
    std::size_t readSome(char* bytes, std::size_t count) const {
        while (true) {
            const ssize_t got = read(file_, bytes, count);
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                return 0;
            }
        }
    }

    int file_;
    std::unique_ptr<char[]> buffer_;
};

class DescriptorStream : public std::istream {
public:
    explicit DescriptorStream(int file) : std::istream(nullptr), buffer_(file) { rdbuf(&buffer_); }

private:
    DescriptorBuffer buffer_;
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
    input.bytes = std::make_unique<DescriptorStream>(file);
    return input;
}

}  // namespace tilesift
