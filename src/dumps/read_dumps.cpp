#include "dumps/read_dumps.h"

#include <cstddef>
#include <cstdint>
#include <ios>
#include <optional>
#include <utility>
#include <vector>

#include "paths/paths.h"

namespace tilesift {

namespace {

// The whole of the dump at `path` when it is a regular file of exactly
// `size` bytes that delivers them all, with its file's identity.
struct DumpFile {
    std::vector<std::uint8_t> bytes;
    FileIdentity identity;
};

std::optional<DumpFile> readDump(std::string_view path, std::size_t size, const OpenInput& open) {
    if (exceedsPathLimits(path)) {
        return std::nullopt;
    }
    const std::optional<InputFile> file = open(path);
    if (!file || file->size != size) {
        return std::nullopt;
    }
    DumpFile dump{std::vector<std::uint8_t>(size), file->identity};
    const auto wanted = static_cast<std::streamsize>(size);
    file->bytes->read(reinterpret_cast<char*>(dump.bytes.data()), wanted);
    if (file->bytes->gcount() != wanted) {
        return std::nullopt;  // cut short since it was measured
    }
    return dump;
}

}  // namespace

std::variant<Dumps, Dump> readDumps(std::string_view videoMemoryPath, std::string_view coloursPath,
                                    const OpenInput& open) {
    std::optional<DumpFile> videoMemory = readDump(videoMemoryPath, VIDEO_MEMORY_BYTES, open);
    if (!videoMemory) {
        return Dump::videoMemory;
    }
    std::optional<DumpFile> colours = readDump(coloursPath, COLOUR_BYTES, open);
    if (!colours) {
        return Dump::colours;
    }
    Dumps dumps;
    dumps.videoMemory = std::move(videoMemory->bytes);
    dumps.colours = std::move(colours->bytes);
    dumps.files = {videoMemory->identity, colours->identity};
    return dumps;
}

}  // namespace tilesift
