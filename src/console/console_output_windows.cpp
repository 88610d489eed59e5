#include <windows.h>

#include <string>
#include <string_view>

#include "common/characters.h"
#include "common/line_breaks.h"
#include "common/wide_text_windows.h"
#include "console/console_output.h"

namespace tilesift {

namespace {

// Text for a console window, written as UTF-16, which every console shows
// whatever its code page; a line break is written as the console's CR LF.
// The text goes out whenever the stream is flushed.
class ConsoleOutputBuffer : public std::streambuf {
public:
    explicit ConsoleOutputBuffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_ += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        return count;
    }

    int sync() override {
        const std::size_t length = wholeCharactersLength(pending_);
        const std::wstring wide = wideFromCodePage(CP_UTF8, withCrLf(std::string_view(pending_).substr(0, length)));
        pending_.erase(0, length);
        DWORD written = 0;
        return wide.empty() || WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)
                   ? 0
                   : -1;
    }

private:
    HANDLE console_;
    std::string pending_;  // written, not yet shown
};

}  // namespace

std::unique_ptr<std::streambuf> openConsoleOutput() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(output, &mode)) {
        return std::make_unique<ConsoleOutputBuffer>(output);
    }
    return nullptr;
}

}  // namespace tilesift
