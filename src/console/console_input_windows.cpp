#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/file_windows.h"
#include "common/system_io.h"
#include "common/wide_text_windows.h"
#include "console/console_input.h"
#include "prompt/console_units.h"
#include "prompt/piped_encoding.h"
#include "prompt/piped_input.h"

namespace tilesift {

namespace {

constexpr DWORD READ_UNITS = 4096;

// Piped bytes as UTF-8 (see pipedCodePage).
std::string utf8FromPiped(std::string_view bytes) {
    const std::optional<unsigned> codePage = pipedCodePage(bytes, GetConsoleCP(), GetOEMCP());
    return codePage ? utf8FromWide(wideFromCodePage(*codePage, bytes)) : std::string(bytes);
}

// Text typed into a console window, read as UTF-16 and handed on as UTF-8.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type underflow() override {
        while (gptr() == egptr()) {
            if (ended_) {
                return traits_type::eof();
            }
            readLine();
        }
        return traits_type::to_int_type(*gptr());
    }

private:
    void readLine() {
        wchar_t units[READ_UNITS];
        DWORD count = 0;
        const bool readEnded = !ReadConsoleW(console_, units, READ_UNITS, &count, nullptr) || count == 0;
        ConsoleUnits read = consoleUnits(held_, std::u16string(units, units + count), readEnded);
        held_ = std::move(read.held);
        ended_ = read.ended;
        text_ = utf8FromWide(std::wstring(read.handedOn.begin(), read.handedOn.end()));
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

    HANDLE console_;
    std::string text_;
    std::u16string held_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<std::streambuf> openConsoleInput() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode)) {
        return std::make_unique<ConsoleBuffer>(input);
    }
    return std::make_unique<PipedInput>(
        [input](char* bytes, std::size_t count) { return readSome(nativeOf(input), bytes, count); }, utf8FromPiped);
}

// The console and Windows Terminal wrap a dropped path with spaces in
// "...", as Explorer's "Copy as path" does with every path. A file name
// cannot hold a double quote, but it can hold an apostrophe.
Quotes pathQuotes() {
    return Quotes::doubleOnly;
}

}  // namespace tilesift
