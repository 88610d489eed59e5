/*
 * Reports a failed check on standard error, then ends the process.
 */
#include "fail.h"

#include <cstdlib>
#include <iostream>

namespace tilesift::fuzz {

void fail(std::string_view what) {
    std::cerr << "\nfuzz check failed: " << what << std::endl;
    std::abort();
}

}  // namespace tilesift::fuzz
