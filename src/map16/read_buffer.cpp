/*
 * Serves a file as a stream buffer, with small reads going through a fixed buffer and large ones
 * straight into the caller's memory. The two paths share one file position, so xsgetn empties the
 * buffer before it reads directly.
 */
#include "map16/read_buffer.h"

#include <algorithm>
#include <cstring>

#include "common/system_io.h"

namespace tilesift {

namespace {

// Bytes read into the buffer at a time; reads of at least this many go
// straight to the reader's memory.
constexpr std::size_t BUFFER_SIZE = std::size_t{16} * 1024;

}  // namespace

ReadBuffer::ReadBuffer(File file) : file_(std::move(file)), buffer_(std::make_unique<char[]>(BUFFER_SIZE)) {}

ReadBuffer::int_type ReadBuffer::underflow() {
    if (gptr() == egptr()) {
        const std::size_t count = readSome(file_.native(), buffer_.get(), BUFFER_SIZE);
        setg(buffer_.get(), buffer_.get(), buffer_.get() + count);
        if (count == 0) {
            return traits_type::eof();
        }
    }
    return traits_type::to_int_type(*gptr());
}

std::streamsize ReadBuffer::xsgetn(char* bytes, std::streamsize count) {
    const auto wanted = static_cast<std::size_t>(count);
    // Before the first underflow both pointers are null, which makes this 0.
    std::size_t done = std::min(wanted, static_cast<std::size_t>(egptr() - gptr()));
    if (done > 0) {
        std::memcpy(bytes, gptr(), done);
        gbump(static_cast<int>(done));
    }
    while (done < wanted) {
        // With 1000 bytes buffered and 40000 wanted, 39000 are asked for directly; if 30000 come,
        // the last 9000 are below BUFFER_SIZE and go through the base class, which refills the
        // buffer by underflow.
        if (wanted - done < BUFFER_SIZE) {
            const auto rest = static_cast<std::streamsize>(wanted - done);
            return static_cast<std::streamsize>(done) + std::streambuf::xsgetn(bytes + done, rest);
        }
        const std::size_t got = readSome(file_.native(), bytes + done, wanted - done);
        // The end of the file: the count returned is then smaller than the one asked for.
        if (got == 0) {
            break;
        }
        done += got;
    }
    return static_cast<std::streamsize>(done);
}

}  // namespace tilesift
