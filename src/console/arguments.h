#pragma once

#include <string>
#include <vector>

namespace tilesift {

// The command line's arguments after the program's name, as UTF-8.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace tilesift
