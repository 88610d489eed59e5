#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <utility>

namespace tilesift {

// Reading a file through the platform's own calls: the buffering and the
// large reads that go straight to the reader's memory are here, the read
// itself in the platform's subclass.
class ReadBuffer : public std::streambuf {
public:
    ReadBuffer();

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* bytes, std::streamsize count) override;

private:
    // Up to `count` bytes into `bytes`; 0 at the end of the file or on a
    // read error.
    virtual std::size_t readSome(char* bytes, std::size_t count) = 0;

    std::unique_ptr<char[]> buffer_;
};

// An input stream that owns its buffer.
template <typename Buffer>
class BufferedStream : public std::istream {
public:
    template <typename... Arguments>
    explicit BufferedStream(Arguments&&... arguments)
        : std::istream(nullptr), buffer_(std::forward<Arguments>(arguments)...) {
        rdbuf(&buffer_);
    }

private:
    Buffer buffer_;
};

}  // namespace tilesift
