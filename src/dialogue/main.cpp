#include <iostream>

#include "dialogue/dialogue.h"
#include "dialogue/pause.h"
#include "report/file_size_limit.h"

int main() {
    tilesift::failWritesPastFileSizeLimit();
    tilesift::runDialogue(std::cin, std::cout);
    tilesift::pauseForKey(std::cin, std::cout);
    return 0;
}
