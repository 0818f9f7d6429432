// The BMP reader for edited pictures: the OS/2 core header and the Windows headers of 40 bytes up to
// V5; palette files of 1, 2, 4 and 8 bits (RLE8 and RLE4 too) and direct files of 16, 24 and 32 bits
// (their bit fields too), bottom-up or top-down. A BMP says no alpha: every pixel is opaque.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "picture/edited_picture.h"
#include "picture/edited_picture_reader.h"

namespace {

// 0(2): "BM"; 2(4): file size; 6(4): reserved; 10(4): offset of the pixel data; 14(4): the size of
// the information header that follows.
constexpr size_t BMP_FILE_HEADER_BYTES = 14;
constexpr size_t BMP_DATA_OFFSET = 10;
constexpr size_t BMP_INFO_SIZE = 14;

// The information headers by their size. The OS/2 core header (12 bytes) holds 16-bit width, height,
// planes and bits per pixel, and 3-byte colour table entries; the others start with the 40-byte
// BITMAPINFOHEADER: 18(4) width, 22(4) height (negative: rows from the top), 26(2) planes, 28(2) bits
// per pixel, 30(4) compression, 34(4) image size, 38(8) resolution, 46(4) colours used, 50(4)
// colours important; from 52 bytes on, 54(12) the red, green and blue masks, from 56, 66(4) alpha.
struct BmpHeaderKind {
    uint32_t bytes;
    bool os2;
};
constexpr BmpHeaderKind BMP_HEADER_KINDS[] = {
    {12, true},    // OS/2 1.x BITMAPCOREHEADER
    {40, false},   // BITMAPINFOHEADER
    {52, false},   // BITMAPV2INFOHEADER: the colour masks
    {56, false},   // BITMAPV3INFOHEADER: the alpha mask too
    {64, true},    // OS/2 2.x: the 40 bytes, then fields of no bearing on the pixels
    {108, false},  // BITMAPV4HEADER: colour space
    {124, false},  // BITMAPV5HEADER: rendering intent and profile
};

constexpr size_t BMP_WIDTH = 18;
constexpr size_t BMP_HEIGHT = 22;
constexpr size_t BMP_BITS = 28;
constexpr size_t BMP_COMPRESSION = 30;
constexpr size_t BMP_COLOURS_USED = 46;
constexpr size_t BMP_MASKS = 54;
constexpr size_t CORE_WIDTH = 18;
constexpr size_t CORE_HEIGHT = 20;
constexpr size_t CORE_BITS = 24;

enum BmpCompression : uint32_t {
    BMP_RGB = 0,
    BMP_RLE8 = 1,
    BMP_RLE4 = 2,
    BMP_BITFIELDS = 3,
    BMP_JPEG = 4,
    BMP_PNG = 5,
    BMP_ALPHABITFIELDS = 6,
};

uint32_t read_u16(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8;
}

uint32_t read_u32(const uint8_t* at) {
    return read_u16(at) | read_u16(at + 2) << 16;
}

// One colour of a direct pixel: where its bits lie and how many there are (0: the colour reads 0).
struct BitField {
    int shift = 0;
    int bits = 0;
};

// A mask of one run of bits; false for a mask of scattered bits.
bool bit_field_of(uint32_t mask, BitField& field) {
    field = BitField{};
    if (mask == 0)
        return true;
    while ((mask & 1) == 0) {
        mask >>= 1;
        field.shift++;
    }
    while ((mask & 1) != 0) {
        mask >>= 1;
        field.bits++;
    }
    return mask == 0;
}

// A field's value as 8 bits: wider fields keep their top 8 bits, narrower ones repeat their bits
// downwards, so that the largest value is 255 (5 bits: v << 3 | v >> 2).
uint8_t field_value(uint32_t pixel, const BitField& field) {
    if (field.bits == 0)
        return 0;
    const uint32_t value = field.bits == 32 ? pixel : (pixel >> field.shift) & ((uint32_t{1} << field.bits) - 1);
    if (field.bits >= 8)
        return static_cast<uint8_t>(value >> (field.bits - 8));
    uint32_t spread = 0;
    int filled = 0;
    while (filled < 8) {
        spread = spread << field.bits | value;
        filled += field.bits;
    }
    return static_cast<uint8_t>(spread >> (filled - 8));
}

// What the headers say, checked.
struct BmpLayout {
    int width = 0;
    int rows = 0;
    bool top_down = false;
    int bits = 0;
    uint32_t compression = BMP_RGB;
    size_t data_offset = 0;
    BitField fields[3];  // red, green, blue
};

int refuse(std::string& reason, const char* text) {
    reason = text;
    return -1;
}

const char* compression_refusal(uint32_t compression, bool os2) {
    if (os2 && compression == 3)
        return "an OS/2 BMP compressed with Huffman coding";
    if (os2 && compression == 4)
        return "an OS/2 BMP compressed with RLE24";
    switch (compression) {
        case BMP_JPEG: return "a BMP holding a JPEG picture";
        case BMP_PNG: return "a BMP holding a PNG picture";
        case 11: case 12: case 13: return "a CMYK BMP";
        default: return nullptr;
    }
}

// The bits per pixel each compression takes.
bool bits_fit(uint32_t compression, uint32_t bits) {
    switch (compression) {
        case BMP_RGB: return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case BMP_RLE8: return bits == 8;
        case BMP_RLE4: return bits == 4;
        case BMP_BITFIELDS: case BMP_ALPHABITFIELDS: return bits == 16 || bits == 32;
        default: return false;
    }
}


int refuse_with(std::string& reason, const char* format, ...)
#if defined(__MINGW32__)
    __attribute__((format(gnu_printf, 2, 3)))  // MinGW's C++ runtime formats as C99 does
#elif defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
int refuse_with(std::string& reason, const char* format, ...) {
    char text[160];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    reason = text;
    return -1;
}

// The headers, each field checked against the file's size before it is read; the colour table goes
// into picture.palette_rgba. Nothing of the pixel data is read yet.
int read_bmp_headers(const uint8_t* bytes, size_t size, uint64_t pixel_limit, BmpLayout& layout,
                     EditedPicture& picture, std::string& reason) {
    if (size < BMP_FILE_HEADER_BYTES + 4)
        return refuse(reason, "a BMP file cut short in its header");
    const uint32_t header_bytes = read_u32(bytes + BMP_INFO_SIZE);
    const BmpHeaderKind* kind = nullptr;
    for (const BmpHeaderKind& k : BMP_HEADER_KINDS)
        if (k.bytes == header_bytes)
            kind = &k;
    if (kind == nullptr)
        return refuse_with(reason, "a BMP with an information header of %u bytes, of no kind this reader knows",
                           header_bytes);
    if (header_bytes > size - BMP_FILE_HEADER_BYTES)
        return refuse(reason, "a BMP file cut short in its header");
    const bool core = header_bytes == 12;

    int64_t width, height;
    uint32_t bits, compression = BMP_RGB, colours_used = 0;
    if (core) {
        width = read_u16(bytes + CORE_WIDTH);
        height = read_u16(bytes + CORE_HEIGHT);
        bits = read_u16(bytes + CORE_BITS);
    } else {
        width = static_cast<int32_t>(read_u32(bytes + BMP_WIDTH));
        height = static_cast<int32_t>(read_u32(bytes + BMP_HEIGHT));
        bits = read_u16(bytes + BMP_BITS);
        compression = read_u32(bytes + BMP_COMPRESSION);
        colours_used = read_u32(bytes + BMP_COLOURS_USED);
    }
    if (const char* refusal = compression_refusal(compression, kind->os2))
        return refuse(reason, refusal);
    if (compression > BMP_ALPHABITFIELDS || (kind->os2 && compression > BMP_RLE4))
        return refuse_with(reason, "a BMP of compression %u, which this reader does not know", compression);
    if (!bits_fit(compression, bits))
        return refuse_with(reason, "a BMP of %u bits per pixel with compression %u, which do not go together", bits,
                           compression);
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return refuse_with(reason, "a BMP of %lld × %lld pixels", static_cast<long long>(width),
                           static_cast<long long>(height));
    layout.top_down = height < 0;
    const int64_t rows = height < 0 ? -height : height;
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(rows) > pixel_limit)
        return refuse_with(reason, "a picture of %lld × %lld pixels, more than the %llu pixels allowed",
                           static_cast<long long>(width), static_cast<long long>(rows),
                           static_cast<unsigned long long>(pixel_limit));
    layout.width = static_cast<int>(width);
    layout.rows = static_cast<int>(rows);
    layout.bits = static_cast<int>(bits);
    layout.compression = compression;

    // Masks: in the header from 52 bytes on, after a 40-byte one when it asks for them.
    size_t table_start = BMP_FILE_HEADER_BYTES + header_bytes;
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (compression == BMP_BITFIELDS || compression == BMP_ALPHABITFIELDS) {
        if (header_bytes == 40) {
            const size_t mask_bytes = compression == BMP_ALPHABITFIELDS ? 16 : 12;
            if (mask_bytes > size - table_start)
                return refuse(reason, "a BMP file cut short in its colour masks");
            table_start += mask_bytes;
        }
        for (int c = 0; c < 3; c++)
            masks[c] = read_u32(bytes + BMP_MASKS + 4 * c);
    }
    for (int c = 0; c < 3; c++) {
        const uint32_t mask = bits == 16 ? masks[c] & 0xFFFF : masks[c];
        if (!bit_field_of(mask, layout.fields[c]))
            return refuse_with(reason, "a BMP whose %s mask 0x%08X is not one run of bits",
                               c == 0 ? "red" : c == 1 ? "green" : "blue", masks[c]);
    }

    layout.data_offset = read_u32(bytes + BMP_DATA_OFFSET);
    if (layout.data_offset < table_start)
        return refuse_with(reason, "a BMP whose pixel data (at byte %llu) start inside its headers",
                           static_cast<unsigned long long>(layout.data_offset));
    if (layout.data_offset > size)
        return refuse_with(reason, "a BMP whose pixel data (at byte %llu) start past the end of the file",
                           static_cast<unsigned long long>(layout.data_offset));

    // The colour table: as many entries as the header says (all the bits allow when it says 0), as
    // far as they fit before the pixel data.
    if (bits <= 8) {
        const size_t entry_bytes = core ? 3 : 4;
        const size_t most = size_t{1} << bits;
        size_t entries = colours_used != 0 && colours_used < most ? colours_used : most;
        const size_t room = (layout.data_offset - table_start) / entry_bytes;
        if (entries > room)
            entries = room;
        if (entries == 0)
            return refuse(reason, "a palette BMP without a colour table");
        picture.palette_rgba.resize(4 * entries);
        for (size_t i = 0; i < entries; i++) {
            const uint8_t* entry = bytes + table_start + entry_bytes * i;  // blue, green, red
            uint8_t* colour = &picture.palette_rgba[4 * i];
            colour[0] = entry[2];
            colour[1] = entry[1];
            colour[2] = entry[0];
            colour[3] = 255;
        }
    }
    return 0;
}

// The picture row the file's row `row` is.
int picture_row(const BmpLayout& layout, int row) {
    return layout.top_down ? row : layout.rows - 1 - row;
}

// Uncompressed rows: each padded to 4 bytes; the last row's padding may be missing.
int read_bmp_rows(const uint8_t* bytes, size_t size, const BmpLayout& layout, EditedPicture& picture,
                  std::string& reason) {
    const uint64_t row_bits = static_cast<uint64_t>(layout.width) * static_cast<uint64_t>(layout.bits);
    const uint64_t stride = (row_bits + 31) / 32 * 4;
    const uint64_t used = (row_bits + 7) / 8;
    const uint64_t available = size - layout.data_offset;
    if (used > available || static_cast<uint64_t>(layout.rows - 1) > (available - used) / stride)
        return refuse_with(reason, "a BMP whose pixel rows run past the end of the file (%d rows of %llu bytes, %llu bytes there)",
                           layout.rows, static_cast<unsigned long long>(stride),
                           static_cast<unsigned long long>(available));
    const size_t width = static_cast<size_t>(layout.width);
    for (int r = 0; r < layout.rows; r++) {
        const uint8_t* row = bytes + layout.data_offset + r * stride;
        const size_t y = static_cast<size_t>(picture_row(layout, r));
        if (layout.bits <= 8) {
            uint8_t* indices = &picture.indices[y * width];
            const int bits = layout.bits;
            const unsigned mask = (1u << bits) - 1;
            for (size_t x = 0; x < width; x++) {
                const size_t bit = x * bits;
                indices[x] = static_cast<uint8_t>(row[bit / 8] >> (8 - bits - bit % 8) & mask);
            }
            continue;
        }
        uint8_t* rgba = &picture.rgba[4 * y * width];
        for (size_t x = 0; x < width; x++, rgba += 4) {
            if (layout.bits == 24) {
                const uint8_t* at = row + 3 * x;  // blue, green, red
                rgba[0] = at[2];
                rgba[1] = at[1];
                rgba[2] = at[0];
            } else {
                const uint32_t pixel = layout.bits == 16 ? read_u16(row + 2 * x) : read_u32(row + 4 * x);
                for (int c = 0; c < 3; c++)
                    rgba[c] = field_value(pixel, layout.fields[c]);
            }
            rgba[3] = 255;
        }
    }
    return 0;
}

// RLE8 and RLE4: runs of one index (RLE4: two alternating), and escapes after a zero count: 0 the end
// of a row, 1 the end of the picture, 2 a move right and up, 3 to 255 that many indices as they stand,
// padded to 2 bytes. Pixels no run reaches keep index 0; runs past the row's end are cut off.
int read_bmp_rle(const uint8_t* bytes, size_t size, const BmpLayout& layout, EditedPicture& picture,
                 std::string& reason) {
    const bool nibbles = layout.compression == BMP_RLE4;
    const uint8_t* at = bytes + layout.data_offset;
    const uint8_t* const end = bytes + size;
    const int width = layout.width;
    int x = 0, row = 0;
    auto put = [&](int index) {
        if (x < width && row < layout.rows)
            picture.indices[static_cast<size_t>(picture_row(layout, row)) * width + x] = static_cast<uint8_t>(index);
        if (x < width)
            x++;
    };
    while (row < layout.rows) {
        if (end - at < 2)
            return refuse_with(reason, "a BMP whose RLE data end in row %d of %d", row + 1, layout.rows);
        const int count = at[0], code = at[1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; i++)
                put(!nibbles ? code : i % 2 == 0 ? code >> 4 : code & 15);
        } else if (code == 0) {
            x = 0;
            row++;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            if (end - at < 2)
                return refuse_with(reason, "a BMP whose RLE data end in row %d of %d", row + 1, layout.rows);
            x = at[0] < width - x ? x + at[0] : width;
            row += at[1];
            at += 2;
        } else {
            const ptrdiff_t data = nibbles ? (code + 1) / 2 : code;
            if (data > end - at)
                return refuse_with(reason, "a BMP whose RLE data end in row %d of %d", row + 1, layout.rows);
            for (int i = 0; i < code; i++)
                put(!nibbles ? at[i] : i % 2 == 0 ? at[i / 2] >> 4 : at[i / 2] & 15);
            at += data % 2 != 0 && data < end - at ? data + 1 : data;
        }
    }
    return 0;
}

}  // namespace

int read_edited_bmp(const uint8_t* bytes, size_t size, uint64_t pixel_limit, EditedPicture& picture,
                    std::string& reason) {
    picture = EditedPicture{};
    picture.kind = EditedFileKind::BMP;
    BmpLayout layout;
    if (read_bmp_headers(bytes, size, pixel_limit, layout, picture, reason) < 0)
        return -1;
    picture.width = layout.width;
    picture.height = layout.rows;
    picture.indexed = layout.bits <= 8;
    if (edited_picture_allocate(picture, reason) < 0)
        return -1;
    const bool rle = layout.compression == BMP_RLE8 || layout.compression == BMP_RLE4;
    if ((rle ? read_bmp_rle(bytes, size, layout, picture, reason) : read_bmp_rows(bytes, size, layout, picture, reason)) < 0)
        return -1;
    return picture.indexed ? edited_picture_colour_indices(picture, reason) : 0;
}
