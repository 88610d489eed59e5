#pragma once

#include <istream>
#include <ostream>

namespace tilesift {

// One whole run up to the final pause: the banner, the prompt until a word
// names a Map16 file, that file's analysis with the console lines of its
// stages and outcome, then the closing blank line and single space. The
// run's console texts are all here; only the pause prints its own.
void runDialogue(std::istream& in, std::ostream& out);

}  // namespace tilesift
