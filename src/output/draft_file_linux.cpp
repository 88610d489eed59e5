#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/file_posix.h"
#include "common/system_io.h"
#include "output/draft_file.h"

namespace tilesift {

namespace {

int descriptor(const File& file) {
    return static_cast<int>(file.native());
}

// The first character of fs.protected_symlinks, where it can be read.
std::optional<char> protectedSymlinksSetting() {
    std::FILE* setting = std::fopen("/proc/sys/fs/protected_symlinks", "re");
    if (setting == nullptr) {
        return std::nullopt;
    }
    const int value = std::fgetc(setting);
    std::fclose(setting);
    return value == EOF ? std::nullopt : std::optional<char>(static_cast<char>(value));
}

// What `name` is, for followLinks.
std::optional<LinkLook> lookAtLink(const std::filesystem::path& name) {
    struct stat status {};
    if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return LinkLook{};  // no link: the name stands, and opening it tells the rest
    }
    LinkLook look;
    look.isLink = true;
    const std::filesystem::path parent = name.has_parent_path() ? name.parent_path() : ".";
    struct stat folder {};
    if (stat(parent.c_str(), &folder) != 0) {
        return std::nullopt;
    }
    look.facts = {.linkOwner = status.st_uid,
                  .folderOwner = folder.st_uid,
                  .folderMode = folder.st_mode & 07777U,
                  .user = geteuid(),
                  .protectedSymlinks = symlinksProtected(protectedSymlinksSetting())};
    std::vector<char> target(static_cast<std::size_t>(status.st_size) + 2);
    const ssize_t length = readlink(name.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
        return std::nullopt;  // the link changed while it was read
    }
    look.target = std::string(target.data(), static_cast<std::size_t>(length));
    return look;
}

Opened opened(int file) {
    if (file < 0) {
        return {File(), openErrorOfErrno(errno)};
    }
    return {File(file), OpenError::none};
}

const char* folderName(const std::filesystem::path& folder) {
    return folder.empty() ? "." : folder.c_str();
}

// What a call that returns -1 where it fails ended with: 0 where it worked,
// else its error number.
int errorOf(int result) {
    return result < 0 ? errno : 0;
}

std::optional<FileIdentity> identityOfOpen(const File& file) {
    struct stat status {};
    if (fstat(descriptor(file), &status) != 0) {
        return std::nullopt;
    }
    return identityOf(status);
}

// The regular file found at `path`, `found`, opened for writing, and for
// reading as well where it may be read, as nextCallOfErrno says.
Opened openToWrite(const std::filesystem::path& path, const FileIdentity& found, bool& readable) {
    constexpr int FLAGS = O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    File file(open(path.c_str(), O_RDWR | FLAGS));
    readable = file.isOpen();
    if (nextCallOfErrno(DraftCall::openReadWrite, file.isOpen() ? 0 : errno) == DraftCall::openWriteOnly) {
        file = File(open(path.c_str(), O_WRONLY | FLAGS));
    }
    if (!file.isOpen()) {
        return {File(), openErrorOfErrno(errno)};
    }
    if (!isFileFound(found, identityOfOpen(file))) {
        return {File(), OpenError::moved};
    }
    fcntl(descriptor(file), F_SETFL, fcntl(descriptor(file), F_GETFL) & ~O_NONBLOCK);
    return {std::move(file), OpenError::none};
}

}  // namespace

ExistingFile openExisting(const std::filesystem::path& name) {
    ExistingFile existing;
    std::optional<std::filesystem::path> final = followLinks(name, lookAtLink);
    if (!final) {
        existing.opened.error = OpenError::refused;
        return existing;
    }
    existing.finalPath = std::move(*final);
    // What is there, opened without its contents: a device is not opened,
    // a FIFO not waited for, and no permission is needed to tell an input
    // file that may not be written.
    struct stat status {};
    {
        const File probe(open(existing.finalPath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!probe.isOpen()) {
            existing.opened.error = openErrorOfErrno(errno);
            return existing;
        }
        if (fstat(descriptor(probe), &status) != 0) {
            existing.opened.error = OpenError::other;
            return existing;
        }
    }
    existing.identity = identityOf(status);
    if (!S_ISREG(status.st_mode)) {
        existing.opened.error = OpenError::irregular;
        return existing;
    }
    existing.opened = openToWrite(existing.finalPath, *existing.identity, existing.readable);
    return existing;
}

std::optional<std::uint64_t> sizeOf(const File& file) {
    struct stat status {};
    if (fstat(descriptor(file), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

std::optional<FileIdentity> identityAt(const std::filesystem::path& name) {
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return identityOf(status);
}

Opened createUnnamedDraft(const std::filesystem::path& folder) {
    // Without O_EXCL, so that it can be given a name once it is whole.
    const int file = open(folderName(folder), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file < 0) {
        return {File(), unnamedOpenErrorOfErrno(errno)};
    }
    return opened(file);
}

Opened createNamedDraft(const std::filesystem::path& name) {
    return opened(open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
}

Opened createReport(const std::filesystem::path& name) {
    return opened(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
}

// A link to the file through /proc, as unprivileged processes may make
// one, then, as nextCallOfErrno says, a link to the descriptor itself.
Naming nameDraft(const File& draft, const std::filesystem::path& name) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", descriptor(draft));
    int error = errorOf(linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW));
    if (nextCallOfErrno(DraftCall::procLink, error) == DraftCall::emptyPathLink) {
        error = errorOf(linkat(descriptor(draft), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH));
    }
    return namingOfErrno(error);
}

bool markDraft(const File&, bool) {
    return true;
}

bool tryLock(const File& draft) {
    return flock(descriptor(draft), LOCK_EX | LOCK_NB) == 0;
}

bool tryTakeTurn(const File& output) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;  // from the start, to the end however far it grows
    return fcntl(descriptor(output), F_OFD_SETLK, &whole) == 0;
}

std::optional<std::uint32_t> folderFlags(const std::filesystem::path& folder) {
    const File opened(open(folderName(folder), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    int flags = 0;
    if (!opened.isOpen() || ioctl(descriptor(opened), FS_IOC_GETFLAGS, &flags) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(flags);
}

std::uint32_t copyAttributes(const File& from, const File& to) {
    struct stat status {};
    if (fstat(descriptor(from), &status) != 0) {
        return 0;
    }
    // The owner and group, then the group alone, as nextCallOfErrno says.
    const int owned = errorOf(fchown(descriptor(to), status.st_uid, status.st_gid));
    if (nextCallOfErrno(DraftCall::giveOwner, owned) == DraftCall::giveGroup) {
        static_cast<void>(fchown(descriptor(to), static_cast<uid_t>(-1), status.st_gid));
    }
    fchmod(descriptor(to), keptMode(status.st_mode));
    const ssize_t listed = flistxattr(descriptor(from), nullptr, 0);
    if (listed <= 0) {
        return 0;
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
    return 0;
}

void giveAttributesInPlace(const File&, std::uint32_t) {}

void giveNewFileMode(const File& to) {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor(to), newFileMode(mask));
}

bool copyContents(const File& from, const File& to, std::uint64_t size) {
    char block[1 << 16];
    for (std::uint64_t done = 0; done < size;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, size - done));
        const std::size_t got = readSome(descriptor(from), block, wanted, static_cast<std::int64_t>(done));
        if (got == 0 || !writeBytes(to, std::string_view(block, got))) {
            return false;
        }
        done += got;
    }
    return true;
}

std::string_view lineBreak() {
    return "\n";
}

bool writeBytes(const File& file, std::string_view bytes) {
    return writeAll(descriptor(file), bytes.data(), bytes.size());
}

bool readAt(const File& file, char* bytes, std::uint64_t size, std::uint64_t offset) {
    return readAll(file.native(), bytes, static_cast<std::size_t>(size), static_cast<std::int64_t>(offset));
}

bool writeAtStart(const File& file, std::string_view bytes) {
    return writeAll(descriptor(file), bytes.data(), bytes.size(), 0);
}

bool cutTo(const File& file, std::uint64_t size) {
    return ftruncate(descriptor(file), static_cast<off_t>(size)) == 0;
}

bool checkWritten(const File& file) {
    File copy(dup(descriptor(file)));
    return copy.isOpen() && copy.close();
}

// The two names are exchanged and the replaced file, now under the draft's
// name, removed, rather than the draft renamed over it: ext4 writes a file
// out at once when it is renamed over another (auto_da_alloc), which costs
// a whole run much of its time (bench/README.md, "What was done"). A plain
// rename where there is nothing to replace, or where the system cannot
// exchange names (nextCallOfErrno).
Replacing replaceWithDraft(const File&, const std::filesystem::path& draftName, File&,
                           const std::filesystem::path& output) {
    const int exchanged = errorOf(renameat2(AT_FDCWD, draftName.c_str(), AT_FDCWD, output.c_str(), RENAME_EXCHANGE));
    if (exchanged == 0) {
        unlink(draftName.c_str());  // a signal here removes the replaced file just the same
        return Replacing::replaced;
    }
    if (nextCallOfErrno(DraftCall::exchangeNames, exchanged) == DraftCall::renameOver &&
        rename(draftName.c_str(), output.c_str()) == 0) {
        return Replacing::replaced;
    }
    return Replacing::failed;
}

void removeName(const std::filesystem::path& name) {
    unlink(name.c_str());
}

std::optional<LeftoverCandidate> examineLeftover(const std::filesystem::path& folder, const NativeName& name) {
    const std::filesystem::path path = folder / name;
    LeftoverCandidate candidate;
    struct stat status {};
    {
        // Opened without its contents first: a device is not opened, a link
        // not followed.
        const File probe(open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!probe.isOpen() || fstat(descriptor(probe), &status) != 0) {
            return std::nullopt;
        }
    }
    candidate.facts.identity = identityOf(status);
    if (!S_ISREG(status.st_mode)) {
        return candidate;
    }
    candidate.file = File(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (!candidate.file.isOpen() || fstat(descriptor(candidate.file), &opened) != 0 ||
        !isFileFound(candidate.facts.identity, identityOf(opened))) {
        return std::nullopt;
    }
    const auto lastWritten = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(opened.st_mtim.tv_sec)));
    candidate.facts.regular = S_ISREG(opened.st_mode);
    candidate.facts.links = opened.st_nlink;
    candidate.facts.ownedByUser = opened.st_uid == geteuid();
    candidate.facts.lockedByARun = !tryLock(candidate.file);
    candidate.facts.unchangedFor =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - lastWritten);
    return candidate;
}

void removeLeftover(const LeftoverCandidate& candidate, const std::filesystem::path& folder, const NativeName& name) {
    const std::filesystem::path path = folder / name;
    struct stat named {};
    if (lstat(path.c_str(), &named) == 0 && isFileFound(candidate.facts.identity, identityOf(named))) {
        unlink(path.c_str());
    }
}

void cutOnInterruption(NativeFile file, std::uint64_t length) {
    static_cast<void>(ftruncate(static_cast<int>(file), static_cast<off_t>(length)));
}

void removeOnInterruption(const char* name) {
    unlink(name);
}

}  // namespace tilesift
