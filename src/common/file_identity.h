#pragma once

#include <cstdint>

namespace tilesift {

// Which file an open file is: the same through every name and link that
// leads to it, and different for every other file (on POSIX systems the
// device and inode numbers, on Windows the volume's serial number and the
// file's index).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace tilesift
