#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tilesift::test {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

// The first `size` bytes of the file at `path`, or all of it where it is
// shorter.
std::string readStart(const std::filesystem::path& path, std::size_t size);

// The names of the entries right in `folder`, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// The 8 bytes of one tile whose four words are all `word`, low byte first.
std::string tileBytes(std::uint16_t word);

// A Map16 file's bytes: one tile per entry, built with tileBytes.
std::string map16Bytes(const std::vector<std::uint16_t>& words);

// A companion file's bytes: one 'Acts like' value per entry, low byte first.
std::string actsLikeBytes(const std::vector<std::uint16_t>& values);

}  // namespace tilesift::test
