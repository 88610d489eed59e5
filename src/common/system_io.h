#pragma once

#include <cstddef>
#include <cstdint>

namespace tilesift {

// Reading and writing a POSIX descriptor, on where a signal interrupts the
// call (EINTR) rather than failing. Where errno had a value before, a call
// that succeeds leaves it so, also after an interruption; a call that
// fails leaves errno as the failed system call set it.

// Where a read or a write goes: at the descriptor's position, which it
// moves on, or, as a number from 0, at that offset in the file.
inline constexpr std::int64_t AT_POSITION = -1;

// Reads up to `count` bytes of `file` into `bytes`, with one successful
// call: how many it read; 0 at the end of the input, or on a failure.
std::size_t readSome(int file, char* bytes, std::size_t count, std::int64_t offset = AT_POSITION);

// Writes all `count` bytes of `bytes` to `file`, with as many calls as it
// takes: whether they were all written. Async-signal-safe, for a signal
// handler: it allocates nothing and takes no lock.
bool writeAll(int file, const char* bytes, std::size_t count, std::int64_t offset = AT_POSITION);

}  // namespace tilesift
