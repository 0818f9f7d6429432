// Code page 932 names into UTF-8: the platform decodes each character, the rules of what may stand
// in a file name are ours, so both builds give the same names.
#include "common/member_name.h"

#include <cstdint>
#include <cstring>

#include "common/platform.h"

namespace {

constexpr bool cp932_trail_byte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// 0xF0 to 0xF9 lead the user-defined characters, which have no agreed glyphs; single bytes 0x80,
// 0xA0 and 0xFD to 0xFF are mapped differently by different decoders. None of them is decoded.
constexpr bool cp932_undecoded_byte(unsigned char b) {
    return b == 0x80 || b == 0xA0 || b >= 0xFD || (b >= 0xF0 && b <= 0xF9);
}

bool allowed_in_file_name(uint32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return false;  // control characters
    if (c >= 0xE000 && c <= 0xF8FF)
        return false;  // private use
    return c >= 0x80 || strchr("/\\:*?\"<>|", static_cast<int>(c)) == nullptr;
}

// The UTF-8 form of c into out; the bytes written.
size_t utf8_encode(uint32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | c >> 6);
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | c >> 12);
        out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | c >> 18);
    out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

int member_name_to_utf8(const char* name, size_t length, char* text, size_t capacity) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(name);
    size_t written = 0;
    size_t i = 0;
    while (i < length) {
        char encoded[4];
        size_t encoded_bytes = 0;
        size_t taken = 1;
        uint32_t c = 0;
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            c = b;
        } else if (!cp932_undecoded_byte(b)) {
            const bool pair = cp932_lead_byte(b) && i + 1 < length && cp932_trail_byte(bytes[i + 1]);
            if (cp932_lead_byte(b) && !pair)
                c = 0;  // a lead byte without its trail byte does not decode
            else if (platform_decode_cp932(bytes + i, pair ? 2 : 1, &c) == 0)
                taken = pair ? 2 : 1;
            else
                c = 0;  // not mapped: this byte is lost, the next is tried on its own
        }
        if (allowed_in_file_name(c))
            encoded_bytes = utf8_encode(c, encoded);
        else
            encoded[encoded_bytes++] = '_';
        if (written + encoded_bytes + 1 > capacity) {
            if (capacity > 0)
                text[written] = '\0';
            return -1;
        }
        memcpy(text + written, encoded, encoded_bytes);
        written += encoded_bytes;
        i += taken;
    }
    if (capacity == 0)
        return -1;
    text[written] = '\0';
    return static_cast<int>(written);
}
