/*
 * Turns the command line into one run of the program and an exit status. Help and version are
 * answered at once, and a refused command line or dump ends the run before the console streams are
 * opened. Otherwise the options are gathered first, then handed to the dialogue when no paths were
 * given, or to the analysis of the paths.
 */
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "console/arguments.h"
#include "console/console_input.h"
#include "console/console_output.h"
#include "console/pause.h"
#include "dumps/read_dumps.h"
#include "run/command_line.h"
#include "run/dialogue.h"
#include "run/process_setup.h"

namespace {

// Exit statuses beside 0.
constexpr int SOME_FILE_NOT_ANALYSED = 1;
constexpr int REFUSED_COMMAND_LINE = 2;

// Refuses the command line with `message`, then a blank line and the usage.
int refuse(const std::string& message) {
    std::cerr << message << "\n\n" << tilesift::usageText() << std::flush;
    return REFUSED_COMMAND_LINE;
}

}  // namespace

int main(int argc, char** argv) {
    tilesift::setUpProcess();
    const tilesift::CommandLine commandLine = tilesift::parseCommandLine(tilesift::commandLineArguments(argc, argv));
    switch (commandLine.command) {
        case tilesift::Command::help:
            std::cout << tilesift::usageText() << std::flush;
            return 0;
        case tilesift::Command::version:
            std::cout << tilesift::versionText() << '\n' << std::flush;
            return 0;
        case tilesift::Command::analyse:
            break;
        default:
            return refuse(tilesift::refusalText(commandLine));
    }
    tilesift::AnalysisOptions options{
        .firstTile = commandLine.firstTile, .pageMap = commandLine.pageMap, .runPaths = commandLine.paths};
    if (commandLine.videoMemory && commandLine.colours) {
        std::variant<tilesift::Dumps, tilesift::Dump> dumps =
            tilesift::readDumps(*commandLine.videoMemory, *commandLine.colours);
        if (const tilesift::Dump* refused = std::get_if<tilesift::Dump>(&dumps)) {
            return refuse(tilesift::dumpRefusalText(*refused, commandLine));
        }
        options.dumps = std::move(std::get<tilesift::Dumps>(dumps));
        // Set after the move, which replaces the whole of options.dumps and would drop a backdrop
        // stored earlier.
        options.dumps->backdrop = commandLine.backdrop;
    }

    // Each console buffer is declared before the stream that uses it: a stream does not own its
    // buffer, so the buffer has to be destroyed later. Where none was opened, the standard
    // stream's buffer serves.
    const std::unique_ptr<std::streambuf> consoleInput = tilesift::openConsoleInput();
    std::istream in(consoleInput ? consoleInput.get() : std::cin.rdbuf());
    const std::unique_ptr<std::streambuf> consoleOutput = tilesift::openConsoleOutput();
    std::ostream out(consoleOutput ? consoleOutput.get() : std::cout.rdbuf());
    // Stays 0 after a dialogue; only paths given on the command line can change it.
    int status = 0;
    if (commandLine.paths.empty()) {
        tilesift::runDialogue(in, out, tilesift::pathQuotes(), options);
    } else if (!tilesift::analysePaths(commandLine.paths, out, options)) {
        status = SOME_FILE_NOT_ANALYSED;
    }
    if (commandLine.pause) {
        tilesift::pauseForKey(in, out);
    }
    return status;
}
