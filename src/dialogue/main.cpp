/*
 * Sets up the process, runs one dialogue and pauses; the exit code is 0 whatever the dialogue's
 * outcome.
 */
#include <iostream>
#include <memory>

#include "dialogue/console_input.h"
#include "dialogue/dialogue.h"
#include "dialogue/pause.h"
#include "dialogue/process_setup.h"

int main() {
    tilesift::setUpProcess();
    const std::unique_ptr<std::streambuf> consoleInput = tilesift::openConsoleInput();
    // The stream does not own its buffer, so `consoleInput` is declared first and outlives it.
    std::istream in(consoleInput ? consoleInput.get() : std::cin.rdbuf());
    tilesift::runDialogue(in, std::cout);
    tilesift::pauseForKey(in, std::cout);
    return 0;
}
