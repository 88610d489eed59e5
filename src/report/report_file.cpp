#include "report/report_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "paths/paths.h"
#include "report/report_text.h"

namespace tilesift {

namespace {

// The report file being written, and the size of the report it replaces.
struct ReportFile {
    std::ofstream stream;
    std::uintmax_t replacedSize = 0;
};

// Opens the report for writing. An existing report is written over in
// place and cut to length when it is closed, instead of being emptied
// first: emptying a file can cost more than writing the report (ext4 frees
// its blocks, then writes the new text out to disk as soon as it is closed).
ReportFile openReport(const std::filesystem::path& name) {
    ReportFile report;
    std::error_code error;
    if (std::filesystem::is_regular_file(name, error)) {
        report.replacedSize = std::filesystem::file_size(name, error);
        report.stream.open(name, std::ios::in | std::ios::out);
    }
    if (!report.stream.is_open()) {
        report.replacedSize = 0;
        report.stream.open(name, std::ios::out | std::ios::trunc);
    }
    return report;
}

// Closes the report and cuts off what the replaced report had beyond it;
// false when a write failed.
bool closeReport(ReportFile& report, const std::filesystem::path& name) {
    report.stream.flush();  // so that the position counts the bytes in the file
    const std::streamoff written = report.stream.tellp();
    report.stream.close();
    if (!report.stream || written < 0) {
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(written);
    std::error_code error;
    if (size < report.replacedSize) {
        std::filesystem::resize_file(name, size, error);
    }
    return !error;
}

}  // namespace

Outcome writeReport(std::string_view map16Path, const DuplicateSearch& search) {
    const std::optional<std::string> name = reportPath(map16Path);
    if (!name) {
        return Outcome::reportNotCreated;
    }
    const std::filesystem::path file = filePath(*name);
    ReportFile report = openReport(file);
    if (!report.stream.is_open()) {
        return Outcome::reportNotCreated;
    }
    writeReportText(report.stream, map16Path, search);
    if (!closeReport(report, file)) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return Outcome::reportNotWritten;
    }
    return Outcome::reportWritten;
}

}  // namespace tilesift
