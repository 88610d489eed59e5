#pragma once

#include <istream>
#include <ostream>

namespace tilesift {

// Waits for a key press before the tool exits, so that a console window
// opened for the tool stays readable until the user is done with it.
void pauseForKey(std::istream& in, std::ostream& out);

}  // namespace tilesift
