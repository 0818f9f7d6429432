// Composition: indexed or expanded, blended against the background, previewed, handed to a writer.
#include <cstring>

#include "common/platform.h"
#include "common/workspace.h"
#include "picture/picture.h"

namespace {

// A palette entry with an alpha this high or higher counts as opaque: the picture can stay indexed.
constexpr uint8_t OPAQUE_ALPHA = 254;

bool palette_opaque(int colours) {
    for (int i = 0; i < colours; i++)
        if (workspace.palette[4 * i + 3] < OPAQUE_ALPHA)
            return false;
    return true;
}

// TIM2 keeps the first pixel of a pair in the low nibble; the files want it in the high one.
void index4_swap_nibbles(uint8_t* data, uint64_t bytes) {
    for (uint64_t k = 0; k < bytes; k++)
        data[k] = static_cast<uint8_t>(data[k] << 4 | data[k] >> 4);
}

uint8_t index4_at(const uint8_t* nibbles, uint64_t k) {
    uint8_t byte = nibbles[k / 2];
    return k % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

// The screen is black wherever the picture does not reach; the rest is drawn over.
void clear_screen_around(int columns, int rows) {
    const size_t drawn = 3 * static_cast<size_t>(columns);
    for (int y = 0; y < rows; y++)
        memset(workspace.screen_buffer + y * SCREEN_ROW_BYTES + drawn, 0, SCREEN_ROW_BYTES - drawn);
    memset(workspace.screen_buffer + rows * SCREEN_ROW_BYTES, 0, (SCREEN_HEIGHT - rows) * SCREEN_ROW_BYTES);
}

void screen_put(uint8_t* screen, const uint8_t* entry) {
    screen[0] = entry[0];
    screen[1] = entry[1];
    screen[2] = entry[2];
}

// The preview of an indexed picture: palette colours, unblended (they are opaque).
void preview_indexed(const uint8_t* indices, int kind, int columns, int rows) {
    const uint64_t width = static_cast<uint64_t>(workspace.picture_width);
    for (int y = 0; y < rows; y++) {
        uint8_t* screen = workspace.screen_buffer + y * SCREEN_ROW_BYTES;
        for (int x = 0; x < columns; x++, screen += 3) {
            uint64_t k = width * y + x;
            int index = kind == PIXELS_INDEX8 ? indices[k] : index4_at(indices, k);
            screen_put(screen, workspace.palette.data() + 4 * index);
        }
    }
}

// Red, green, blue, alpha from the palette, pixel by pixel.
void expand_indexed(const uint8_t* indices, int kind, uint64_t pixels, uint8_t* rgba) {
    for (uint64_t k = 0; k < pixels; k++, rgba += 4) {
        int index = kind == PIXELS_INDEX8 ? indices[k] : index4_at(indices, k);
        const uint8_t* entry = workspace.palette.data() + 4 * index;
        rgba[0] = entry[2];
        rgba[1] = entry[1];
        rgba[2] = entry[0];
        rgba[3] = entry[3];
    }
}

// v / 255, truncated, for every v up to 255 x 255 (the largest a blend can give), without a division.
constexpr unsigned divide_by_255(unsigned v) {
    return (v + 1 + (v >> 8)) >> 8;
}
static_assert(divide_by_255(255 * 255) == 255 && divide_by_255(254) == 0 && divide_by_255(255) == 1 &&
              divide_by_255(100 * 100) == 39 && divide_by_255(65024) == 254);

// Each channel is weighed against the background by alpha; the division truncates.
void blend(const uint8_t* rgba, uint64_t pixels, uint8_t* bgr) {
    const unsigned red = static_cast<unsigned>(workspace.background_colour.red);
    const unsigned green = static_cast<unsigned>(workspace.background_colour.green);
    const unsigned blue = static_cast<unsigned>(workspace.background_colour.blue);
    for (uint64_t k = 0; k < pixels; k++, rgba += 4, bgr += 3) {
        const unsigned a = rgba[3];
        if (a == 255) {  // most pixels are opaque: they are their own blend
            bgr[0] = rgba[2];
            bgr[1] = rgba[1];
            bgr[2] = rgba[0];
            continue;
        }
        const unsigned rest = 255 - a;
        bgr[0] = static_cast<uint8_t>(divide_by_255(rgba[2] * a + rest * blue));
        bgr[1] = static_cast<uint8_t>(divide_by_255(rgba[1] * a + rest * green));
        bgr[2] = static_cast<uint8_t>(divide_by_255(rgba[0] * a + rest * red));
    }
}

void preview_blended(const uint8_t* bgr, int columns, int rows) {
    const size_t row_bytes = 3 * static_cast<size_t>(workspace.picture_width);
    for (int y = 0; y < rows; y++)
        memcpy(workspace.screen_buffer + y * SCREEN_ROW_BYTES, bgr + y * row_bytes, 3 * static_cast<size_t>(columns));
}

// The output format is read once per picture: the user may change it while a job runs.
int write_picture(int format, const uint8_t* pixels, size_t pixel_bytes, const char* base_name, int picture_index,
                  int kind) {
    if (workspace.conversion_mode & MODE_VIEW)
        return 0;
    if (format == FORMAT_BMP)
        return write_bmp(pixels, pixel_bytes, base_name, picture_index, kind);
    return write_png(pixels, pixel_bytes, base_name, picture_index, kind);
}

}  // namespace

int compose_picture(uint8_t* pixels, size_t pixel_bytes, const char* base_name, int picture_index, int kind) {
    if (kind != PIXELS_INDEX4 && kind != PIXELS_INDEX8)
        kind = PIXELS_DIRECT;
    if (workspace.picture_width <= 0 || workspace.picture_height <= 0 || picture_bytes(kind, 4) > pixel_bytes)
        return -1;
    const int format = workspace.output_format;
    const uint64_t count = static_cast<uint64_t>(workspace.picture_width) * workspace.picture_height;
    const int columns = workspace.picture_width < SCREEN_WIDTH ? workspace.picture_width : SCREEN_WIDTH;
    const int rows = workspace.picture_height < SCREEN_HEIGHT ? workspace.picture_height : SCREEN_HEIGHT;
    clear_screen_around(columns, rows);

    if (kind == PIXELS_INDEX4)
        index4_swap_nibbles(pixels, picture_bytes(kind, 4));  // in every mode, view included
    if (kind != PIXELS_DIRECT && palette_opaque(kind)) {
        preview_indexed(pixels, kind, columns, rows);
        platform_send_message(workspace.main_window, MSG_SHOW_SCREEN, 0);
        return write_picture(format, pixels, pixel_bytes, base_name, picture_index, kind);
    }

    // A direct picture is blended straight from the reader's pixels; an indexed one that is not
    // opaque is expanded first. Scratch memory that cannot be had fails the picture; it is not
    // zero-filled, as every byte of it is written before it is read.
    uint8_t* expanded = nullptr;
    const uint8_t* rgba = pixels;
    if (kind != PIXELS_DIRECT) {
        expanded = static_cast<uint8_t*>(platform_alloc(static_cast<size_t>(4 * count)));
        if (expanded == nullptr)
            return -1;
        expand_indexed(pixels, kind, count, expanded);
        rgba = expanded;
    }
    uint8_t* bgr = static_cast<uint8_t*>(platform_alloc(static_cast<size_t>(3 * count)));
    int result = -1;
    if (bgr != nullptr) {
        blend(rgba, count, bgr);
        preview_blended(bgr, columns, rows);
        platform_send_message(workspace.main_window, MSG_SHOW_SCREEN, 0);
        // BMP files show the blended pixels; PNG files keep the alpha.
        const uint8_t* written = format == FORMAT_BMP ? bgr : rgba;
        const size_t written_bytes = static_cast<size_t>((format == FORMAT_BMP ? 3 : 4) * count);
        result = write_picture(format, written, written_bytes, base_name, picture_index, PIXELS_DIRECT);
    }
    platform_free(bgr);
    platform_free(expanded);
    return result;
}
