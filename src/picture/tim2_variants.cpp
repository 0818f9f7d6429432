// A TIM2 picture's further colour tables and mipmap levels: each checked against the picture and
// its file, and written as the first is.
#include <cstring>

#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "picture/direct_pixels.h"
#include "picture/picture.h"
#include "picture/tim2_layout.h"

namespace {

// The mipmap header after the 48 header bytes: two 8-byte register words, then each level's size.
constexpr uint64_t TIM2_LEVEL_SIZES = 48 + 16;

// The low three bytes are promoted to int and fit there, but a top byte of 0x80 or more shifted by
// 24 would reach the sign bit, hence the cast.
uint32_t read_u32_le(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The further variants from first on of count that do not fit, named once.
int skip_unfit(Worker& worker, int picture_index, const char* one, const char* many, int first, int count) {
    // Numbers count from 0, the picture itself being 0, so the first one that fails is also how
    // many fit: count 4 and first 2 give "2 to 3", with 4 stated and 2 fit.
    const int fit = first;
    if (first == count - 1)
        return report_skip(worker, picture_index, "%s %d does not fit the picture (%d stated, %d fit%s)", one, first, count,
                           fit, fit == 1 ? "s" : "");
    return report_skip(worker, picture_index, "%s %d to %d do not fit the picture (%d stated, %d fit%s)", many, first,
                       count - 1, count, fit, fit == 1 ? "s" : "");
}

// Whether bytes at from lie before limit and inside the file.
bool lies_inside(uint64_t from, uint64_t bytes, uint64_t limit, size_t size) {
    // The order matters: from <= limit keeps the subtraction from wrapping, and the second test
    // then bounds from + bytes by limit, so the sum cannot wrap either.
    return from <= limit && bytes <= limit - from && from + bytes <= size;
}

// The bytes of one colour table of the picture's type.
uint64_t table_bytes(const Tim2Layout& layout) {
    const int clut_type = layout.clut_format >> 8 & 0xFF;
    // The masked type is one less than the bytes of an entry, and kind serves as the number of
    // entries: kind 256 with type 0x83 gives 3, so 256 * 4 = 1024 bytes.
    const int stored = layout.kind == PIXELS_INDEX4 ? (clut_type & 0x0F) : (clut_type & 0x7F);
    return static_cast<uint64_t>(layout.kind) * static_cast<uint64_t>(stored + 1);
}

// Composes the same level 0 pixels once for each further table, decoding each into the caller's
// palette. Tables that do not fit are reported and are no failure; -1 means a stop or a negative
// result from composing.
int write_palettes(Worker& worker, const uint8_t* data, size_t size, const Tim2Layout& layout, Palette& palette,
                   uint8_t* pixel_buffer, size_t capacity, const char* base_name, int picture_index) {
    const uint64_t bytes = table_bytes(layout);
    int result = 0;
    for (int t = 1; t < layout.tables && result == 0; t++) {
        if (workspace.stop_requested)
            return -1;
        const uint64_t at = layout.table + bytes * static_cast<uint64_t>(t);
        // Tables lie back to back, so once one runs past the end every later one does too: a
        // single report covers the rest.
        if (!lies_inside(at, bytes, layout.end, size)) {
            skip_unfit(worker, picture_index, "colour table", "colour tables", t, layout.tables);
            break;
        }
        if (decode_clut(data + at, static_cast<size_t>(bytes), palette, layout.clut_format) != 0)
            break;  // the first decoded with the same type: not reached
        // Set before composing, since picture_extension turns it into ".PAL1" and so on.
        worker.picture_palette = t;
        result = compose_stored_picture(worker, data + layout.level_data, static_cast<size_t>(size - layout.level_data),
                                        layout.kind, DIRECT_RGBA, palette, pixel_buffer, capacity, base_name, picture_index);
    }
    worker.picture_palette = 0;
    // The palette now holds a later table; write_levels runs next with the same palette and needs
    // the first one back.
    if (layout.tables > 1)
        decode_clut(data + layout.table, static_cast<size_t>(size - layout.table), palette, layout.clut_format);
    return result < 0 ? -1 : 0;
}

int write_levels(Worker& worker, const uint8_t* data, size_t size, const Tim2Layout& layout, const Palette& palette,
                 uint8_t* pixel_buffer, size_t capacity, const char* base_name, int picture_index) {
    // The sizes must lie inside the header, the picture and the file; the levels inside the image data.
    const uint64_t sizes_end = TIM2_LEVEL_SIZES + 4 * static_cast<uint64_t>(layout.levels);
    // With 4 levels the header must reach 64 + 16 = 80 bytes. If it does not, no size can be
    // relied on and every level from 1 on is reported.
    if (sizes_end > layout.header_size || !lies_inside(layout.header, sizes_end, layout.end, size))
        return skip_unfit(worker, picture_index, "mipmap level", "mipmap levels", 1, layout.levels);
    const uint8_t* sizes = data + layout.header + TIM2_LEVEL_SIZES;
    const uint64_t data_end = layout.level_data + layout.image_size;
    const int bytes_per_pixel = direct_form_bytes(layout.direct_form);
    // Level 0's size is where level 1 starts. Sizes of 4096, 1024 and 256 put level 1 at 4096 and
    // level 2 at 5120; the loop adds a level's size before the number moves on.
    uint64_t offset = read_u32_le(sizes);
    int result = 0;
    for (int level = 1; level < layout.levels && result == 0; offset += read_u32_le(sizes + 4 * level), level++) {
        if (workspace.stop_requested)
            return -1;
        // Each level halves both sides, but never below 1: 64 x 8 at level 4 is 4 x 1. The worker
        // must hold these before picture_bytes, which gets no other dimensions.
        worker.picture_width = layout.width >> level > 0 ? layout.width >> level : 1;
        worker.picture_height = layout.height >> level > 0 ? layout.height >> level : 1;
        const uint64_t bytes = picture_bytes(worker, layout.kind, bytes_per_pixel);
        const uint64_t at = layout.level_data + offset;
        // The stated sizes only place the levels; the bytes needed come from the dimensions.
        if (!lies_inside(at, bytes, data_end, size) || data_end > layout.end) {
            skip_unfit(worker, picture_index, "mipmap level", "mipmap levels", level, layout.levels);
            break;
        }
        worker.picture_level = level;
        result = compose_stored_picture(worker, data + at, static_cast<size_t>(size - at), layout.kind, layout.direct_form,
                                        palette, pixel_buffer, capacity, base_name, picture_index);
    }
    // Back to the picture itself, so later names carry no ".MIP" and later work sees the full
    // dimensions.
    worker.picture_level = 0;
    worker.picture_width = layout.width;
    worker.picture_height = layout.height;
    return result < 0 ? -1 : 0;
}

}  // namespace

int tim2_write_variants(Worker& worker, const uint8_t* data, size_t size, const Tim2Layout& layout, Palette& palette,
                        uint8_t* pixel_buffer, size_t capacity, const char* base_name, int picture_index) {
    // A count of 1 is the picture alone, so only more than that leaves something unwritten when
    // the option is off.
    const bool tables_left = layout.tables > 1 && !workspace.write_palettes;
    const bool levels_left = layout.levels > 1 && !workspace.write_mipmaps;
    if (tables_left || levels_left)
        worker.commit->variants_left(worker, tables_left, levels_left);
    if (workspace.write_palettes && layout.tables > 1 &&
        write_palettes(worker, data, size, layout, palette, pixel_buffer, capacity, base_name, picture_index) < 0)
        return -1;
    if (workspace.write_mipmaps && layout.levels > 1 &&
        write_levels(worker, data, size, layout, palette, pixel_buffer, capacity, base_name, picture_index) < 0)
        return -1;
    return 0;
}
