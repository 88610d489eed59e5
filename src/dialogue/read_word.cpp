#include "dialogue/read_word.h"

#include "common/characters.h"

namespace tilesift {

Word readWord(std::istream& in) {
    constexpr int END = std::char_traits<char>::eof();
    Word word;
    int c = in.peek();
    while (c != END && isWordSeparator(c)) {
        in.get();
        c = in.peek();
    }
    if (c == END) {
        return word;
    }
    // No character takes more than 4 bytes; more bytes than that are only
    // stray continuation bytes, refused like too many characters.
    constexpr std::size_t MAX_BYTES = 4 * MAX_PATH_LENGTH;
    std::size_t length = 0;
    bool tooLong = false;
    while (c != END && !isWordSeparator(c)) {
        in.get();
        length += startsCharacter(static_cast<unsigned char>(c)) ? 1U : 0U;
        tooLong = tooLong || length > MAX_PATH_LENGTH || word.text.size() == MAX_BYTES;
        if (!tooLong) {
            word.text += static_cast<char>(c);
        }
        c = in.peek();
    }
    if (tooLong) {
        word.text.clear();
        word.status = WordStatus::tooLong;
    } else {
        word.status = WordStatus::word;
    }
    return word;
}

}  // namespace tilesift
