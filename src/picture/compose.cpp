// Composition: indexed or expanded, blended against the background, previewed, handed to a writer.
#include <cstring>

#include "common/platform.h"
#include "common/output_file.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "picture/direct_pixels.h"
#include "picture/picture.h"
#include "picture/screen.h"
#include "picture/variant_name.h"

namespace {

// TIM2 keeps the first pixel of a pair in the low nibble; the files want it in the high one.
// Eight bytes at a time, then the rest.
void index4_swap_nibbles(const uint8_t* from, uint64_t bytes, uint8_t* to) {
    constexpr uint64_t LOW_NIBBLES = 0x0F0F0F0F0F0F0F0Full;
    uint64_t k = 0;
    for (; k + 8 <= bytes; k += 8) {
        uint64_t word;
        memcpy(&word, from + k, 8);
        word = (word & LOW_NIBBLES) << 4 | (word >> 4 & LOW_NIBBLES);
        memcpy(to + k, &word, 8);
    }
    for (; k < bytes; k++)
        to[k] = static_cast<uint8_t>(from[k] << 4 | from[k] >> 4);
}

// The most padding a BMP row takes from the start of the picture's data.
constexpr size_t INDEX4_BYTES_BEHIND = 3;

// Scratch memory of one picture, given back on every way out.
struct PictureScratch {
    uint8_t* bytes = nullptr;
    ~PictureScratch() { platform_free(bytes); }
};

// bytes of memory: the front of the room the caller lends while it lasts, otherwise own memory.
// Not zero-filled: every byte of it is written before it is read.
uint8_t* take_memory(uint8_t*& room, size_t& room_bytes, size_t bytes, PictureScratch& own) {
    if (bytes <= room_bytes) {
        uint8_t* taken = room;
        room += bytes;
        room_bytes -= bytes;
        return taken;
    }
    own.bytes = static_cast<uint8_t*>(platform_alloc(bytes));
    return own.bytes;
}

// The screen is black wherever the picture does not reach; the rest is drawn over.
void clear_screen_around(int columns, int rows) {
    const size_t drawn = 3 * static_cast<size_t>(columns);
    for (int y = 0; y < rows; y++)
        memset(screen_buffer + y * SCREEN_ROW_BYTES + drawn, 0, SCREEN_ROW_BYTES - drawn);
    memset(screen_buffer + rows * SCREEN_ROW_BYTES, 0, (SCREEN_HEIGHT - rows) * SCREEN_ROW_BYTES);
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
void preview_indexed(const WrittenPicture& picture, const uint8_t* indices, int kind, const Palette& colours, int columns, int rows) {
    const uint64_t width = static_cast<uint64_t>(picture.width);
    const uint8_t* palette = colours.data();
    uint8_t row_indices[SCREEN_WIDTH];
    for (int y = 0; y < rows; y++) {
        const uint8_t* row = indices + width * y;
        if (kind == PIXELS_INDEX4) {
            index4_unpack(indices, width * y, static_cast<uint64_t>(columns), row_indices);
            row = row_indices;
        }
        // Four bytes are copied for each pixel but the last: the fourth is the next pixel's, drawn next.
        uint8_t* screen = screen_buffer + y * SCREEN_ROW_BYTES;
        for (int x = 0; x + 1 < columns; x++, screen += 3)
            memcpy(screen, palette + 4 * row[x], 4);
        memcpy(screen, palette + 4 * row[columns - 1], 3);
    }
}

// Red, green, blue, alpha from the palette, pixel by pixel.
void expand_indexed(const uint8_t* indices, int kind, const Palette& palette, uint64_t pixels, uint8_t* rgba) {
    uint8_t colours[4 * 256];
    for (int i = 0; i < kind; i++) {
        const uint8_t* entry = palette.data() + 4 * i;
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

// The blended colours of an indexed picture that is not opaque: its palette blended once, each
// pixel its entry's blue, green, red. Each is copied as four bytes but the last, the fourth the next
// pixel's, drawn next.
void blend_indexed(const uint8_t* indices, int kind, const Palette& palette, uint64_t pixels, BackgroundColour background,
                   uint8_t* bgr) {
    uint8_t colours[4 * 256] = {};
    for (int i = 0; i < kind; i++) {
        const uint8_t* entry = palette.data() + 4 * i;
        const uint8_t rgba[4] = {entry[2], entry[1], entry[0], entry[3]};
        blend_colour(rgba, background, colours + 4 * i);
    }
    uint64_t k = 0;
    if (kind == PIXELS_INDEX8) {
        // Four a round: the loop's own steps are shared.
        const uint8_t* in = indices;
        uint8_t* out = bgr;
        for (; k + 4 < pixels; k += 4, in += 4, out += 12) {
            memcpy(out, colours + 4 * size_t{in[0]}, 4);
            memcpy(out + 3, colours + 4 * size_t{in[1]}, 4);
            memcpy(out + 6, colours + 4 * size_t{in[2]}, 4);
            memcpy(out + 9, colours + 4 * size_t{in[3]}, 4);
        }
        for (; k + 1 < pixels; k++)
            memcpy(bgr + 3 * k, colours + 4 * indices[k], 4);
    } else {
        for (; k + 2 < pixels; k += 2) {
            memcpy(bgr + 3 * k, colours + 4 * (indices[k / 2] >> 4), 4);
            memcpy(bgr + 3 * k + 3, colours + 4 * (indices[k / 2] & 0x0F), 4);
        }
        if (k + 1 < pixels) {
            memcpy(bgr + 3 * k, colours + 4 * (indices[k / 2] >> 4), 4);
            k++;
        }
    }
    // The last pixel: the high nibble of its byte when k is even, the low one when odd.
    const unsigned last = kind == PIXELS_INDEX8 ? indices[k] : (k % 2 == 0 ? indices[k / 2] >> 4 : indices[k / 2] & 0x0F);
    memcpy(bgr + 3 * k, colours + 4 * last, 3);
}

void preview_blended(const WrittenPicture& picture, const uint8_t* bgr, int columns, int rows) {
    const size_t row_bytes = 3 * static_cast<size_t>(picture.width);
    for (int y = 0; y < rows; y++)
        memcpy(screen_buffer + y * SCREEN_ROW_BYTES, bgr + y * row_bytes, 3 * static_cast<size_t>(columns));
}

// The output format is read for each picture once it has been shown: the user may change it while a
// job runs.
// View writes nothing, but takes each picture as the file it would be: the same limits end it.
int write_picture(Worker& worker, const WrittenPicture& picture, int format, const uint8_t* pixels, size_t pixel_bytes, const char* base_name, int picture_index,
                  int kind, const Palette& palette) {
    if (workspace.conversion_mode.view_only)
        return output_count_file(worker);
    if (format == FORMAT_BMP)
        return write_bmp(worker, picture, pixels, pixel_bytes, base_name, picture_index, kind, palette);
    return write_png(worker, picture, pixels, pixel_bytes, base_name, picture_index, kind, palette);
}

int claim_picture_name(Worker& worker, const WrittenPicture& picture, const char* base_name, int picture_index) {
    if (workspace.conversion_mode.view_only)
        return 0;
    char path[PATH_CAPACITY];
    const std::string extension = picture_extension(picture, workspace.output_format);
    return output_claim_path(worker, base_name, picture_index, extension.c_str(), path, sizeof path,
                             picture_follows(picture));
}

int compose_out_of_memory(Worker& worker, const WrittenPicture& picture, int picture_index) {
    return report_skip(worker, picture_index, "not enough memory for a picture of %d × %d pixels", picture.width,
                       picture.height);
}

}  // namespace

bool palette_stays_indexed(const Palette& palette, int kind) {
    // A palette entry with an alpha this high or higher counts as opaque.
    constexpr uint8_t OPAQUE_ALPHA = 254;
    for (int i = 0; i < kind; i++)
        if (palette[4 * i + 3] < OPAQUE_ALPHA)
            return false;
    return true;
}

int compose_stored_picture(Worker& worker, WrittenPicture picture, const uint8_t* pixels, size_t pixel_bytes, int kind,
                           int direct_form, const Palette& palette, uint8_t* room, size_t room_bytes,
                           const char* base_name, int picture_index) {
    if (kind != PIXELS_INDEX4 && kind != PIXELS_INDEX8)
        kind = PIXELS_DIRECT;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture_bytes(picture, kind, direct_form_bytes(direct_form)) > pixel_bytes)
        return report_skip(worker, picture_index, "picture of %d × %d pixels does not fit its data", picture.width,
                           picture.height);
    // A job that describes takes the name the picture would be written under, and nothing more; the
    // picture counts as that file.
    if (worker.member_facts != nullptr)
        return output_count_file(worker) < 0 ? -1 : claim_picture_name(worker, picture, base_name, picture_index);
    const uint64_t count = static_cast<uint64_t>(picture.width) * picture.height;
    const int columns = picture.width < SCREEN_WIDTH ? picture.width : SCREEN_WIDTH;
    const int rows = picture.height < SCREEN_HEIGHT ? picture.height : SCREEN_HEIGHT;
    // The screen is one: only a worker that draws it draws a preview.
    const bool preview = workspace.show_preview && worker.draws_screen;
    if (preview)
        clear_screen_around(columns, rows);

    // 4-bit data are swapped into the picture's own memory, in every mode, view included: the
    // member's bytes stay as read, so bytes that two entries share, or an entry listed twice, give
    // the same picture each time.
    // BMP rows are padded with the picture's first bytes, which in the smallest pictures reach past
    // its data: the few bytes behind it come along as read.
    PictureScratch swapped;
    if (kind == PIXELS_INDEX4) {
        const size_t nibble_bytes = static_cast<size_t>(picture_bytes(picture, kind, 4));
        const size_t behind = pixel_bytes - nibble_bytes < INDEX4_BYTES_BEHIND ? pixel_bytes - nibble_bytes
                                                                              : INDEX4_BYTES_BEHIND;
        uint8_t* nibbles = take_memory(room, room_bytes, nibble_bytes + behind, swapped);
        if (nibbles == nullptr)
            return -1;
        index4_swap_nibbles(pixels, nibble_bytes, nibbles);
        memcpy(nibbles + nibble_bytes, pixels + nibble_bytes, behind);
        pixels = nibbles;
        pixel_bytes = nibble_bytes + behind;
    }
    if (kind != PIXELS_DIRECT && palette_stays_indexed(palette, kind)) {
        if (preview)
            preview_indexed(picture, pixels, kind, palette, columns, rows);
        report_picture_shown();
        picture.colours = COLOURS_PALETTE;
        return write_picture(worker, picture, workspace.output_format, pixels, pixel_bytes, base_name, picture_index, kind, palette);
    }

    // Direct pixels and indexed ones that are not opaque are blended for the screen and the BMP
    // file, and turned into red, green, blue, alpha for the PNG file, each only when wanted: the
    // format is read once the picture has been shown. The memory either may need is had first.
    const bool direct = kind == PIXELS_DIRECT;
    const bool rgba_given = direct && direct_form == DIRECT_RGBA;
    PictureScratch own_rgba;
    PictureScratch own_bgr;
    uint8_t* rgba_room = rgba_given ? nullptr : take_memory(room, room_bytes, static_cast<size_t>(4 * count), own_rgba);
    uint8_t* bgr = take_memory(room, room_bytes, static_cast<size_t>(3 * count), own_bgr);
    if (bgr == nullptr || (!rgba_given && rgba_room == nullptr))
        return compose_out_of_memory(worker, picture, picture_index);
    const auto blend_pixels = [&] {
        // Read once, whole: the interface may store a new colour meanwhile.
        const BackgroundColour background = workspace.background_colour.load();
        if (direct)
            direct_to_bgr(pixels, count, direct_form, background, bgr);
        else
            blend_indexed(pixels, kind, palette, count, background, bgr);
    };
    if (preview) {
        blend_pixels();
        preview_blended(picture, bgr, columns, rows);
    }
    report_picture_shown();
    // BMP files show the blended pixels; PNG files keep the alpha.
    const int format = workspace.output_format;
    picture.colours = format == FORMAT_BMP ? COLOURS_BLENDED : COLOURS_ALPHA;
    if (workspace.conversion_mode.view_only)
        return output_count_file(worker);
    if (format == FORMAT_BMP) {
        if (!preview)
            blend_pixels();
        return write_picture(worker, picture, format, bgr, static_cast<size_t>(3 * count), base_name, picture_index, PIXELS_DIRECT,
                             palette);
    }
    const uint8_t* rgba = pixels;
    if (!rgba_given) {
        if (direct)
            direct_to_rgba(pixels, count, direct_form, rgba_room);
        else
            expand_indexed(pixels, kind, palette, count, rgba_room);
        rgba = rgba_room;
    }
    return write_picture(worker, picture, format, rgba, static_cast<size_t>(4 * count), base_name, picture_index, PIXELS_DIRECT, palette);
}

int compose_picture(Worker& worker, const WrittenPicture& picture, uint8_t* pixels, size_t pixel_bytes,
                    const char* base_name, int picture_index, int kind, const Palette& palette) {
    return compose_stored_picture(worker, picture, pixels, pixel_bytes, kind, DIRECT_RGBA, palette, nullptr, 0, base_name,
                                  picture_index);
}
