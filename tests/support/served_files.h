#pragma once

// Input files served from memory, so that an analysis can run on given
// bytes without a disk: a stand-in for the tool's own openInput, for the
// tests and the fuzzers.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "map16/map16.h"

namespace tilesift::test {

// A file's bytes, and the size it claims to have (which a file that
// shrinks while it is read does not deliver).
struct ServedFile {
    std::string bytes;
    std::uint64_t size = 0;
};

// A file that delivers what it claims.
ServedFile servedFile(std::string bytes);

// Files by the path that opens them.
using ServedFiles = std::map<std::string, ServedFile, std::less<>>;

// Opens the files in `files`, which must outlast what it returns; a path
// not among them does not open.
OpenInput serveFiles(const ServedFiles& files);

}  // namespace tilesift::test
