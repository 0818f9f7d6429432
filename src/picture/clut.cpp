// Colour tables of indexed TIM2 pictures, decoded into the shared palette.
#include "picture/picture.h"

namespace {

// One palette entry: blue, green, red, alpha.
constexpr int CLUT_ENTRY_BYTES = 4;

// A 16-bit entry: red in bits 0-4, green 5-9, blue 10-14, each moved to the top of its byte.
// Bit 15 is not read: such tables are always opaque.
void clut_from_16bit(const uint8_t* stored, uint8_t* entry) {
    unsigned v = stored[0] | stored[1] << 8;
    entry[0] = static_cast<uint8_t>((v >> 7) & 0xF8);
    entry[1] = static_cast<uint8_t>((v >> 2) & 0xF8);
    entry[2] = static_cast<uint8_t>((v << 3) & 0xFF);
    entry[3] = 255;
}

// A 24-bit entry: red, green, blue, opaque.
void clut_from_24bit(const uint8_t* stored, uint8_t* entry) {
    entry[0] = stored[2];
    entry[1] = stored[1];
    entry[2] = stored[0];
    entry[3] = 255;
}

// A 32-bit entry: red, green, blue, then an alpha of 0 to 128 that becomes 0 to 255.
void clut_from_32bit(const uint8_t* stored, uint8_t* entry) {
    entry[0] = stored[2];
    entry[1] = stored[1];
    entry[2] = stored[0];
    entry[3] = stored[3] >= 128 ? 255 : static_cast<uint8_t>(2 * stored[3]);
}

// CSM1 tables store each run of 32 colours as 0-7, 16-23, 8-15, 24-31: bits 3 and 4 trade places.
constexpr int clut_csm1_position(int i) {
    return (i & ~0x18) | (i & 0x08) << 1 | (i & 0x10) >> 1;
}

}  // namespace

int decode_clut(const uint8_t* table, size_t table_bytes, Palette& palette, int clut_format) {
    int colours = 0;
    int stored_bytes = 0;
    bool csm1 = false;
    int clut_type = (clut_format >> 8) & 0xFF;
    if ((clut_format & 0x0F) == 4) {
        // 16 colours: only the low four bits of the CLUT type say how entries are stored.
        colours = 16;
        if ((clut_type & 0x0F) >= 1 && (clut_type & 0x0F) <= 3)
            stored_bytes = (clut_type & 0x0F) + 1;
    } else {
        colours = 256;
        csm1 = (clut_type & 0x80) == 0;
        if ((clut_type & 0x7F) >= 1 && (clut_type & 0x7F) <= 3)
            stored_bytes = (clut_type & 0x7F) + 1;
    }
    if (stored_bytes == 0)
        return CLUT_NOT_DECODED;
    if (static_cast<size_t>(colours) * stored_bytes > table_bytes)
        return -1;

    for (int i = 0; i < colours; i++) {
        int j = csm1 ? clut_csm1_position(i) : i;
        uint8_t* entry = palette.data() + CLUT_ENTRY_BYTES * i;
        if (stored_bytes == 2)
            clut_from_16bit(table + 2 * j, entry);
        else if (stored_bytes == 3)
            clut_from_24bit(table + 3 * j, entry);
        else
            clut_from_32bit(table + 4 * j, entry);
    }
    return 0;
}
