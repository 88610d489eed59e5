#pragma once

#include <cstddef>
#include <cstdint>

#include "common/file.h"

namespace tilesift {

// Reading and writing an open file by the system's own value for it (a
// File's native(), or standard input's), one implementation per platform:
// system_io_posix.cpp goes on where a signal interrupts a call (EINTR)
// rather than failing; system_io_windows.cpp reads and writes a handle
// opened for synchronous use, at most 1 GiB a call. On POSIX systems, where
// errno had a value before, a call that succeeds leaves it so, also after
// an interruption; a call that fails leaves errno as the failed system call
// set it.

// Where a read or a write goes: at the file's position, which it moves on,
// or, as a number from 0, at that offset in the file, without moving the
// position.
inline constexpr std::int64_t AT_POSITION = -1;

// Reads up to `count` bytes of `file` into `bytes`, with one successful
// call: how many it read; 0 at the end of the input, or on a failure.
std::size_t readSome(NativeFile file, char* bytes, std::size_t count, std::int64_t offset = AT_POSITION);

// Reads all `count` bytes of `file` into `bytes`, from where `offset` says
// as for readSome, with as many calls as it takes: false when the file ends
// before, or a read fails.
bool readAll(NativeFile file, char* bytes, std::size_t count, std::int64_t offset = AT_POSITION);

// Writes all `count` bytes of `bytes` to `file`, with as many calls as it
// takes: whether they were all written. Safe in a signal handler (and in
// Windows' handler of console events): it allocates nothing and takes no
// lock.
bool writeAll(NativeFile file, const char* bytes, std::size_t count, std::int64_t offset = AT_POSITION);

}  // namespace tilesift
