#include "run/dialogue.h"

#include <new>
#include <string_view>
#include <variant>

namespace tilesift {

namespace {

// The prompt, which a path given on the command line follows as if typed.
constexpr std::string_view PROMPT = " File path: ";

// Writes `text` and a line break, and flushes, so that every line reaches
// the console before the tool goes on.
void consoleLine(std::ostream& out, std::string_view text) {
    out << text << '\n' << std::flush;
}

// The report's last line, once it is in place.
constexpr std::string_view FILE_CREATED = "  File created.";

// A line break on its own, flushed.
void blankLine(std::ostream& out) {
    out << '\n' << std::flush;
}

void printIntroduction(std::ostream& out) {
    consoleLine(out, "tilesift, by Orlam");
    blankLine(out);
    consoleLine(out, " Enter a path to a .bin file (or just drag-'n'-drop one here).");
    consoleLine(out, " (If <filename>G.bin exists, it will also be loaded.)");
    blankLine(out);
}

void printStage(std::ostream& out, Stage stage) {
    switch (stage) {
        case Stage::companionFound:
            consoleLine(out, "  'G' file found.");
            return;
        case Stage::companionNotFound:
            consoleLine(out, "  'G' file not found or invalid. 'Acts like' settings will not be read.");
            return;
        case Stage::readingTiles:
            consoleLine(out, "  Reading Map16 data...");
            return;
        case Stage::searching:
            consoleLine(out, "  Searching for duplicates...");
            return;
        case Stage::writingReport:
            consoleLine(out, "  Creating output file...");
            return;
        case Stage::writingPageMap:
            // The report, which the page map follows, is in place.
            consoleLine(out, FILE_CREATED);
            consoleLine(out, "  Creating page map...");
            return;
    }
}

// The console line of each way an output's writing ends.
struct OutputLines {
    std::string_view written;
    std::string_view notCreated;
    std::string_view notWritten;
};

OutputLines linesOf(Output output) {
    switch (output) {
        case Output::report:
            return {FILE_CREATED, "  Error: The output file could not be created.",
                    "  Error: The output file could not be written."};
        case Output::pageMap:
            return {"  Page map created.", "  Error: The page map could not be created.",
                    "  Error: The page map could not be written."};
    }
    return {};
}

std::string_view lineOf(const OutputResult& result) {
    const OutputLines lines = linesOf(result.output);
    switch (result.writing) {
        case OutputWriting::written:
            return lines.written;
        case OutputWriting::notCreated:
            return lines.notCreated;
        case OutputWriting::notWritten:
            return lines.notWritten;
    }
    return lines.notWritten;
}

void printEnding(std::ostream& out, Ending ending) {
    switch (ending) {
        case Ending::cannotRead:
            consoleLine(out, "  Error: The file cannot be read.");
            consoleLine(out, "  Make sure the file exists, the file path does not contain spaces,");
            consoleLine(out, "  and its length does not exceed 500 characters.");
            blankLine(out);
            return;
        case Ending::wrongFormat:
            consoleLine(out, "  Error: The file is not in the right format.");
            consoleLine(out, "  Make sure to only use proper Map16 .bin files exported by Lunar Magic.");
            blankLine(out);
            return;
        case Ending::readCutShort:
            consoleLine(out, "  Error: The file cannot be read.");
            return;
        case Ending::notEnoughMemory:
            consoleLine(out, "  Error: Not enough memory to process this file.");
            return;
        case Ending::noDuplicates:
            consoleLine(out, "  No duplicates were found.");
            return;
    }
}

void printOutcome(std::ostream& out, const Outcome& outcome) {
    if (const OutputResult* result = std::get_if<OutputResult>(&outcome)) {
        consoleLine(out, lineOf(*result));
    } else {
        printEnding(out, std::get<Ending>(outcome));
    }
}

// Whether the analysis ended with `ending`, before its outputs.
bool endedWith(const Outcome& outcome, Ending ending) {
    const Ending* before = std::get_if<Ending>(&outcome);
    return before != nullptr && *before == ending;
}

// Whether the outcome refuses the file, so that the user is asked again.
bool refusesFile(const Outcome& outcome) {
    return endedWith(outcome, Ending::cannotRead) || endedWith(outcome, Ending::wrongFormat);
}

// A blank line, then a single space that stays on the console's last line
// while the pause waits.
void printClosing(std::ostream& out) {
    blankLine(out);
    out << ' ' << std::flush;
}

// Whether the file was analysed to the end: what the exit status counts.
bool analysedInFull(const Outcome& outcome) {
    const OutputResult* result = std::get_if<OutputResult>(&outcome);
    return endedWith(outcome, Ending::noDuplicates) || (result != nullptr && result->writing == OutputWriting::written);
}

}  // namespace

Outcome analyseWithConsoleLines(std::string_view map16Path, std::ostream& out, const AnalysisParts& parts,
                                const AnalysisOptions& options) {
    const Outcome outcome = analyseFile(
        map16Path, [&out](Stage stage) { printStage(out, stage); }, parts, options);
    printOutcome(out, outcome);
    return outcome;
}

void runDialogue(std::istream& in, std::ostream& out, Quotes quotes, const AnalysisOptions& options) {
    printIntroduction(out);
    PromptInput input{in, {}};
    while (true) {
        out << PROMPT << std::flush;
        Word word;
        try {
            word = readWord(input, quotes);
        } catch (const std::bad_alloc&) {
            // Not even room for the path: the run ends as one without room for a file does.
            printOutcome(out, Ending::notEnoughMemory);
            break;
        }
        if (word.status == WordStatus::endOfInput) {
            break;
        }
        if (word.status == WordStatus::tooLong) {
            printOutcome(out, Ending::cannotRead);
        } else if (!refusesFile(analyseWithConsoleLines(word.text, out, {}, options))) {
            break;
        }
    }
    printClosing(out);
}

bool analysePaths(std::span<const std::string> paths, std::ostream& out, const AnalysisOptions& options) {
    printIntroduction(out);
    bool allAnalysed = true;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        out << PROMPT;
        consoleLine(out, paths[i]);
        Outcome outcome = Ending::cannotRead;
        if (exceedsPathLimits(paths[i])) {
            printOutcome(out, outcome);
        } else {
            outcome = analyseWithConsoleLines(paths[i], out, {}, options);
        }
        allAnalysed = allAnalysed && analysedInFull(outcome);
        // A refusal ends in a blank line of its own.
        if (!refusesFile(outcome) && i + 1 < paths.size()) {
            blankLine(out);
        }
    }
    printClosing(out);
    return allAnalysed;
}

}  // namespace tilesift
