#include "report/report_file.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>

#include "paths/paths.h"
#include "report/report_draft.h"
#include "report/report_text.h"

namespace tilesift {

namespace {

// Links followed before a report path is taken as it stands; a longer
// chain is a loop, and opening it fails.
constexpr int MAX_LINKS = 40;

// The file that a report path leads to through any chain of symbolic
// links, so that the report replaces the link's target and the link stays;
// the path itself when it names no link.
std::filesystem::path followLinks(std::filesystem::path name) {
    for (int followed = 0; followed < MAX_LINKS; ++followed) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(name, error))) {
            break;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(name, error);
        if (error) {
            break;
        }
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    return name;
}

// The report text's way into a draft. The text comes in blocks, so that
// this needs no buffer of its own; a failed write fails the stream.
class DraftBuffer : public std::streambuf {
public:
    explicit DraftBuffer(ReportDraft& draft) : draft_(draft) {}

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        draft_.write(std::string_view(text, static_cast<std::size_t>(count)));
        return draft_.failed() ? 0 : count;
    }

    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char text = traits_type::to_char_type(c);
        return xsputn(&text, 1) == 1 ? c : traits_type::eof();
    }

private:
    ReportDraft& draft_;
};

}  // namespace

Outcome writeReport(std::string_view map16Path, const DuplicateSearch& search) {
    const std::optional<std::string> name = reportPath(map16Path);
    if (!name) {
        return Outcome::reportNotCreated;
    }
    std::optional<ReportDraft> draft = ReportDraft::open(followLinks(filePath(*name)));
    if (!draft) {
        return Outcome::reportNotCreated;
    }
    DraftBuffer buffer(*draft);
    std::ostream report(&buffer);
    writeReportText(report, map16Path, search);
    return draft->commit() ? Outcome::reportWritten : Outcome::reportNotWritten;
}

}  // namespace tilesift
