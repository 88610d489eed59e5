#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <vector>

#include "common/ending_signals.h"
#include "report/draft_file.h"

namespace tilesift {

namespace {

// Links followed before a path is taken as it stands; a longer chain is a
// loop, as the system counts it.
constexpr int MAX_LINKS = 40;

// What the signal handler undoes while a draft is open. A handler can reach
// no local state, so this is the process's own, kept lock-free for the
// handler; what it points to belongs to the draft.
std::atomic<const char*> pendingName{nullptr};
std::atomic<int> pendingRestoreFile{-1};
std::atomic<const char*> pendingRestoreBytes{nullptr};
std::atomic<std::size_t> pendingRestoreSize{0};
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<std::size_t>::is_always_lock_free);

int descriptor(FileHandle file) {
    return static_cast<int>(file);
}

bool writeAllAt(int file, const char* bytes, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = pwrite(file, bytes, size, offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        offset += written;
    }
    return true;
}

// Undoes the draft, then ends the process as the signal would have (see
// handleEndingSignals).
extern "C" void undoDraftAndEnd(int signal) {
    if (const int file = pendingRestoreFile.load(); file >= 0) {
        const std::size_t size = pendingRestoreSize.load();
        if (writeAllAt(file, pendingRestoreBytes.load(), size, 0)) {
            static_cast<void>(ftruncate(file, static_cast<off_t>(size)));
        }
    } else if (const char* name = pendingName.load(); name != nullptr) {
        unlink(name);
    }
    raise(signal);
}

OpenError openError(int error) {
    switch (error) {
        case ENOENT:
            return OpenError::notFound;
        case EEXIST:
            return OpenError::exists;
        case EACCES:
        case EPERM:
        case ENAMETOOLONG:
        case ELOOP:
            return OpenError::refused;
        case EISDIR:
        case ENXIO:
            return OpenError::irregular;
        default:
            return OpenError::other;
    }
}

FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Whether fs.protected_symlinks is on: on, as on most systems, when that
// cannot be read.
bool protectsSymlinks() {
    std::FILE* setting = std::fopen("/proc/sys/fs/protected_symlinks", "re");
    if (setting == nullptr) {
        return true;
    }
    const int value = std::fgetc(setting);
    std::fclose(setting);
    return value != '0';
}

// Whether the system would follow the link `link`, whose own status is
// `status`, for this process. With fs.protected_symlinks on it does not
// when the link sits in a sticky folder that anyone may write to and is
// owned neither by the process's user nor by the folder's owner: a link
// that someone else planted there, to lead the process's writes elsewhere.
bool mayFollowLink(const std::filesystem::path& link, const struct stat& status) {
    if (status.st_uid == geteuid()) {
        return true;
    }
    const std::filesystem::path parent = link.has_parent_path() ? link.parent_path() : ".";
    struct stat folder {};
    if (stat(parent.c_str(), &folder) != 0) {
        return false;
    }
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || folder.st_uid == status.st_uid) {
        return true;
    }
    return !protectsSymlinks();
}

// Where `name` leads through any chain of links, each followed only where
// the system would follow it for this process; nullopt where it would not,
// or where the chain is a loop.
std::optional<std::filesystem::path> followLinks(std::filesystem::path name) {
    for (int followed = 0; followed < MAX_LINKS; ++followed) {
        struct stat status {};
        if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return name;
        }
        if (!mayFollowLink(name, status)) {
            return std::nullopt;
        }
        std::vector<char> target(static_cast<std::size_t>(status.st_size) + 2);
        const ssize_t length = readlink(name.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            return std::nullopt;  // the link changed while it was read
        }
        const std::filesystem::path next(std::string(target.data(), static_cast<std::size_t>(length)));
        name = next.is_absolute() ? next : name.parent_path() / next;
    }
    return std::nullopt;
}

}  // namespace

ExistingFile openExisting(const std::filesystem::path& name) {
    ExistingFile existing;
    std::optional<std::filesystem::path> final = followLinks(name);
    if (!final) {
        existing.opened.error = OpenError::refused;
        return existing;
    }
    existing.finalPath = std::move(*final);
    // What is there, opened without its contents: a device is not opened,
    // a FIFO not waited for, and no permission is needed to tell an input
    // file that may not be written.
    const int probe = open(existing.finalPath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (probe < 0) {
        existing.opened.error = openError(errno);
        return existing;
    }
    struct stat status {};
    const bool known = fstat(probe, &status) == 0;
    close(probe);
    if (!known) {
        existing.opened.error = OpenError::other;
        return existing;
    }
    existing.identity = identityOf(status);
    if (!S_ISREG(status.st_mode)) {
        existing.opened.error = OpenError::irregular;
        return existing;
    }
    constexpr int FLAGS = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int file = open(existing.finalPath.c_str(), O_RDWR | FLAGS);
    existing.readable = file >= 0;
    if (file < 0 && errno == EACCES) {
        file = open(existing.finalPath.c_str(), O_WRONLY | FLAGS);
    }
    if (file < 0) {
        existing.opened.error = openError(errno);
        return existing;
    }
    struct stat opened {};
    if (fstat(file, &opened) != 0 || identityOf(opened) != existing.identity) {
        close(file);  // another file took its place meanwhile
        existing.opened.error = OpenError::other;
        return existing;
    }
    fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    existing.opened.handle = file;
    existing.size = static_cast<std::uint64_t>(opened.st_size);
    return existing;
}

OpenedFile createNew(const std::filesystem::path& name) {
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (file < 0) {
        return {NO_FILE, openError(errno)};
    }
    return {file, OpenError::none};
}

bool lockDraft(FileHandle file) {
    return flock(descriptor(file), LOCK_EX | LOCK_NB) == 0;
}

void removeIfAbandoned(const std::filesystem::path& name) {
    const int file = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (file < 0) {
        return;
    }
    struct stat opened {};
    struct stat named {};
    // Removed only while this holds its lock, and only if the name still
    // leads to the file that was locked.
    if (fstat(file, &opened) == 0 && S_ISREG(opened.st_mode) && flock(file, LOCK_EX | LOCK_NB) == 0 &&
        lstat(name.c_str(), &named) == 0 && identityOf(named) == identityOf(opened)) {
        unlink(name.c_str());
    }
    close(file);
}

std::optional<std::uint64_t> writeText(FileHandle file, std::string_view text) {
    const std::uint64_t count = text.size();
    while (!text.empty()) {
        const ssize_t written = write(descriptor(file), text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return std::nullopt;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return count;
}

std::optional<std::string> readStart(FileHandle file, std::uint64_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = pread(descriptor(file), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

bool writeAtStart(FileHandle file, std::string_view bytes) {
    return writeAllAt(descriptor(file), bytes.data(), bytes.size(), 0);
}

bool cutTo(FileHandle file, std::uint64_t size) {
    return ftruncate(descriptor(file), static_cast<off_t>(size)) == 0;
}

bool closeFile(FileHandle file) {
    return close(descriptor(file)) == 0;
}

void copyAttributes(FileHandle from, FileHandle to) {
    struct stat status {};
    if (fstat(descriptor(from), &status) != 0) {
        return;
    }
    // The owner and group, where this process may give them (root may);
    // else the group alone, where it is one of the process's.
    if (fchown(descriptor(to), status.st_uid, status.st_gid) != 0) {
        static_cast<void>(fchown(descriptor(to), static_cast<uid_t>(-1), status.st_gid));
    }
    // No setuid, setgid or sticky bit: a report is no program.
    fchmod(descriptor(to), status.st_mode & 0777);
    const ssize_t listed = flistxattr(descriptor(from), nullptr, 0);
    if (listed <= 0) {
        return;
    }
    std::vector<char> names(static_cast<std::size_t>(listed));
    const ssize_t length = flistxattr(descriptor(from), names.data(), names.size());
    for (std::size_t at = 0; length > 0 && at < static_cast<std::size_t>(length);) {
        const char* attribute = names.data() + at;
        at += std::char_traits<char>::length(attribute) + 1;
        const ssize_t size = fgetxattr(descriptor(from), attribute, nullptr, 0);
        if (size < 0) {
            continue;
        }
        std::vector<char> value(static_cast<std::size_t>(size));
        const ssize_t got = fgetxattr(descriptor(from), attribute, value.data(), value.size());
        if (got >= 0) {
            fsetxattr(descriptor(to), attribute, value.data(), static_cast<std::size_t>(got), 0);
        }
    }
}

// The two names are exchanged and the replaced file, now under the
// replacement's name, removed, rather than the replacement renamed over it:
// ext4 writes a file out at once when it is renamed over another
// (auto_da_alloc), which costs a whole run much of its time (bench/README.md,
// "What was done"). A plain rename where there is nothing to replace, or
// where the system cannot exchange names.
bool replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& replaced) {
    if (renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, replaced.c_str(), RENAME_EXCHANGE) == 0) {
        unlink(replacement.c_str());  // a signal here removes the replaced file just the same
        return true;
    }
    return rename(replacement.c_str(), replaced.c_str()) == 0;
}

void removeFile(const std::filesystem::path& name) {
    unlink(name.c_str());
}

void watchInterruptions(const InterruptionCleanup& cleanup) {
    pendingName.store(cleanup.removeName);
    pendingRestoreBytes.store(cleanup.restoreBytes);
    pendingRestoreSize.store(cleanup.restoreSize);
    pendingRestoreFile.store(descriptor(cleanup.restoreFile));
    handleEndingSignals(undoDraftAndEnd);
}

void stopWatchingInterruptions() {
    stopHandlingEndingSignals(undoDraftAndEnd);
    pendingRestoreFile.store(-1);
    pendingName.store(nullptr);
}

void holdInterruptions() {
    holdEndingSignals();
}

void releaseInterruptions() {
    releaseEndingSignals();
}

}  // namespace tilesift
