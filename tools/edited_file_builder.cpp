// Builds BMP and PNG files as picture editors save them.
#include "edited_file_builder.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace {

// Turns a set of field values into the bytes of a BMP or PNG held entirely in memory. The BMP half
// sizes a zeroed buffer, stores little-endian values at absolute offsets, appends the pixel data
// and fills in the file size last. The PNG half packs samples into rows and passes them to libpng,
// whose output returns through a write callback. The BMP half writes a given data offset as it
// stands, even if it disagrees with the real layout.
void put_u16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The low half goes first, so 1078 (0x436) is stored as 36 04 00 00. The four bytes must already
// exist, because nothing here grows the vector.
void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    put_u16(bytes, at, value & 0xFFFF);
    put_u16(bytes, at + 2, value >> 16);
}

// libpng hands over its output in file order, so appending each block is enough. The io pointer is
// the vector given to png_set_write_fn.
void append_png(png_structp png, png_bytep data, size_t length) {
    auto& bytes = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes.insert(bytes.end(), data, data + length);
}

}  // namespace

std::vector<uint8_t> bmp_file(const BmpFields& f) {
    const size_t header_end = 14 + f.header_bytes;
    // With a 40-byte header the masks follow it and push the colour table back: three masks move
    // the table from byte 54 to 66. Longer headers hold the masks inside themselves.
    const size_t masks_after = f.header_bytes == 40 ? 4 * f.masks.size() : 0;
    const size_t table_start = header_end + masks_after;
    const size_t offset = f.data_offset >= 0 ? static_cast<size_t>(f.data_offset) : table_start + f.table.size();
    // An offset past the table leaves a gap of zeros before the pixels. A smaller one only changes
    // the header field, as the pixels are still appended behind the table.
    std::vector<uint8_t> bytes(std::max(table_start + f.table.size(), offset), 0);
    bytes[0] = 'B';                              // 0(2): signature
    bytes[1] = 'M';
    put_u32(bytes, 10, static_cast<uint32_t>(offset));  // 10(4): offset of the pixel data
    put_u32(bytes, 14, f.header_bytes);          // 14(4): information header size
    if (f.header_bytes == 12) {
        put_u16(bytes, 18, static_cast<uint32_t>(f.width));   // 18(2): width
        put_u16(bytes, 20, static_cast<uint32_t>(f.height));  // 20(2): height
        put_u16(bytes, 22, 1);                                // 22(2): planes
        put_u16(bytes, 24, f.bits);                           // 24(2): bits per pixel
    } else if (f.header_bytes >= 40) {
        put_u32(bytes, 18, static_cast<uint32_t>(f.width));   // 18(4): width
        // A negative height keeps its two's complement bits, so -2 becomes 0xFFFFFFFE, which BMP
        // readers take as rows stored top-down.
        put_u32(bytes, 22, static_cast<uint32_t>(f.height));  // 22(4): height
        put_u16(bytes, 26, 1);                                // 26(2): planes
        put_u16(bytes, 28, f.bits);                           // 28(2): bits per pixel
        put_u32(bytes, 30, f.compression);                    // 30(4): compression
        put_u32(bytes, 34, static_cast<uint32_t>(f.data.size()));  // 34(4): image size
        put_u32(bytes, 46, f.colours_used);                   // 46(4): colours used
        // The bound keeps masks from running into the colour table: a 52-byte header ends at byte
        // 66, so a fourth mask is dropped.
        for (size_t m = 0; m < f.masks.size() && 54 + 4 * m + 4 <= table_start; m++)
            put_u32(bytes, 54 + 4 * m, f.masks[m]);           // 54(4 each): red, green, blue, alpha masks
    }
    std::copy(f.table.begin(), f.table.end(), bytes.begin() + static_cast<std::ptrdiff_t>(table_start));
    bytes.insert(bytes.end(), f.data.begin(), f.data.end());
    put_u32(bytes, 2, static_cast<uint32_t>(bytes.size()));  // 2(4): file size
    return bytes;
}

std::vector<uint8_t> png_file(const PngFields& f) {
    // Each row's samples packed as the file holds them: big-endian 16-bit, or several to a byte.
    const int channels = f.colour_type == PNG_COLOR_TYPE_RGB ? 3 : f.colour_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : f.colour_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    const size_t row_samples = static_cast<size_t>(f.width) * channels;
    // Rows are padded to whole bytes: three 4-bit samples are 12 bits and take 2 bytes.
    const size_t row_bytes = (row_samples * f.bit_depth + 7) / 8;
    std::vector<uint8_t> image(row_bytes * f.height, 0);
    std::vector<png_bytep> rows(f.height);
    for (int r = 0; r < f.height; r++) {
        uint8_t* row = image.data() + r * row_bytes;
        rows[r] = row;
        for (size_t s = 0; s < row_samples; s++) {
            const uint16_t v = f.samples[r * row_samples + s];
            if (f.bit_depth == 16) {
                row[2 * s] = static_cast<uint8_t>(v >> 8);
                row[2 * s + 1] = static_cast<uint8_t>(v);
            } else {
                const size_t bit = s * f.bit_depth;
                // The leftmost sample takes the highest bits: at depth 4, sample 0 is shifted by 4
                // and sample 1 by 0. The OR relies on the zeroed image and on values that fit the
                // depth, since larger ones would spill into their neighbours.
                row[bit / 8] |= static_cast<uint8_t>(v << (8 - f.bit_depth - bit % 8));
            }
        }
    }
    std::vector<uint8_t> bytes;
    // Every value that outlives the setjmp is made before it: libpng leaves by longjmp.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error lands here, and the caller gets an empty vector instead of a partial file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, append_png, nullptr);
    png_set_check_for_invalid_index(png, 0);  // a palette too short for the indices is a test case
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), f.bit_depth,
                 f.colour_type, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    const int entries = static_cast<int>(f.palette.size() / 3);
    for (int i = 0; i < entries; i++)
        palette[i] = {f.palette[3 * i], f.palette[3 * i + 1], f.palette[3 * i + 2]};
    if (entries > 0)
        png_set_PLTE(png, info, palette, entries);
    png_byte alpha[256];
    png_color_16 colour = {};
    if (!f.transparency.empty()) {
        // Indexed images take one alpha per palette entry, while grey and RGB name a single
        // transparent colour, with one or three values.
        if (f.colour_type == PNG_COLOR_TYPE_PALETTE) {
            for (size_t i = 0; i < f.transparency.size(); i++)
                alpha[i] = static_cast<png_byte>(f.transparency[i]);
        } else if (f.colour_type == PNG_COLOR_TYPE_GRAY) {
            colour.gray = f.transparency[0];
        } else {
            colour.red = f.transparency[0];
            colour.green = f.transparency[1];
            colour.blue = f.transparency[2];
        }
        png_set_tRNS(png, info, alpha, static_cast<int>(f.transparency.size()), &colour);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
