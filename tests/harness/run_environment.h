#pragma once

// What a test gives a run of a program around it, each held by an object
// that takes it away again when it goes: a small file system of its own,
// filled up; a file that the run sees as one of the system's settings; and
// a watch on the time that the run takes.

#include <filesystem>
#include <string>

#include "harness/test_files.h"
#include "harness/wait_until.h"

namespace tilesift::test {

// A small file system of its own, filled up, where the test's user may
// mount one (as root); otherwise nothing, and a file size limit stands in.
class FullFileSystem {
public:
    explicit FullFileSystem(const std::filesystem::path& at);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool mounted() const { return mounted_; }

    // Takes up what room is left, after the files a test puts there.
    void fill() const;

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

// A file `name` of `text` for a run to see as a setting of the system's
// (RunLimits::protectedSymlinks), in a folder of its own: beside the
// folders that a test looks at, not in them. Removed when the object goes.
class SettingFile {
public:
    SettingFile(const std::string& name, const std::string& text);

    const char* path() const { return path_.c_str(); }

private:
    TempDir folder_;
    std::string path_;
};

// The time since it was made.
class Stopwatch {
public:
    Clock::duration elapsed() const { return Clock::now() - start_; }

private:
    Clock::time_point start_ = Clock::now();
};

}  // namespace tilesift::test
