#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

namespace tilesift {

// `bytes` bytes of memory fresh from the system, all zero, their pages
// mapped in at once rather than one page fault at a time as each is first
// written; null when there is not enough memory. Large amounts come in the
// system's huge pages where it offers them (transparent huge pages on
// Linux), asked for before anything touches them: a huge page is mapped,
// cleared and, on a virtual machine, backed by its host in one piece, where
// small pages cost microseconds each the first time they are written
// (bench/README.md, "What was done").
void* allocateFresh(std::size_t bytes);

// Gives back memory that allocateFresh gave, `bytes` long.
void freeFresh(void* memory, std::size_t bytes);

struct FreshMemoryDeleter {
    std::size_t bytes = 0;

    void operator()(void* memory) const { freeFresh(memory, bytes); }
};

template <typename T>
using FreshArray = std::unique_ptr<T[], FreshMemoryDeleter>;

// An array of `count` elements, every byte zero, from allocateFresh; null
// when there is not enough memory for it.
template <typename T>
FreshArray<T> tryAllocate(std::size_t count) {
    static_assert(std::is_trivial_v<T>);
    const std::size_t bytes = count * sizeof(T);
    return FreshArray<T>(static_cast<T*>(allocateFresh(bytes)), FreshMemoryDeleter{bytes});
}

// How much more memory the system lets this process take, where it sets a
// limit that an allocation would not report but that ends the process when
// reached: a Linux control group's memory limit, less what its processes
// use, plus the file cache charged to it that the kernel takes back before
// it would end one of them (on Windows, the memory and page file left to
// commit); nullopt where there is no such limit. A limit on the address
// space (ulimit -v) is not one of these: allocations report it themselves.
std::optional<std::uint64_t> memoryLeft();

}  // namespace tilesift
