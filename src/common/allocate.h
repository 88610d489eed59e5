#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

namespace tilesift {

// Has the system map the pages of the `bytes` bytes at `memory` into the
// process in one call, instead of one page fault at a time as each page is
// first written; does nothing where the system has no such call, or when
// the call fails (the pages then fault in as usual).
void populatePages(void* memory, std::size_t bytes);

// How much more memory the system lets this process take, where it sets a
// limit that an allocation would not report but that ends the process when
// reached: a Linux control group's memory limit, less what its processes
// use (on Windows, the memory and page file left to commit); nullopt where
// there is no such limit. A limit on the address space (ulimit -v) is not
// one of these: allocations report it themselves.
std::optional<std::uint64_t> memoryLeft();

// An uninitialised array of `count` elements, or null when there is not
// enough memory for it. Its pages are populated at once: every array the
// tool allocates is written in full straight away, and one call costs less
// than a page fault for each page (bench/README.md, "What was done").
template <typename T>
std::unique_ptr<T[]> tryAllocate(std::size_t count) {
    std::unique_ptr<T[]> array(new (std::nothrow) T[count]);
    if (array) {
        populatePages(array.get(), count * sizeof(T));
    }
    return array;
}

// Gives back what tryAllocateZeroed allocated.
struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};

template <typename T>
using ZeroedArray = std::unique_ptr<T[], FreeMemory>;

// An array of `count` elements whose bytes are all zero, or null when there
// is not enough memory for it; its pages populated at once. A large array
// comes as fresh pages from the system, which are zero already, so that
// nothing writes them before the tool does.
template <typename T>
ZeroedArray<T> tryAllocateZeroed(std::size_t count) {
    static_assert(std::is_trivial_v<T>);
    ZeroedArray<T> array(static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T))));
    if (array) {
        populatePages(array.get(), count * sizeof(T));
    }
    return array;
}

}  // namespace tilesift
