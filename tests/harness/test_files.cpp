/*
 * Gives tests temporary folders to work in, whole-file reads and writes, and the bytes of small
 * input files built from 16-bit words. Files are opened in binary mode, so bytes pass unchanged.
 * map16Bytes builds on tileBytes and spends 8 bytes on an entry, while actsLikeBytes spends 2.
 */
#include "harness/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tilesift::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tilesift-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the folder's real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error_code, a file system failure is reported here instead of thrown out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readStart(const std::filesystem::path& path, std::size_t size) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // 3 bytes read of 8 asked for leave a string of 3; a file that cannot be opened gives an empty
    // one.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// 0x1234 gives the bytes 34 12, four times over.
std::string tileBytes(std::uint16_t word) {
    std::string bytes;
    for (int k = 0; k < 4; ++k) {
        bytes += static_cast<char>(word & 0xFF);
        bytes += static_cast<char>(word >> 8);
    }
    return bytes;
}

std::string map16Bytes(const std::vector<std::uint16_t>& words) {
    std::string bytes;
    for (std::uint16_t word : words) {
        bytes += tileBytes(word);
    }
    return bytes;
}

std::string actsLikeBytes(const std::vector<std::uint16_t>& values) {
    std::string bytes;
    for (std::uint16_t value : values) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8);
    }
    return bytes;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tilesift::test
