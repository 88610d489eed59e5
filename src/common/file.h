#pragma once

#include <cstdint>
#include <utility>

namespace tilesift {

// An open file, owned: a descriptor on POSIX systems, a handle on Windows.
// It is closed when its owner goes, and only its owner closes it; moving
// hands it on. The platform's calls take it by reference and reach the
// system's own value through native().
class File {
public:
    File() = default;
    // Takes over `native`, as the system gave it.
    explicit File(std::intptr_t native) : native_(native) {}
    File(File&& other) noexcept : native_(std::exchange(other.native_, NONE)) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            close();
            native_ = std::exchange(other.native_, NONE);
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }

    bool isOpen() const { return native_ != NONE; }
    std::intptr_t native() const { return native_; }

    // Closes the file now: false when closing reports a failed write, or
    // when there was none open.
    bool close();

private:
    // What neither a descriptor nor a handle ever is (-1, and Windows'
    // INVALID_HANDLE_VALUE).
    static constexpr std::intptr_t NONE = -1;

    std::intptr_t native_ = NONE;
};

}  // namespace tilesift
