/*
 * Mounts a 64 KiB tmpfs for a test, fills it on request and unmounts it on destruction, and keeps
 * a setting's text in a file of its own; a refused mount leaves an ordinary folder.
 */
#include "harness/run_environment.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdio>

namespace tilesift::test {

FullFileSystem::FullFileSystem(const std::filesystem::path& at) : at_(at) {
    std::filesystem::create_directory(at_);
    mounted_ = mount("tilesift-test", at_.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
}

FullFileSystem::~FullFileSystem() {
    if (mounted_) {
        umount(at_.c_str());
    }
}

void FullFileSystem::fill() const {
    const std::filesystem::path filler = at_ / "filler";
    std::FILE* file = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string block(512, 'f');
    // Flushed block by block, so that a full file system shows at once.
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
    }
    std::fclose(file);
}

SettingFile::SettingFile(const std::string& name, const std::string& text) : path_((folder_ / name).string()) {
    writeFile(path_, text);
}

}  // namespace tilesift::test
