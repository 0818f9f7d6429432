// Composition: indexed or expanded, blended against the background, previewed, handed to a writer.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/platform.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "picture/output_path.h"
#include "picture/picture.h"

namespace {

// A palette entry with an alpha this high or higher counts as opaque: the picture can stay indexed.
constexpr uint8_t OPAQUE_ALPHA = 254;

bool palette_opaque(Worker& worker, int colours) {
    for (int i = 0; i < colours; i++)
        if (worker.palette[4 * i + 3] < OPAQUE_ALPHA)
            return false;
    return true;
}

// TIM2 keeps the first pixel of a pair in the low nibble; the files want it in the high one.
void index4_swap_nibbles(const uint8_t* from, uint64_t bytes, uint8_t* to) {
    for (uint64_t k = 0; k < bytes; k++)
        to[k] = static_cast<uint8_t>(from[k] << 4 | from[k] >> 4);
}

// The most padding a BMP row takes from the start of the picture's data.
constexpr size_t INDEX4_BYTES_BEHIND = 3;

// Scratch memory of one picture, given back on every way out.
struct PictureScratch {
    uint8_t* bytes = nullptr;
    ~PictureScratch() { platform_free(bytes); }
};

// The screen is black wherever the picture does not reach; the rest is drawn over.
void clear_screen_around(int columns, int rows) {
    const size_t drawn = 3 * static_cast<size_t>(columns);
    for (int y = 0; y < rows; y++)
        memset(workspace.screen_buffer + y * SCREEN_ROW_BYTES + drawn, 0, SCREEN_ROW_BYTES - drawn);
    memset(workspace.screen_buffer + rows * SCREEN_ROW_BYTES, 0, (SCREEN_HEIGHT - rows) * SCREEN_ROW_BYTES);
}

// count indices of the continuous nibble stream from pixel first on, one byte each.
void index4_unpack(const uint8_t* nibbles, uint64_t first, uint64_t count, uint8_t* indices) {
    const uint8_t* from = nibbles + first / 2;
    uint64_t k = 0;
    if (first % 2 != 0 && count > 0)
        indices[k++] = *from++ & 0x0F;  // the row begins in a low nibble
    for (; k + 2 <= count; k += 2, from++) {
        indices[k] = *from >> 4;
        indices[k + 1] = *from & 0x0F;
    }
    if (k < count)
        indices[k] = *from >> 4;
}

// The preview of an indexed picture: palette colours, unblended (they are opaque).
void preview_indexed(Worker& worker, const uint8_t* indices, int kind, int columns, int rows) {
    const uint64_t width = static_cast<uint64_t>(worker.picture_width);
    const uint8_t* palette = worker.palette.data();
    uint8_t row_indices[SCREEN_WIDTH];
    for (int y = 0; y < rows; y++) {
        const uint8_t* row = indices + width * y;
        if (kind == PIXELS_INDEX4) {
            index4_unpack(indices, width * y, static_cast<uint64_t>(columns), row_indices);
            row = row_indices;
        }
        // Four bytes are copied for each pixel but the last: the fourth is the next pixel's, drawn next.
        uint8_t* screen = workspace.screen_buffer + y * SCREEN_ROW_BYTES;
        for (int x = 0; x + 1 < columns; x++, screen += 3)
            memcpy(screen, palette + 4 * row[x], 4);
        memcpy(screen, palette + 4 * row[columns - 1], 3);
    }
}

// Red, green, blue, alpha from the palette, pixel by pixel.
void expand_indexed(Worker& worker, const uint8_t* indices, int kind, uint64_t pixels, uint8_t* rgba) {
    uint8_t colours[4 * 256];
    for (int i = 0; i < kind; i++) {
        const uint8_t* entry = worker.palette.data() + 4 * i;
        colours[4 * i] = entry[2];
        colours[4 * i + 1] = entry[1];
        colours[4 * i + 2] = entry[0];
        colours[4 * i + 3] = entry[3];
    }
    if (kind == PIXELS_INDEX8) {
        for (uint64_t k = 0; k < pixels; k++)
            memcpy(rgba + 4 * k, colours + 4 * indices[k], 4);
        return;
    }
    uint64_t k = 0;
    for (; k + 2 <= pixels; k += 2) {
        memcpy(rgba + 4 * k, colours + 4 * (indices[k / 2] >> 4), 4);
        memcpy(rgba + 4 * k + 4, colours + 4 * (indices[k / 2] & 0x0F), 4);
    }
    if (k < pixels)
        memcpy(rgba + 4 * k, colours + 4 * (indices[k / 2] >> 4), 4);
}

// v / 255, truncated, for every v up to 255 x 255 (the largest a blend can give), without a division;
// the picture tests compare blends with the division for every value, alpha and background.
constexpr unsigned divide_by_255(unsigned v) {
    return (v + 1 + (v >> 8)) >> 8;
}
static_assert(divide_by_255(255 * 255) == 255 && divide_by_255(254) == 0 && divide_by_255(255) == 1 &&
              divide_by_255(100 * 100) == 39 && divide_by_255(65024) == 254);

void blend_pixel(const uint8_t* rgba, unsigned red, unsigned green, unsigned blue, uint8_t* bgr) {
    const unsigned a = rgba[3];
    const unsigned rest = 255 - a;
    bgr[0] = static_cast<uint8_t>(divide_by_255(rgba[2] * a + rest * blue));
    bgr[1] = static_cast<uint8_t>(divide_by_255(rgba[1] * a + rest * green));
    bgr[2] = static_cast<uint8_t>(divide_by_255(rgba[0] * a + rest * red));
}

#if defined(__SSE2__)
// Two pixels widened to 16-bit lanes blue, green, red, alpha, blended in each lane exactly as
// blend_pixel does: every product and sum stays below 65,536.
inline __m128i blend_two(__m128i pixels, __m128i background) {
    const __m128i bgra = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, _MM_SHUFFLE(3, 0, 1, 2)),
                                             _MM_SHUFFLE(3, 0, 1, 2));
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, _MM_SHUFFLE(3, 3, 3, 3)),
                                              _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(bgra, alpha), _mm_mullo_epi16(rest, background));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sum, _mm_set1_epi16(1)), _mm_srli_epi16(sum, 8)), 8);
}
#endif

// Each channel is weighed against the background by alpha; the division truncates.
void blend(const uint8_t* rgba, uint64_t pixels, uint8_t* bgr) {
    // Read once, whole: the interface may store a new colour meanwhile.
    const BackgroundColour background_colour = workspace.background_colour.load();
    const unsigned red = static_cast<unsigned>(background_colour.red);
    const unsigned green = static_cast<unsigned>(background_colour.green);
    const unsigned blue = static_cast<unsigned>(background_colour.blue);
    uint64_t k = 0;
#if defined(__SSE2__)
    // Four pixels at a time; each is stored as four bytes, the fourth overwritten by the next pixel,
    // so the last pixels are left to the plain loop. A background outside 0..255 is left to it too.
    if (red < 256 && green < 256 && blue < 256) {
        const __m128i background = _mm_setr_epi16(static_cast<short>(blue), static_cast<short>(green),
                                                  static_cast<short>(red), 0, static_cast<short>(blue),
                                                  static_cast<short>(green), static_cast<short>(red), 0);
        const __m128i zero = _mm_setzero_si128();
        for (; k + 4 < pixels; k += 4, rgba += 16, bgr += 12) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba));
            const __m128i low = blend_two(_mm_unpacklo_epi8(four, zero), background);
            const __m128i high = blend_two(_mm_unpackhi_epi8(four, zero), background);
            const __m128i blended = _mm_packus_epi16(low, high);
            uint32_t words[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(words), blended);
            memcpy(bgr, &words[0], 4);
            memcpy(bgr + 3, &words[1], 4);
            memcpy(bgr + 6, &words[2], 4);
            memcpy(bgr + 9, &words[3], 4);
        }
    }
#endif
    for (; k < pixels; k++, rgba += 4, bgr += 3)
        blend_pixel(rgba, red, green, blue, bgr);
}

void preview_blended(Worker& worker, const uint8_t* bgr, int columns, int rows) {
    const size_t row_bytes = 3 * static_cast<size_t>(worker.picture_width);
    for (int y = 0; y < rows; y++)
        memcpy(workspace.screen_buffer + y * SCREEN_ROW_BYTES, bgr + y * row_bytes, 3 * static_cast<size_t>(columns));
}

// The output format is read for each picture once it has been shown: the user may change it while a
// job runs.
int write_picture(Worker& worker, int format, const uint8_t* pixels, size_t pixel_bytes, const char* base_name, int picture_index,
                  int kind) {
    if (workspace.conversion_mode & MODE_VIEW)
        return 0;
    if (format == FORMAT_BMP)
        return write_bmp(worker, pixels, pixel_bytes, base_name, picture_index, kind);
    return write_png(worker, pixels, pixel_bytes, base_name, picture_index, kind);
}

int claim_picture_name(const char* base_name, int picture_index) {
    if (workspace.conversion_mode & MODE_VIEW)
        return 0;
    char path[PATH_CAPACITY];
    const char* extension = workspace.output_format == FORMAT_BMP ? ".BMP" : ".PNG";
    return claim_output_path(base_name, picture_index, extension, path, sizeof path);
}

int compose_out_of_memory(Worker& worker, int picture_index) {
    return report_skip(worker, picture_index, "not enough memory for a picture of %d × %d pixels", worker.picture_width,
                       worker.picture_height);
}

}  // namespace

int compose_picture(Worker& worker, uint8_t* pixels, size_t pixel_bytes, const char* base_name, int picture_index, int kind) {
    if (kind != PIXELS_INDEX4 && kind != PIXELS_INDEX8)
        kind = PIXELS_DIRECT;
    if (worker.picture_width <= 0 || worker.picture_height <= 0 || picture_bytes(worker, kind, 4) > pixel_bytes)
        return report_skip(worker, picture_index, "picture of %d × %d pixels does not fit its data", worker.picture_width,
                           worker.picture_height);
    // A job that describes takes the name the picture would be written under, and nothing more.
    if (workspace.member_facts != nullptr)
        return claim_picture_name(base_name, picture_index);
    const uint64_t count = static_cast<uint64_t>(worker.picture_width) * worker.picture_height;
    const int columns = worker.picture_width < SCREEN_WIDTH ? worker.picture_width : SCREEN_WIDTH;
    const int rows = worker.picture_height < SCREEN_HEIGHT ? worker.picture_height : SCREEN_HEIGHT;
    // The screen is one: the workers of a parallel job draw no preview.
    const bool preview = workspace.show_preview && !worker.commit_in_order;
    if (preview)
        clear_screen_around(columns, rows);

    // 4-bit data are swapped into the picture's own memory, in every mode, view included: the
    // member's bytes stay as read, so bytes that two entries share, or an entry listed twice, give
    // the same picture each time.
    // BMP rows are padded with the picture's first bytes, which in the smallest pictures reach past
    // its data: the few bytes behind it come along as read.
    PictureScratch swapped;
    if (kind == PIXELS_INDEX4) {
        const size_t nibble_bytes = static_cast<size_t>(picture_bytes(worker, kind, 4));
        const size_t behind = pixel_bytes - nibble_bytes < INDEX4_BYTES_BEHIND ? pixel_bytes - nibble_bytes
                                                                              : INDEX4_BYTES_BEHIND;
        swapped.bytes = static_cast<uint8_t*>(platform_alloc(nibble_bytes + behind));
        if (swapped.bytes == nullptr)
            return -1;
        index4_swap_nibbles(pixels, nibble_bytes, swapped.bytes);
        memcpy(swapped.bytes + nibble_bytes, pixels + nibble_bytes, behind);
        pixels = swapped.bytes;
        pixel_bytes = nibble_bytes + behind;
    }
    if (kind != PIXELS_DIRECT && palette_opaque(worker, kind)) {
        if (preview)
            preview_indexed(worker, pixels, kind, columns, rows);
        platform_send_message(workspace.main_window, MSG_SHOW_SCREEN, 0);
        worker.picture_colours = COLOURS_PALETTE;
        return write_picture(worker, workspace.output_format, pixels, pixel_bytes, base_name, picture_index, kind);
    }

    // A direct picture is blended straight from the reader's pixels; an indexed one that is not
    // opaque is expanded first. Scratch memory that cannot be had skips the picture; it is not
    // zero-filled, as every byte of it is written before it is read.
    uint8_t* expanded = nullptr;
    const uint8_t* rgba_pixels = pixels;
    if (kind != PIXELS_DIRECT) {
        expanded = static_cast<uint8_t*>(platform_alloc(static_cast<size_t>(4 * count)));
        if (expanded == nullptr)
            return compose_out_of_memory(worker, picture_index);
        expand_indexed(worker, pixels, kind, count, expanded);
        rgba_pixels = expanded;
    }
    uint8_t* bgr_pixels = static_cast<uint8_t*>(platform_alloc(static_cast<size_t>(3 * count)));
    int result = bgr_pixels == nullptr ? compose_out_of_memory(worker, picture_index) : -1;
    if (bgr_pixels != nullptr) {
        blend(rgba_pixels, count, bgr_pixels);
        if (preview)
            preview_blended(worker, bgr_pixels, columns, rows);
        platform_send_message(workspace.main_window, MSG_SHOW_SCREEN, 0);
        // BMP files show the blended pixels; PNG files keep the alpha.
        const int format = workspace.output_format;
        worker.picture_colours = format == FORMAT_BMP ? COLOURS_BLENDED : COLOURS_ALPHA;
        const uint8_t* written = format == FORMAT_BMP ? bgr_pixels : rgba_pixels;
        const size_t written_bytes = static_cast<size_t>((format == FORMAT_BMP ? 3 : 4) * count);
        result = write_picture(worker, format, written, written_bytes, base_name, picture_index, PIXELS_DIRECT);
    }
    platform_free(bgr_pixels);
    platform_free(expanded);
    return result;
}
