// Terminal columns and UTF-8 text cut to them.
#include "cli/terminal_text.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

constexpr int DEFAULT_COLUMNS = 80;

// The code point ranges shown two columns wide: Hangul Jamo, CJK and Kana, Hangul syllables, CJK
// compatibility, full-width forms (not the half-width katakana after them), and the wide planes.
struct Range {
    uint32_t first;
    uint32_t last;
};
constexpr Range WIDE[] = {{0x1100, 0x115F},  {0x2E80, 0x303E},  {0x3041, 0x33FF},   {0x3400, 0x4DBF},
                          {0x4E00, 0x9FFF},  {0xA000, 0xA4CF},  {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
                          {0xFE30, 0xFE4F},  {0xFF00, 0xFF60},  {0xFFE0, 0xFFE6},   {0x20000, 0x3FFFD}};

int columns_of(uint32_t code_point) {
    for (const Range& range : WIDE)
        if (code_point >= range.first && code_point <= range.last)
            return 2;
    return 1;
}

// The characters of text: where each begins and the columns it takes. A byte that begins no
// character of UTF-8 is one character of one column.
struct Character {
    size_t start;
    int columns;
};
std::vector<Character> characters_of(const std::string& text) {
    std::vector<Character> characters;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (i + length > text.size())
            length = 1;
        uint32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; k++)
            code_point = code_point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        characters.push_back({i, columns_of(code_point)});
        i += length;
    }
    return characters;
}

}  // namespace

bool stderr_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

int terminal_columns() {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size = {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    if (const char* columns = getenv("COLUMNS")) {
        const int value = atoi(columns);
        if (value > 0)
            return value;
    }
    return DEFAULT_COLUMNS;
}

int text_columns(const std::string& text) {
    int columns = 0;
    for (const Character& character : characters_of(text))
        columns += character.columns;
    return columns;
}

std::string cut_from_start(const std::string& text, int columns) {
    if (text_columns(text) <= columns)
        return text;
    if (columns < 2)
        return "";
    const std::vector<Character> characters = characters_of(text);
    int used = 1;  // the "…"
    size_t from = text.size();
    for (size_t k = characters.size(); k-- > 0;) {
        if (used + characters[k].columns > columns)
            break;
        used += characters[k].columns;
        from = characters[k].start;
    }
    return std::string("…").append(text, from, std::string::npos);
}
