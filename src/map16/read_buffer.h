#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <streambuf>
#include <utility>

#include "common/file.h"

namespace tilesift {

// Reading an open file, which it owns, through the platform's reads
// (system_io): buffered, and large reads go straight to the reader's
// memory.
class ReadBuffer final : public std::streambuf {
public:
    explicit ReadBuffer(File file);

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* bytes, std::streamsize count) override;

private:
    File file_;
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
