#include "dumps/read_dumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/named_cases.h"
#include "support/served_files.h"

namespace tilesift {
namespace {

using test::PrintTo;  // each case below prints as its name
using test::ServedFile;
using test::servedFile;
using test::ServedFiles;

// `size` bytes that differ from one place to the next, starting at `seed`.
std::string patternOf(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + seed) % 251);
    }
    return bytes;
}

const std::string VIDEO_MEMORY = patternOf(65536, 1);
const std::string COLOURS = patternOf(512, 2);

// A path of 501 characters, one more than the tool takes.
const std::string OVER_THE_LIMIT = std::string(497, 'v') + ".bin";

// Both dumps entered as "vram.bin" and "cgram.bin", served as the case
// says; nullopt for a dump that is not there.
struct DumpsCase {
    std::string name;
    std::optional<ServedFile> videoMemory;
    std::optional<ServedFile> colours;
    std::optional<Dump> refused;  // nullopt: both are read
    std::string videoMemoryPath = "vram.bin";
};

class ReadDumps : public testing::TestWithParam<DumpsCase> {};

TEST_P(ReadDumps, ReadsBothWholeOrNamesTheFirstRefused) {
    const DumpsCase& param = GetParam();
    ServedFiles files;
    if (param.videoMemory) {
        files.emplace(param.videoMemoryPath, *param.videoMemory);
    }
    if (param.colours) {
        files.emplace("cgram.bin", *param.colours);
    }
    std::vector<std::string> opened;
    const OpenInput serve = test::serveFiles(files);
    const OpenInput open = [&](std::string_view path) {
        opened.emplace_back(path);
        return serve(path);
    };

    const std::variant<Dumps, Dump> read = readDumps(param.videoMemoryPath, "cgram.bin", open);

    if (param.refused) {
        ASSERT_TRUE(std::holds_alternative<Dump>(read));
        EXPECT_EQ(std::get<Dump>(read), *param.refused);
        // A refused video memory is all the run reads.
        if (*param.refused == Dump::videoMemory) {
            EXPECT_EQ(std::count(opened.begin(), opened.end(), "cgram.bin"), 0);
        }
        return;
    }
    ASSERT_TRUE(std::holds_alternative<Dumps>(read));
    const Dumps& dumps = std::get<Dumps>(read);
    EXPECT_EQ(std::string(dumps.videoMemory.begin(), dumps.videoMemory.end()), VIDEO_MEMORY);
    EXPECT_EQ(std::string(dumps.colours.begin(), dumps.colours.end()), COLOURS);
    EXPECT_FALSE(dumps.backdrop.has_value());
    // The files' identities, as the served files give them.
    EXPECT_EQ(dumps.files,
              (std::vector<FileIdentity>{serve(param.videoMemoryPath)->identity, serve("cgram.bin")->identity}));
    EXPECT_EQ(opened, (std::vector<std::string>{param.videoMemoryPath, "cgram.bin"}));
}

// A file that claims the size it should have but delivers one byte less,
// as one that shrinks while it is read.
ServedFile cutShort(const std::string& bytes) {
    return ServedFile{bytes.substr(0, bytes.size() - 1), bytes.size()};
}

INSTANTIATE_TEST_SUITE_P(
    Dumps, ReadDumps,
    testing::Values(
        DumpsCase{"BothRead", servedFile(VIDEO_MEMORY), servedFile(COLOURS), std::nullopt},
        DumpsCase{"VideoMemoryOneByteShort", servedFile(VIDEO_MEMORY.substr(1)), servedFile(COLOURS),
                  Dump::videoMemory},
        DumpsCase{"VideoMemoryOneByteLong", servedFile(VIDEO_MEMORY + "x"), servedFile(COLOURS), Dump::videoMemory},
        DumpsCase{"ColoursOneByteShort", servedFile(VIDEO_MEMORY), servedFile(COLOURS.substr(1)), Dump::colours},
        DumpsCase{"ColoursOneByteLong", servedFile(VIDEO_MEMORY), servedFile(COLOURS + "x"), Dump::colours},
        DumpsCase{"VideoMemoryMissing", std::nullopt, servedFile(COLOURS), Dump::videoMemory},
        DumpsCase{"ColoursMissing", servedFile(VIDEO_MEMORY), std::nullopt, Dump::colours},
        DumpsCase{"SwappedTheVideoMemoryIsNamed", servedFile(COLOURS), servedFile(VIDEO_MEMORY), Dump::videoMemory},
        DumpsCase{"BothMissingTheVideoMemoryIsNamed", std::nullopt, std::nullopt, Dump::videoMemory},
        DumpsCase{"VideoMemoryCutShort", cutShort(VIDEO_MEMORY), servedFile(COLOURS), Dump::videoMemory},
        DumpsCase{"ColoursCutShort", servedFile(VIDEO_MEMORY), cutShort(COLOURS), Dump::colours},
        // The file is there: only the path limit refuses it.
        DumpsCase{"PathOverTheLimit", servedFile(VIDEO_MEMORY), servedFile(COLOURS), Dump::videoMemory, OVER_THE_LIMIT},
        DumpsCase{"PathAtTheLimit", servedFile(VIDEO_MEMORY), servedFile(COLOURS), std::nullopt,
                  OVER_THE_LIMIT.substr(1)}),
    testing::PrintToStringParamName());

}  // namespace
}  // namespace tilesift
