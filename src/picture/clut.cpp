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

// A channel of 0-255 as the nearest of the 32 steps a 16-bit entry holds (0, 8, ... 248).
unsigned clut_5bit(uint8_t channel) {
    const unsigned step = (channel + 4u) >> 3;
    return step > 31 ? 31 : step;
}

}  // namespace

ClutLayout clut_layout(int clut_format) {
    ClutLayout layout;
    int clut_type = (clut_format >> 8) & 0xFF;
    if ((clut_format & 0x0F) == 4) {
        // 16 colours: only the low four bits of the CLUT type say how entries are stored.
        layout.colours = 16;
        if ((clut_type & 0x0F) >= 1 && (clut_type & 0x0F) <= 3)
            layout.entry_bytes = (clut_type & 0x0F) + 1;
    } else {
        layout.colours = 256;
        layout.csm1 = (clut_type & 0x80) == 0;
        if ((clut_type & 0x7F) >= 1 && (clut_type & 0x7F) <= 3)
            layout.entry_bytes = (clut_type & 0x7F) + 1;
    }
    return layout;
}

int clut_stored_position(const ClutLayout& layout, int i) {
    return layout.csm1 ? clut_csm1_position(i) : i;
}

int decode_clut(const uint8_t* table, size_t table_bytes, Palette& palette, int clut_format) {
    const ClutLayout layout = clut_layout(clut_format);
    const int stored_bytes = layout.entry_bytes;
    if (stored_bytes == 0)
        return CLUT_NOT_DECODED;
    if (static_cast<size_t>(layout.colours) * stored_bytes > table_bytes)
        return -1;

    for (int i = 0; i < layout.colours; i++) {
        int j = clut_stored_position(layout, i);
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

bool clut_store_entry(const ClutLayout& layout, const uint8_t* rgba, bool set_alpha, uint8_t* stored) {
    if (layout.entry_bytes == 2) {
        const unsigned red = clut_5bit(rgba[0]);
        const unsigned green = clut_5bit(rgba[1]);
        const unsigned blue = clut_5bit(rgba[2]);
        const unsigned v = ((stored[0] | stored[1] << 8) & 0x8000u) | red | green << 5 | blue << 10;
        stored[0] = static_cast<uint8_t>(v);
        stored[1] = static_cast<uint8_t>(v >> 8);
        return red << 3 == rgba[0] && green << 3 == rgba[1] && blue << 3 == rgba[2] && (!set_alpha || rgba[3] == 255);
    }
    stored[0] = rgba[0];
    stored[1] = rgba[1];
    stored[2] = rgba[2];
    if (layout.entry_bytes == 3)
        return !set_alpha || rgba[3] == 255;
    if (!set_alpha)
        return true;
    stored[3] = static_cast<uint8_t>(rgba[3] == 255 ? 0x80 : (rgba[3] + 1) / 2);
    uint8_t decoded[4];
    clut_from_32bit(stored, decoded);
    return decoded[3] == rgba[3];
}
