#pragma once

#include <sys/stat.h>

#include "common/file_identity.h"

// What the POSIX files share about files, each told in one place.

namespace tilesift {

// The identity of the file that `status` tells of: its device and inode
// numbers.
FileIdentity identityOf(const struct stat& status);

}  // namespace tilesift
