// Member names as the disc stores them, bytes in code page 932 (Shift JIS), made into UTF-8 text
// that any file system of ours can hold.
#pragma once

#include <cstddef>

// Decodes length bytes of name into text (capacity bytes, terminator included). Characters that do
// not decode, control characters, user-defined characters and the characters Windows forbids in a
// file name ("/\:*?"<>|") become "_": a byte that does not decode one "_" each, a decoded character
// that may not stand one "_". Returns the bytes written before the terminator, or -1 when the text
// does not fit (text then holds as much as fitted).
int member_name_to_utf8(const char* name, size_t length, char* text, size_t capacity);

// Is byte b the first of a two-byte character of code page 932?
constexpr bool cp932_lead_byte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
