// The PNG reader for edited pictures: libpng reads every colour type, bit depth and interlacing
// from memory. Palette files give their indices and palette (tRNS as the entries' alpha); the others
// are expanded to 8-bit red, green, blue, alpha, 16-bit samples scaled with rounding.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "picture/edited_picture.h"
#include "picture/edited_picture_reader.h"

namespace {

// Ancillary chunks that change no pixel: libpng passes over them unread, so that no text, profile
// or suggested palette takes memory or time.
constexpr png_byte SKIPPED_CHUNKS[] = {
    'b', 'K', 'G', 'D', 0, 'c', 'H', 'R', 'M', 0, 'e', 'X', 'I', 'f', 0, 'g', 'A', 'M', 'A', 0,
    'h', 'I', 'S', 'T', 0, 'i', 'C', 'C', 'P', 0, 'i', 'T', 'X', 't', 0, 'o', 'F', 'F', 's', 0,
    'p', 'C', 'A', 'L', 0, 'p', 'H', 'Y', 's', 0, 's', 'B', 'I', 'T', 0, 's', 'C', 'A', 'L', 0,
    's', 'P', 'L', 'T', 0, 's', 'R', 'G', 'B', 0, 't', 'E', 'X', 't', 0, 't', 'I', 'M', 'E', 0,
    'z', 'T', 'X', 't', 0,
};
// Memory any one chunk libpng keeps may take, and how many such chunks it keeps.
constexpr png_alloc_size_t CHUNK_MEMORY_LIMIT = 1 << 20;
constexpr png_uint_32 CHUNK_COUNT_LIMIT = 64;
// libpng's own bound on a width or a height.
constexpr png_uint_32 PNG_SIDE_LIMIT = 0x7FFFFFFF;

// libpng's structures, the bytes it reads and what it says when it gives up: plain values, kept by
// read_edited_png across the two procedures that call libpng.
struct PngReading {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t at = 0;
    char failure[160] = {};
};

// What the header says.
struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    bool transparency = false;  // a tRNS chunk
};

void picture_read(png_structp png, png_bytep data, size_t length) {
    PngReading& reading = *static_cast<PngReading*>(png_get_io_ptr(png));
    if (length > reading.size - reading.at)
        png_error(png, "the file ends early");
    memcpy(data, reading.bytes + reading.at, length);
    reading.at += length;
}

[[noreturn]] void picture_error(png_structp png, png_const_charp message) {
    PngReading& reading = *static_cast<PngReading*>(png_get_error_ptr(png));
    snprintf(reading.failure, sizeof reading.failure, "%s", message);
    png_longjmp(png, 1);
}

void picture_warning(png_structp, png_const_charp) {}

// libpng leaves the next two procedures by longjmp on an error: their locals are plain values, and
// none changed after setjmp is read in the recovery branch.
// The chunks up to the pixel data: the header, the palette and its transparency.
int read_png_header(PngReading& reading, PngHeader& header) {
    reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, picture_error, picture_warning);
    if (reading.png == nullptr)
        return -1;
    reading.info = png_create_info_struct(reading.png);
    if (reading.info == nullptr)
        return -1;
    if (setjmp(png_jmpbuf(reading.png)))
        return -1;
    // Sides up to libpng's own bound: the pixel limit is held against the header before any row is read.
    png_set_user_limits(reading.png, PNG_SIDE_LIMIT, PNG_SIDE_LIMIT);
    png_set_chunk_malloc_max(reading.png, CHUNK_MEMORY_LIMIT);
    png_set_chunk_cache_max(reading.png, CHUNK_COUNT_LIMIT);
    png_set_keep_unknown_chunks(reading.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(reading.png, PNG_HANDLE_CHUNK_NEVER, SKIPPED_CHUNKS,
                                static_cast<int>(sizeof SKIPPED_CHUNKS / 5));
    png_set_read_fn(reading.png, &reading, picture_read);
    png_read_info(reading.png, reading.info);
    header.width = png_get_image_width(reading.png, reading.info);
    header.height = png_get_image_height(reading.png, reading.info);
    header.bit_depth = png_get_bit_depth(reading.png, reading.info);
    header.colour_type = png_get_color_type(reading.png, reading.info);
    header.transparency = png_get_valid(reading.png, reading.info, PNG_INFO_tRNS) != 0;
    return 0;
}

// The pixel rows into pixels (each row_bytes long, one after the other), through the transformations
// that give them that length. An interlaced file's rows are read once for each of its passes.
int read_png_rows(PngReading& reading, const PngHeader& header, uint8_t* pixels, size_t row_bytes) {
    if (setjmp(png_jmpbuf(reading.png)))
        return -1;
    png_structp png = reading.png;
    if (header.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        if ((header.colour_type & PNG_COLOR_MASK_ALPHA) == 0 && !header.transparency)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, reading.info);
    if (png_get_rowbytes(png, reading.info) != row_bytes)
        png_error(png, "rows of an unexpected length");
    for (int pass = 0; pass < passes; pass++)
        for (png_uint_32 row = 0; row < header.height; row++)
            png_read_row(png, pixels + row * row_bytes, nullptr);
    return 0;
}

// Everything after the header: the palette, the memory and the rows.
int read_png_picture(PngReading& reading, const PngHeader& header, EditedPicture& picture, std::string& reason) {
    picture.width = static_cast<int>(header.width);
    picture.height = static_cast<int>(header.height);
    picture.has_alpha = (header.colour_type & PNG_COLOR_MASK_ALPHA) != 0 || header.transparency;
    picture.indexed = header.colour_type == PNG_COLOR_TYPE_PALETTE;
    if (picture.indexed) {
        png_colorp palette = nullptr;
        int entries = 0;
        if (png_get_PLTE(reading.png, reading.info, &palette, &entries) == 0 || entries <= 0) {
            reason = "a palette PNG without a palette";
            return -1;
        }
        png_bytep alpha = nullptr;
        int alpha_entries = 0;
        if (header.transparency)
            png_get_tRNS(reading.png, reading.info, &alpha, &alpha_entries, nullptr);
        picture.palette_rgba.resize(4 * static_cast<size_t>(entries));
        for (int i = 0; i < entries; i++) {
            uint8_t* colour = &picture.palette_rgba[4 * static_cast<size_t>(i)];
            colour[0] = palette[i].red;
            colour[1] = palette[i].green;
            colour[2] = palette[i].blue;
            colour[3] = alpha != nullptr && i < alpha_entries ? alpha[i] : 255;
        }
    }
    if (edited_picture_allocate(picture, reason) < 0)
        return -1;
    const size_t width = header.width;
    const size_t row_bytes = picture.indexed ? width : 4 * width;
    uint8_t* pixels = picture.indexed ? picture.indices.data() : picture.rgba.data();
    if (read_png_rows(reading, header, pixels, row_bytes) < 0) {
        reason = std::string("a PNG file libpng cannot read: ") + reading.failure;
        return -1;
    }
    return picture.indexed ? edited_picture_colour_indices(picture, reason) : 0;
}

}  // namespace

int read_edited_png(const uint8_t* bytes, size_t size, uint64_t pixel_limit, EditedPicture& picture,
                    std::string& reason) {
    picture = EditedPicture{};
    picture.kind = EditedFileKind::PNG;
    PngReading reading;
    reading.bytes = bytes;
    reading.size = size;
    PngHeader header;
    int result = -1;
    if (read_png_header(reading, header) < 0) {
        reason = reading.png == nullptr || reading.info == nullptr
                     ? "not enough memory to read a PNG file"
                     : std::string("a PNG file libpng cannot read: ") + reading.failure;
    } else if (static_cast<uint64_t>(header.width) * header.height > pixel_limit) {
        reason = "a picture of " + std::to_string(header.width) + " × " + std::to_string(header.height) +
                 " pixels, more than the " + std::to_string(pixel_limit) + " pixels allowed";
    } else {
        result = read_png_picture(reading, header, picture, reason);
    }
    png_destroy_read_struct(reading.png != nullptr ? &reading.png : nullptr,
                            reading.info != nullptr ? &reading.info : nullptr, nullptr);
    return result;
}
