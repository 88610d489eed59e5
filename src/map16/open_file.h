#pragma once

#include <filesystem>
#include <optional>

#include "map16/map16.h"

namespace tilesift {

// Opens the file `name` for reading, once, and keeps it only when the open
// file itself is a regular file: a folder, a FIFO or a device is nullopt,
// at once (opening does not wait for a FIFO's writer). The file's size is
// the one it has when it is opened.
std::optional<InputFile> openRegularFile(const std::filesystem::path& name);

}  // namespace tilesift
