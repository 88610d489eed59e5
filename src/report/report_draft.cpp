#include "report/report_draft.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <utility>

#include "common/random.h"

namespace tilesift {

namespace {

using NativeString = std::filesystem::path::string_type;

// A draft's name: ".", the report's name, ".", random hexadecimal digits,
// DRAFT_END. It must fit in a file name of MAX_NAME characters (bytes, or
// UTF-16 units on Windows), so a long report name is cut short in it.
constexpr std::string_view DRAFT_END = ".tilesift-tmp";
constexpr std::size_t RANDOM_DIGITS = 12;
constexpr std::size_t MAX_NAME = 255;
constexpr std::size_t MAX_STEM = MAX_NAME - 2 - RANDOM_DIGITS - DRAFT_END.size();

// How many fresh names a draft tries before it gives up: a name is taken
// only by a draft with the same random digits.
constexpr int DRAFT_NAME_ATTEMPTS = 100;

// A draft left alone this long, and marked as being written by no one, is
// one whose run is gone. The time keeps a draft from being taken for one in
// the moments between its making and its mark, and its closing and its
// taking the report's place.
constexpr auto ABANDONED_AFTER = std::chrono::seconds(10);

NativeString native(std::string_view ascii) {
    return NativeString(ascii.begin(), ascii.end());
}

// Whether `unit` goes on a character begun before it: a UTF-8 continuation
// byte, or the second half of a UTF-16 surrogate pair.
[[maybe_unused]] bool continuesCharacter(char unit) {
    return (static_cast<unsigned char>(unit) & 0xC0U) == 0x80U;
}

[[maybe_unused]] bool continuesCharacter(wchar_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The report's name as its drafts' names begin with it: cut short, never
// inside a character, where a draft's name would otherwise not fit.
NativeString draftStem(const std::filesystem::path& report) {
    NativeString stem = report.filename().native();
    if (stem.size() > MAX_STEM) {
        std::size_t cut = MAX_STEM;
        while (cut > 0 && continuesCharacter(stem[cut])) {
            --cut;
        }
        stem.resize(cut);
    }
    return stem;
}

NativeString draftPrefix(const std::filesystem::path& report) {
    return native(".") + draftStem(report) + native(".");
}

std::filesystem::path draftName(const std::filesystem::path& report) {
    constexpr std::string_view DIGITS = "0123456789abcdef";
    std::uint64_t random = systemRandom();
    std::string digits;
    for (std::size_t i = 0; i < RANDOM_DIGITS; ++i, random >>= 4) {
        digits += DIGITS[random & 0xFU];
    }
    return report.parent_path() / (draftPrefix(report) + native(digits) + native(DRAFT_END));
}

bool isDraftName(const NativeString& name, const NativeString& prefix) {
    if (name.size() != prefix.size() + RANDOM_DIGITS + DRAFT_END.size() || !name.starts_with(prefix) ||
        !name.ends_with(native(DRAFT_END))) {
        return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.begin() + static_cast<std::ptrdiff_t>(prefix.size() + RANDOM_DIGITS),
                       [](auto c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the drafts of `report` that runs now gone left behind; nothing
// else, and no draft that is being written.
void removeAbandonedDrafts(const std::filesystem::path& report) {
    const std::filesystem::path folder = report.has_parent_path() ? report.parent_path() : ".";
    const NativeString prefix = draftPrefix(report);
    const auto lastWrittenBefore = std::filesystem::file_time_type::clock::now() - ABANDONED_AFTER;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!isDraftName(entry->path().filename().native(), prefix)) {
            continue;
        }
        std::error_code timeError;
        const auto written = std::filesystem::last_write_time(entry->path(), timeError);
        if (!timeError && written < lastWrittenBefore) {
            removeIfAbandoned(entry->path());
        }
    }
}

// Room for any name the draft of `report` may have, with its terminating
// null, made before a file is made, so that running out of memory leaves
// no file behind.
std::unique_ptr<std::filesystem::path::value_type[]> roomForName(const std::filesystem::path& report) {
    const std::size_t longest = std::max(report.native().size(), report.parent_path().native().size() + 1 + MAX_NAME);
    return std::make_unique<std::filesystem::path::value_type[]>(longest + 1);
}

void copyName(std::filesystem::path::value_type* room, const std::filesystem::path& name) {
    room[name.native().copy(room, name.native().size())] = {};
}

// Interruptions wait while one of these is alive.
struct InterruptionsHeld {
    InterruptionsHeld() { holdInterruptions(); }
    ~InterruptionsHeld() { releaseInterruptions(); }
    InterruptionsHeld(const InterruptionsHeld&) = delete;
    InterruptionsHeld& operator=(const InterruptionsHeld&) = delete;
};

// Closes a file on the way out, unless it was handed on.
struct ClosedUnlessKept {
    FileHandle file;

    explicit ClosedUnlessKept(FileHandle opened) : file(opened) {}
    ~ClosedUnlessKept() {
        if (file != NO_FILE) {
            closeFile(file);
        }
    }
    ClosedUnlessKept(const ClosedUnlessKept&) = delete;
    ClosedUnlessKept& operator=(const ClosedUnlessKept&) = delete;

    FileHandle keep() { return std::exchange(file, NO_FILE); }
};

}  // namespace

DraftOpening ReportDraft::open(const std::filesystem::path& report, std::span<const FileIdentity> inputs) {
    DraftOpening opening;
    const ExistingFile existing = openExisting(report);
    ClosedUnlessKept old(existing.opened.handle);
    if (existing.identity && std::find(inputs.begin(), inputs.end(), *existing.identity) != inputs.end()) {
        opening.namesInput = true;
        return opening;
    }
    if (existing.opened.error != OpenError::none && existing.opened.error != OpenError::notFound) {
        return opening;
    }
    ReportDraft draft;
    draft.report_ = existing.finalPath.empty() ? report : existing.finalPath;
    removeAbandonedDrafts(draft.report_);
    draft.watchedName_ = roomForName(draft.report_);

    const InterruptionsHeld held;
    OpenedFile temporary;
    for (int attempt = 0; attempt < DRAFT_NAME_ATTEMPTS; ++attempt) {
        draft.temporary_ = draftName(draft.report_);
        temporary = createNew(draft.temporary_);
        if (temporary.error != OpenError::exists) {
            break;
        }
    }
    InterruptionCleanup cleanup;
    if (temporary.handle != NO_FILE) {
        draft.file_ = temporary.handle;
        if (!lockDraft(draft.file_)) {
            draft.discard();
            return opening;
        }
        if (old.file != NO_FILE) {
            copyAttributes(old.file, draft.file_);
        }
        copyName(draft.watchedName_.get(), draft.temporary_);
        cleanup.removeName = draft.watchedName_.get();
    } else if (old.file != NO_FILE && temporary.error == OpenError::refused) {
        // No file may be made beside the report: it is written in place,
        // its bytes kept to be put back.
        draft.temporary_.clear();
        std::optional<std::string> bytes =
            existing.readable ? readStart(old.file, existing.size) : std::optional<std::string>();
        if (!bytes) {
            return opening;
        }
        draft.replacedSize_ = bytes->size();
        draft.replacedBytes_ = std::make_unique<char[]>(bytes->size());
        bytes->copy(draft.replacedBytes_.get(), bytes->size());
        draft.file_ = old.keep();
        cleanup.restoreFile = draft.file_;
        cleanup.restoreBytes = draft.replacedBytes_.get();
        cleanup.restoreSize = bytes->size();
    } else if (old.file == NO_FILE) {
        // Nor may one be made beside a report that is not there yet, but the
        // report itself may be made.
        draft.temporary_.clear();
        draft.file_ = createNew(draft.report_).handle;
        copyName(draft.watchedName_.get(), draft.report_);
        cleanup.removeName = draft.watchedName_.get();
    }
    if (draft.file_ == NO_FILE) {
        return opening;
    }
    watchInterruptions(cleanup);
    draft.open_ = true;
    opening.draft.emplace(std::move(draft));
    return opening;
}

ReportDraft::ReportDraft(ReportDraft&& other) noexcept
    : file_(std::exchange(other.file_, NO_FILE)),
      report_(std::move(other.report_)),
      temporary_(std::move(other.temporary_)),
      watchedName_(std::move(other.watchedName_)),
      written_(other.written_),
      replacedSize_(other.replacedSize_),
      replacedBytes_(std::move(other.replacedBytes_)),
      failed_(other.failed_),
      open_(std::exchange(other.open_, false)) {}

ReportDraft::~ReportDraft() {
    if (open_) {
        const InterruptionsHeld held;
        discard();
    }
}

void ReportDraft::write(std::string_view text) {
    if (failed_) {
        return;
    }
    std::optional<std::uint64_t> count;
    if (inPlace()) {
        // An interruption puts the report's bytes back: not while a write
        // is half done.
        const InterruptionsHeld held;
        count = writeText(file_, text);
    } else {
        count = writeText(file_, text);
    }
    if (!count) {
        failed_ = true;
        return;
    }
    written_ += *count;
}

bool ReportDraft::commit() {
    const InterruptionsHeld held;
    if (!failed_ && inPlace() && written_ < replacedSize_ && !cutTo(file_, written_)) {
        failed_ = true;
    }
    if (!failed_ && !closeFile(std::exchange(file_, NO_FILE))) {
        failed_ = true;
    }
    if (failed_ || (!inPlace() && !replaceFile(temporary_, report_))) {
        failed_ = true;
        discard();
        return false;
    }
    stopWatchingInterruptions();
    open_ = false;
    return true;
}

void ReportDraft::discard() {
    if (inPlace() && replacedBytes_) {
        // The report that was there: its bytes back, cut to their length.
        // A file closed already is opened again for it.
        FileHandle file = file_;
        if (file == NO_FILE) {
            file = openExisting(report_).opened.handle;
        }
        if (file != NO_FILE) {
            const std::string_view bytes(replacedBytes_.get(), replacedSize_);
            if (writeAtStart(file, bytes)) {
                cutTo(file, replacedSize_);
            }
            closeFile(file);
        }
    } else {
        if (file_ != NO_FILE) {
            if (inPlace()) {
                cutTo(file_, 0);  // nothing cut short left where it cannot be removed
            }
            closeFile(file_);
        }
        removeFile(inPlace() ? report_ : temporary_);
    }
    file_ = NO_FILE;
    stopWatchingInterruptions();
    open_ = false;
}

}  // namespace tilesift
