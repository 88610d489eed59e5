#include <windows.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>
#include <streambuf>

#include "map16/open_file.h"

namespace tilesift {

namespace {

// Bytes read into the buffer at a time; reads of at least this many go
// straight to the reader's memory.
constexpr DWORD BUFFER_SIZE = 16 * 1024;

// Reads an open file handle, which it owns.
class HandleBuffer : public std::streambuf {
public:
    explicit HandleBuffer(HANDLE file) : file_(file), buffer_(std::make_unique<char[]>(BUFFER_SIZE)) {}
    ~HandleBuffer() override { CloseHandle(file_); }
    HandleBuffer(const HandleBuffer&) = delete;
    HandleBuffer& operator=(const HandleBuffer&) = delete;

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
        const auto wanted = static_cast<std::size_t>(count);
        std::size_t done = std::min(wanted, static_cast<std::size_t>(egptr() - gptr()));
        std::memcpy(bytes, gptr(), done);
        gbump(static_cast<int>(done));
        while (done < wanted) {
            if (wanted - done < BUFFER_SIZE) {
                const auto rest = static_cast<std::streamsize>(wanted - done);
                return static_cast<std::streamsize>(done) + std::streambuf::xsgetn(bytes + done, rest);
            }
            const std::size_t got = readSome(bytes + done, static_cast<DWORD>(std::min<std::size_t>(wanted - done, 1u << 30)));
            if (got == 0) {
                break;
            }
            done += got;
        }
        return static_cast<std::streamsize>(done);
    }

private:
    // Up to `count` bytes; 0 at the end of the file or on a read error.
    std::size_t readSome(char* bytes, DWORD count) const {
        DWORD got = 0;
        if (!ReadFile(file_, bytes, count, &got, nullptr)) {
            return 0;
        }
        return got;
    }

    HANDLE file_;
    std::unique_ptr<char[]> buffer_;
};

class HandleStream : public std::istream {
public:
    explicit HandleStream(HANDLE file) : std::istream(nullptr), buffer_(file) { rdbuf(&buffer_); }

private:
    HandleBuffer buffer_;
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
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        return std::nullopt;
    }
    InputFile input;
    input.size = std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
    input.bytes = std::make_unique<HandleStream>(file);
    return input;
}

}  // namespace tilesift
