#pragma once

namespace tilesift {

// Makes a write past the process's file size limit fail as a write to a
// full disk does, instead of ending the process, so that the report stage
// can say so and remove the report it could not finish.
void failWritesPastFileSizeLimit();

}  // namespace tilesift
