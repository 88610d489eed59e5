#pragma once

namespace tilesift {

// Sets up the process before the run: a write past the process's file size
// limit then fails as a write to a full disk does, instead of ending the
// process, so that the report stage can say so and remove the report it
// could not finish; and a write to a console that has gone away fails
// instead of ending the process.
void setUpProcess();

}  // namespace tilesift
