#include "common/printable_text.h"

#include <cstddef>
#include <cstdint>

namespace {

// The bytes of the UTF-8 character that begins at text[i], 0 when none begins there (a stray or an
// overlong or cut lead, a surrogate, past U+10FFFF).
size_t utf8_length(const std::string& text, size_t i, uint32_t& code_point) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || i + length > text.size())
        return 0;
    code_point = lead & (0x7F >> length);
    for (size_t k = 1; k < length; k++) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code_point = code_point << 6 | (next & 0x3F);
    }
    constexpr uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < SMALLEST[length] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return 0;
    return length;
}

void append_escaped(std::string& out, unsigned char byte) {
    constexpr char HEX[] = "0123456789ABCDEF";
    out += "\\x";
    out += HEX[byte >> 4];
    out += HEX[byte & 0x0F];
}

bool is_control_byte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
}

}  // namespace

std::string utf8_or_replacement(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t code_point = 0;
        const auto byte = static_cast<unsigned char>(text[i]);
        const size_t length = byte < 0x80 ? 1 : utf8_length(text, i, code_point);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            i++;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

std::string printable_text(const std::string& text) {
    // The common case, a name of printable ASCII, comes back as it is.
    bool plain = true;
    for (char c : text)
        plain = plain && static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F;
    if (plain)
        return text;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        uint32_t code_point = 0;
        const size_t length = byte >= 0x80 ? utf8_length(text, i, code_point) : 0;
        if (length > 0) {
            for (size_t k = 0; k < length; k++) {
                if (code_point >= 0x80 && code_point <= 0x9F)
                    append_escaped(out, static_cast<unsigned char>(text[i + k]));
                else
                    out += text[i + k];
            }
            i += length;
            continue;
        }
        if (is_control_byte(byte))
            append_escaped(out, byte);
        else
            out += text[i];
        i++;
    }
    return out;
}
