#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace tilesift {

// An uninitialised array of `count` elements, or null when there is not
// enough memory for it.
template <typename T>
std::unique_ptr<T[]> tryAllocate(std::size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace tilesift
