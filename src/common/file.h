#pragma once

#include <cstdint>
#include <utility>

namespace tilesift {

// The system's own value for an open file: a descriptor on POSIX systems, a
// handle on Windows, held in an integer wide enough for either, so that the
// portable code can hand it on without knowing which it is.
using NativeFile = std::intptr_t;

// What neither a descriptor nor a handle ever is (-1, and Windows'
// INVALID_HANDLE_VALUE).
inline constexpr NativeFile NO_FILE = -1;

// An open file, owned: a descriptor on POSIX systems, a handle on Windows.
// It is closed when its owner goes, and only its owner closes it; moving
// hands it on. The platform's calls take it by reference and reach the
// system's own value through native().
class File {
public:
    File() = default;
    // Takes over `native`, as the system gave it.
    explicit File(NativeFile native) : native_(native) {}
    File(File&& other) noexcept : native_(std::exchange(other.native_, NO_FILE)) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            close();
            native_ = std::exchange(other.native_, NO_FILE);
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }

    bool isOpen() const { return native_ != NO_FILE; }
    NativeFile native() const { return native_; }

    // Closes the file now: false when closing reports a failed write, or
    // when there was none open.
    bool close();

private:
    NativeFile native_ = NO_FILE;
};

}  // namespace tilesift
