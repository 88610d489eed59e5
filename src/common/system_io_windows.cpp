#include <windows.h>

#include <algorithm>

#include "common/file_windows.h"
#include "common/system_io.h"

namespace tilesift {

namespace {

// The most that one ReadFile or WriteFile is asked for: they count in DWORDs.
constexpr std::size_t MOST_IN_ONE_CALL = std::size_t{1} << 30;

DWORD inOneCall(std::size_t count) {
    return static_cast<DWORD>(std::min(count, MOST_IN_ONE_CALL));
}

// Where a call at `offset` reads or writes, told by an OVERLAPPED on a handle
// opened for synchronous use.
OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

// A call at an offset moves the handle's position past what it read or
// wrote, as one at the position would: the position from before, to be put
// back afterwards.
bool tellPosition(HANDLE file, LARGE_INTEGER& position) {
    const LARGE_INTEGER none{};
    return SetFilePointerEx(file, none, &position, FILE_CURRENT) != 0;
}

bool putPosition(HANDLE file, LARGE_INTEGER position) {
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

std::size_t readSome(NativeFile file, char* bytes, std::size_t count, std::int64_t offset) {
    const HANDLE handle = handleOf(file);
    DWORD got = 0;
    if (offset == AT_POSITION) {
        return ReadFile(handle, bytes, inOneCall(count), &got, nullptr) ? got : 0;
    }
    LARGE_INTEGER position{};
    if (!tellPosition(handle, position)) {
        return 0;
    }
    OVERLAPPED where = at(offset);
    const bool read = ReadFile(handle, bytes, inOneCall(count), &got, &where) != 0;
    return putPosition(handle, position) && read ? got : 0;
}

bool writeAll(NativeFile file, const char* bytes, std::size_t count, std::int64_t offset) {
    const HANDLE handle = handleOf(file);
    const bool positioned = offset != AT_POSITION;
    LARGE_INTEGER position{};
    if (positioned && !tellPosition(handle, position)) {
        return false;
    }
    bool written = true;
    while (written && count > 0) {
        OVERLAPPED where = at(offset);
        DWORD done = 0;
        written = WriteFile(handle, bytes, inOneCall(count), &done, positioned ? &where : nullptr) && done > 0;
        bytes += done;
        count -= done;
        if (positioned) {
            offset += done;
        }
    }
    return (!positioned || putPosition(handle, position)) && written;
}

}  // namespace tilesift
