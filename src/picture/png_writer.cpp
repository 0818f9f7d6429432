// The PNG writer: libpng writes red-green-blue-alpha or palette images of 8 or 4 bits per pixel.
#include <png.h>

#include <cstring>

#include "common/output_file.h"
#include "common/platform.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "picture/picture.h"
#include "picture/variant_name.h"

namespace {

// What fast and small ask of zlib and of libpng's row filters; default leaves libpng's own choice
// (level 6, every filter tried on each row of a direct-colour picture, none on palette pictures).
// Measured on pictures like the game's art (flat colours, dithering, text, photos): level 2 with
// the Sub filter takes about a fifth of the default's time for about 1.16 times its bytes, level 9
// with the Sub filter about five times its time for about 0.94 times its bytes. Palette rows are
// never filtered: indices do not run smoothly from pixel to pixel.
struct PngSetting {
    int zlib_level;
    int direct_filters;
    int palette_filters;
};
constexpr PngSetting PNG_SETTINGS[] = {
    {-1, 0, 0},                             // PNG_COMPRESSION_DEFAULT: not applied
    {2, PNG_FILTER_SUB, PNG_FILTER_NONE},   // PNG_COMPRESSION_FAST
    {9, PNG_FILTER_SUB, PNG_FILTER_NONE},   // PNG_COMPRESSION_SMALL
};

// libpng hands its output here. A failed write, or a stop, makes libpng give up at once.
void picture_stream_write(png_structp png, png_bytep data, size_t length) {
    Worker& worker = *static_cast<Worker*>(png_get_io_ptr(png));
    if (output_write(worker, data, length) < 0)
        png_error(png, "the PNG file cannot take the data");
}

// The file is flushed, and its result checked, when it is closed.
void picture_stream_flush(png_structp) {}

// libpng's own messages go nowhere: a failed write is reported by the output file with its path and
// reason (and a stop reports nothing), so libpng only gives up, and its warnings change no file.
[[noreturn]] void picture_error(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

void picture_warning(png_structp, png_const_charp /*message*/) {}

// libpng leaves this procedure by longjmp on an error: its locals are plain values, and those changed
// after setjmp and used in the recovery branch are volatile. The file is created here, after libpng's
// structures, and closed by the caller on every path.
int write_png_body(Worker& worker, const WrittenPicture& picture, const char* path, png_bytep* row_table, int kind,
                   const Palette& palette) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, picture_error, picture_warning);
    if (png == nullptr)
        return -1;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return -1;
    }
    png_colorp volatile palette_block = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        if (palette_block != nullptr)
            png_free(png, palette_block);
        png_destroy_write_struct(&png, &info);
        return -1;
    }
    if (output_create(worker, path) < 0) {
        png_destroy_write_struct(&png, &info);
        return -1;
    }
    output_set_facts(worker, {WrittenFacts::PICTURE, picture, {}});
    png_set_write_fn(png, &worker, picture_stream_write, picture_stream_flush);

    const png_uint_32 width = static_cast<png_uint_32>(picture.width);
    const png_uint_32 height = static_cast<png_uint_32>(picture.height);
    if (kind == PIXELS_DIRECT) {
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    } else {
        png_set_IHDR(png, info, width, height, kind == PIXELS_INDEX8 ? 8 : 4, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        palette_block = static_cast<png_colorp>(png_malloc(png, 256 * sizeof(png_color)));
        for (int i = 0; i < kind; i++) {
            const uint8_t* entry = palette.data() + 4 * i;
            palette_block[i].red = entry[2];
            palette_block[i].green = entry[1];
            palette_block[i].blue = entry[0];
        }
        png_set_PLTE(png, info, palette_block, kind);
    }
    const int compression = workspace.png_compression;
    if (compression == PNG_COMPRESSION_FAST || compression == PNG_COMPRESSION_SMALL) {
        const PngSetting& setting = PNG_SETTINGS[compression];
        png_set_compression_level(png, setting.zlib_level);
        png_set_filter(png, PNG_FILTER_TYPE_BASE,
                       kind == PIXELS_DIRECT ? setting.direct_filters : setting.palette_filters);
    }
    png_write_info(png, info);
    png_write_image(png, row_table);
    png_write_end(png, info);
    if (palette_block != nullptr)
        png_free(png, palette_block);
    png_destroy_write_struct(&png, &info);
    return 0;
}

}  // namespace

int write_png(Worker& worker, const WrittenPicture& picture, const uint8_t* pixels, size_t pixel_bytes,
              const char* base_name, int picture_index, int kind, const Palette& palette) {
    if (kind != PIXELS_INDEX4 && kind != PIXELS_INDEX8)
        kind = PIXELS_DIRECT;
    const int width = picture.width;
    const int height = picture.height;
    if (width <= 0 || height <= 0 || picture_bytes(picture, kind, 4) > pixel_bytes)
        return -1;

    // Rows of a 4-bit picture of odd width begin mid-byte in the nibble stream; libpng wants whole
    // bytes, so such pictures are laid out again with a spare zero nibble at the end of each row.
    const bool odd_nibble_rows = kind == PIXELS_INDEX4 && width % 2 != 0;
    const size_t row_bytes = kind == PIXELS_DIRECT   ? 4 * static_cast<size_t>(width)
                             : kind == PIXELS_INDEX8 ? static_cast<size_t>(width)
                                                     : (static_cast<size_t>(width) + 1) / 2;
    png_bytep* row_table = static_cast<png_bytep*>(platform_alloc_zeroed(height * sizeof(png_bytep)));
    uint8_t* rows = odd_nibble_rows ? static_cast<uint8_t*>(platform_alloc_zeroed(height * row_bytes)) : nullptr;
    // Scratch memory that cannot be had skips the picture, as composition's does.
    int result = 0;
    if (row_table == nullptr || (rows == nullptr && odd_nibble_rows)) {
        result = report_skip(worker, picture_index, "not enough memory for a picture of %d × %d pixels", width, height);
    } else {
        for (int r = 0; r < height; r++) {
            if (odd_nibble_rows) {
                index4_copy_row(pixels, width, r, rows + r * row_bytes);
                row_table[r] = rows + r * row_bytes;
            } else {
                row_table[r] = const_cast<png_bytep>(pixels + r * row_bytes);
            }
        }
        char path[PATH_CAPACITY];
        result = output_claim_path(worker, base_name, picture_index, picture_extension(picture, FORMAT_PNG).c_str(), path,
                                   sizeof path, picture_follows(picture));
        // The manifest names the picture by the index its name carries.
        WrittenPicture named = picture;
        named.index = picture_index;
        if (result == 0)
            result = write_png_body(worker, named, path, row_table, kind, palette);
        if (worker.output_file != INVALID_FILE && output_close(worker, result < 0) < 0)
            result = -1;
    }
    platform_free(rows);
    platform_free(row_table);
    return result;
}
