#include <iostream>

#include "dialogue/dialogue.h"
#include "dialogue/pause.h"

int main() {
    tilesift::runDialogue(std::cin, std::cout);
    tilesift::pauseForKey(std::cin, std::cout);
    return 0;
}
