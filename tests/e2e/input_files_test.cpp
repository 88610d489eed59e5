// Input files that are not what they promise: the 'Acts like' companion
// of every size and kind, a Map16 file cut short while it is read, and
// FIFOs and devices where a Map16 file, a companion or the report would
// be. The rows are RunCase's (run_case.h).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "e2e/run_case.h"

namespace tilesift::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::PrintTo;  // each case below prints as its name

// ---------------------------------------------------------------------------
// The 'Acts like' companion decides whether 'Acts like' values are
// compared: two tiles with equal bytes are duplicates unless a valid
// companion gives them different values.

// The Map16 file of two equal tiles beside a companion of `bytes`.
Files tilesWithCompanion(const std::string& bytes) {
    return Files{.files = {{"tiles.bin", TWO_EQUAL_TILES}, {"tilesG.bin", bytes}}};
}

INSTANTIATE_TEST_SUITE_P(
    Companion, ToolRun,
    testing::Values(RunCase{.name = "Missing",
                            .makeFiles = TILES,
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
                    RunCase{.name = "EqualActsLike",
                            .makeFiles = tilesWithCompanion(actsLikeBytes({0x125, 0x125})),
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
                    // Only the high bytes differ.
                    RunCase{.name = "DifferentActsLike",
                            .makeFiles = tilesWithCompanion(actsLikeBytes({0x125, 0x225})),
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_FOUND + READ_AND_SEARCH + NO_DUPLICATES + closing()},
                    // Wrong sizes: the differing values in them are not read.
                    RunCase{.name = "TooLong",
                            .makeFiles = tilesWithCompanion(actsLikeBytes({0x125, 0x225, 0})),
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
                    RunCase{.name = "TooShort",
                            .makeFiles = tilesWithCompanion("\x25\x01\x25"),
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
                    RunCase{.name = "IsAFolder",
                            .makeFiles = Files{.folders = {"tilesG.bin"}, .files = {{"tiles.bin", TWO_EQUAL_TILES}}},
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_NOT_FOUND + READ_AND_SEARCH + REPORT_CREATED + closing(),
                            .written = {{"tiles.txt", twoEqualTilesReport("tiles.bin")}}},
                    RunCase{.name = "EmptyBesideEmptyFile",
                            .makeFiles = Files{.files = {{"tiles.bin", ""}, {"tilesG.bin", ""}}},
                            .typed = "tiles.bin\n",
                            .console = BANNER + PROMPT + G_FOUND + READ_AND_SEARCH + NO_DUPLICATES + closing()}),
    testing::PrintToStringParamName());

// A file that delivers fewer bytes than its size promised: 4096 bytes when
// the tool measures it, cut to half of that right after.
INSTANTIATE_TEST_SUITE_P(
    ShortFile, ToolRun,
    testing::Values(RunCase{
        .name = "EndsTheRunWithoutASearch",
        .platform = onlyPosix("the run is stopped on its way as only a program of this system can be"),
        .makeFiles = Files{.files = {{"short.bin", std::string(4096, 'x')}}},
        .typed = "short.bin\n",
        .console = BANNER + PROMPT + G_NOT_FOUND + "  Reading Map16 data...\n" + "  Error: The file cannot be read.\n" +
                   closing(),
        .stopAt = [](const SystemCallExit& call) { return measuredFileEndingIn(call, "/short.bin"); },
        .whileStopped = [](const fs::path& folder,
                           const StartedProgram&) { fs::resize_file(folder / "short.bin", 2048); }}),
    testing::PrintToStringParamName());

// Files that are not regular files are turned away at once, where they
// stand: a FIFO would hold the tool up until a writer or reader came, a
// device reads as empty or without end and takes any report. The devices
// are the test's own (makeDevice). Windows names a device its
// own way; there are no FIFOs there.
RunCase specialFile(std::string name, std::function<void(const fs::path& folder)> makeFiles, const std::string& typed,
                    const std::string& console, const std::string& report = "",
                    Platform platform = onlyPosix("a FIFO or a device of this system")) {
    RunCase special{.name = std::move(name),
                    .platform = std::move(platform),
                    .makeFiles = std::move(makeFiles),
                    .typed = typed + "\n",
                    .limits = {.seconds = 20},
                    .console = BANNER + PROMPT + console + closing(),
                    .within = 1s};
    if (!report.empty()) {
        special.written = {{report, twoEqualTilesReport(typed)}};
    }
    return special;
}

INSTANTIATE_TEST_SUITE_P(
    SpecialFiles, ToolRun,
    testing::Values(specialFile(
                        "FifoAsMap16File", [](const fs::path& folder) { makeFifo(folder / "fifo.bin"); }, "fifo.bin",
                        CANNOT_READ + PROMPT),
                    specialFile(
                        "DeviceAsMap16File", [](const fs::path& folder) { makeZeroDevice(folder / "zero.bin"); },
                        "zero.bin", CANNOT_READ + PROMPT),
                    specialFile(
                        "FifoAsCompanion",
                        [](const fs::path& folder) {
                            TILES(folder);
                            makeFifo(folder / "tilesG.bin");
                        },
                        "tiles.bin", REPORTED, "tiles.txt"),
                    // Empty, as an empty Map16 file's companion must be, but no file.
                    specialFile(
                        "DeviceAsCompanion",
                        [](const fs::path& folder) {
                            Files{.files = {{"empty.bin", ""}}, .links = {{"emptyG.bin", "device"}}}(folder);
                            makeNullDevice(folder / "device");
                        },
                        "empty.bin", G_NOT_FOUND + READ_AND_SEARCH + NO_DUPLICATES),
                    specialFile(
                        "FifoAsReport",
                        [](const fs::path& folder) {
                            TILES(folder);
                            makeFifo(folder / "tiles.txt");
                        },
                        "tiles.bin", G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED),
                    specialFile(
                        "DeviceAsReport",
                        [](const fs::path& folder) {
                            TILES(folder);
                            makeNullDevice(folder / "device");
                            fs::create_symlink("device", folder / "tiles.txt");
                        },
                        "tiles.bin", G_NOT_FOUND + READ_AND_SEARCH + REPORT_NOT_CREATED),
                    specialFile(
                        "WindowsDeviceAsMap16File", [](const fs::path&) {}, "NUL", CANNOT_READ + PROMPT, "",
                        onlyWindows("a Windows device"))),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift::test
