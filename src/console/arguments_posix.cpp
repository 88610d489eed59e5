#include "console/arguments.h"

namespace tilesift {

// The bytes as the shell or the file manager passed them: UTF-8 in practice.
std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace tilesift
