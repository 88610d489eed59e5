#include "run/process_setup.h"

namespace tilesift {

// Windows has no file size limit that ends a process: a write past the
// room there is fails on its own.
void setUpProcess() {}

}  // namespace tilesift
