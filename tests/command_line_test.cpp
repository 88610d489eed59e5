#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "named_cases.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name

struct CommandLineCase {
    std::string name;
    std::vector<std::string> arguments;
    Command command;
    bool pause;
    std::vector<std::string> paths;
    std::string unknownOption{};
};

class ParseCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ParseCommandLine, SortsOptionsFromPaths) {
    const CommandLineCase& param = GetParam();
    const CommandLine commandLine = parseCommandLine(param.arguments);
    EXPECT_EQ(commandLine.command, param.command);
    EXPECT_EQ(commandLine.pause, param.pause);
    EXPECT_EQ(commandLine.paths, param.paths);
    EXPECT_EQ(commandLine.unknownOption, param.unknownOption);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, ParseCommandLine,
    testing::Values(
        CommandLineCase{"Nothing", {}, Command::analyse, true, {}},
        CommandLineCase{
            "PathsInOrder", {"b.bin", "a.bin", "b.bin"}, Command::analyse, true, {"b.bin", "a.bin", "b.bin"}},
        CommandLineCase{
            "PathWithSpacesAndQuotesAsGiven", {"My Hacks/\"x\".bin"}, Command::analyse, true, {"My Hacks/\"x\".bin"}},
        CommandLineCase{"NoPauseAnywhereBeforeDashDash", {"a.bin", "--no-pause"}, Command::analyse, false, {"a.bin"}},
        CommandLineCase{"DashDashEndsOptions",
                        {"--", "--no-pause", "-x", "--"},
                        Command::analyse,
                        true,
                        {"--no-pause", "-x", "--"}},
        // A lone "-" is no option: it can only be a file's name.
        CommandLineCase{"LoneDashIsAPath", {"-"}, Command::analyse, true, {"-"}},
        CommandLineCase{"EmptyArgumentIsAPath", {""}, Command::analyse, true, {""}},
        CommandLineCase{"Help", {"a.bin", "--help"}, Command::help, true, {"a.bin"}},
        CommandLineCase{"ShortHelp", {"-h"}, Command::help, true, {}},
        CommandLineCase{"Version", {"--version", "--no-pause"}, Command::version, false, {}},
        CommandLineCase{"FirstOfHelpAndVersionWins", {"--version", "--help"}, Command::version, true, {}},
        CommandLineCase{
            "UnknownOptionWinsAndIsNamed", {"--help", "--pause", "a.bin"}, Command::unknownOption, true, {}, "--pause"},
        CommandLineCase{"OptionsAreCaseSensitive", {"--HELP"}, Command::unknownOption, true, {}, "--HELP"}),
    testing::PrintToStringParamName());

TEST(CommandLine, VersionTextNamesTheTool) {
    EXPECT_TRUE(versionText().starts_with("tilesift ")) << versionText();
    EXPECT_TRUE(usageText().starts_with("Usage: tilesift [--no-pause] [--] [PATH...]\n"));
}

}  // namespace
}  // namespace tilesift
