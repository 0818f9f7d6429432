// A TIM2 picture's further colour tables and mipmap levels: each checked against the picture and
// its file, and written as the first is.
#include <bit>
#include <cstring>

#include "common/byte_order.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "picture/direct_pixels.h"
#include "picture/picture.h"
#include "picture/tim2_layout.h"

namespace {

// The mipmap header after the 48 header bytes: two 8-byte register words, then each level's size.
constexpr uint64_t TIM2_LEVEL_SIZES = 48 + 16;

// The further variants from first on of count that do not fit, named once.
int skip_unfit(Worker& worker, int picture_index, const char* one, const char* many, int first, int count) {
    // Variants count from 0 and the loops stop at the first unfit one, so its number is also how
    // many fit. With 4 stated and first 2, numbers 0 and 1 fit and the message names 2 to 3.
    const int fit = first;
    if (first == count - 1)
        return report_skip(worker, picture_index, "%s %d does not fit the picture (%d stated, %d fit%s)", one, first, count,
                           fit, fit == 1 ? "s" : "");
    return report_skip(worker, picture_index, "%s %d to %d do not fit the picture (%d stated, %d fit%s)", many, first,
                       count - 1, count, fit, fit == 1 ? "s" : "");
}

// Whether bytes at from lie before limit and inside the file.
bool lies_inside(uint64_t from, uint64_t bytes, uint64_t limit, size_t size) {
    // The first test keeps limit - from from wrapping, and the second bounds from + bytes by
    // limit, so the sum cannot wrap either. With limit 100 and from 90, 20 bytes fail because only
    // 10 are left.
    return from <= limit && bytes <= limit - from && from + bytes <= size;
}

// Writes the picture's pixels again under each colour table after the first. Every table is
// decoded into the caller's palette, overwriting what was there. A table that does not fit ends
// the loop without counting as a failure; -1 comes from a stop request or a negative compose
// result.
int write_palettes(Worker& worker, const uint8_t* data, size_t size, const Tim2Layout& layout, Palette& palette,
                   uint8_t* pixel_buffer, size_t capacity, const char* base_name, int picture_index) {
    const uint64_t bytes = tim2_table_bytes(layout);
    int result = 0;
    for (int t = 1; t < layout.tables && result == 0; t++) {
        if (workspace.stop_requested)
            return -1;
        uint64_t at = 0;
        // Tables lie back to back at equal size, so when one does not fit no later one can, and a
        // single message covers the rest.
        if (!tim2_table_at(layout, size, t, at)) {
            skip_unfit(worker, picture_index, "colour table", "colour tables", t, layout.tables);
            break;
        }
        if (decode_clut(data + at, static_cast<size_t>(bytes), palette, layout.clut_format) != 0)
            break;  // the first decoded with the same type: not reached
        WrittenPicture table_picture;
        table_picture.width = layout.width;
        table_picture.height = layout.height;
        table_picture.depth = layout.depth;
        table_picture.palette = t;
        result = compose_stored_picture(worker, table_picture, data + layout.level_data, static_cast<size_t>(size - layout.level_data),
                                        layout.kind, DIRECT_RGBA, palette, pixel_buffer, capacity, base_name, picture_index);
    }
    // The first table goes back into the shared palette because write_levels runs next and draws
    // the levels with it. The stop return above skips this, but its -1 also keeps the levels from
    // being written.
    if (layout.tables > 1)
        decode_clut(data + layout.table, static_cast<size_t>(size - layout.table), palette, layout.clut_format);
    return result < 0 ? -1 : 0;
}

// The stated levels from first on, past the 1 × 1 level, named once.
int skip_past_one_pixel(Worker& worker, int picture_index, int first, int stated) {
    if (first == stated - 1)
        return report_skip(worker, picture_index, "mipmap level %d goes past 1 × 1 (%d stated, %d exist%s)", first,
                           stated, first, first == 1 ? "s" : "");
    return report_skip(worker, picture_index, "mipmap levels %d to %d go past 1 × 1 (%d stated, %d exist%s)", first,
                       stated - 1, stated, first, first == 1 ? "s" : "");
}

int write_levels(Worker& worker, const uint8_t* data, size_t size, const Tim2Layout& layout, const Palette& palette,
                 uint8_t* pixel_buffer, size_t capacity, const char* base_name, int picture_index) {
    // This has to come before the loop: tim2_level_at reads the stated sizes without checking that
    // they lie in the file.
    if (!tim2_level_sizes_inside(layout, size))
        return skip_unfit(worker, picture_index, "mipmap level", "mipmap levels", 1, layout.levels);
    // Levels past the 1 × 1 one would be 1 × 1 again: they are named, not written.
    const int existing = tim2_levels_to_one_pixel(layout.width, layout.height);
    // A 64 × 32 picture has 7 levels, 0 to 6. With 9 stated, 1 to 6 are written here and 7 to 8
    // are named after the loop.
    const int levels = layout.levels < existing ? layout.levels : existing;
    int result = 0;
    bool unfit = false;
    for (int level = 1; level < levels && result == 0; level++) {
        if (workspace.stop_requested)
            return -1;
        Tim2Level where;
        const bool inside = tim2_level_at(data, size, layout, level, where);
        if (!inside) {
            skip_unfit(worker, picture_index, "mipmap level", "mipmap levels", level, layout.levels);
            unfit = true;
            break;
        }
        WrittenPicture level_picture;
        level_picture.width = where.width;
        level_picture.height = where.height;
        level_picture.depth = layout.depth;
        level_picture.level = level;
        result = compose_stored_picture(worker, level_picture, data + where.at, static_cast<size_t>(size - where.at),
                                        layout.kind, layout.direct_form, palette, pixel_buffer, capacity, base_name,
                                        picture_index);
    }
    // After an unfit level, skip_unfit has already named everything up to the last stated level,
    // so a second message would name some of them twice.
    if (result == 0 && !unfit && layout.levels > existing)
        skip_past_one_pixel(worker, picture_index, existing, layout.levels);
    return result < 0 ? -1 : 0;
}

}  // namespace

// The kind's numeric value is itself a factor of the size, so its enumerators cannot be renumbered
// freely. The other factor is the low bits of the colour-table type plus one: type 3 gives 4 bytes
// for each entry.
uint64_t tim2_table_bytes(const Tim2Layout& layout) {
    const int clut_type = layout.clut_format >> 8 & 0xFF;
    // Bit 7 is dropped for every kind, bits 4 to 6 only for PIXELS_INDEX4. Type 0x83 therefore
    // counts as 3 either way.
    const int stored = layout.kind == PIXELS_INDEX4 ? (clut_type & 0x0F) : (clut_type & 0x7F);
    return static_cast<uint64_t>(layout.kind) * static_cast<uint64_t>(stored + 1);
}

// Sets at even when it returns false. With the first table at 1000 and 64 bytes each, table 2
// starts at 1128 and must end by 1192.
bool tim2_table_at(const Tim2Layout& layout, size_t size, int t, uint64_t& at) {
    const uint64_t bytes = tim2_table_bytes(layout);
    at = layout.table + bytes * static_cast<uint64_t>(t);
    // The first table is held only to the file's size, the further ones also to the picture's end.
    if (t == 0)
        return layout.table <= size && bytes <= size - layout.table;
    return lies_inside(at, bytes, layout.end, size);
}

// The list takes 4 bytes per stated level, the picture itself included: 7 levels need 64 + 28 = 92
// header bytes. It must fit the stated header size as well as the picture and the file.
bool tim2_level_sizes_inside(const Tim2Layout& layout, size_t size) {
    const uint64_t sizes_end = TIM2_LEVEL_SIZES + 4 * static_cast<uint64_t>(layout.levels);
    return sizes_end <= layout.header_size && lies_inside(layout.header, sizes_end, layout.end, size);
}

int tim2_levels_to_one_pixel(int width, int height) {
    const int side = width > height ? width : height;
    // The longer side decides: 256 × 64 gives 9, levels 0 to 8. A side of 0 or less gives 1, and
    // is never cast to a huge unsigned value.
    return side > 0 ? static_cast<int>(std::bit_width(static_cast<unsigned>(side))) : 1;
}

// Finds a level by adding up the stated sizes of the levels before it, while its own length is
// computed from its width and height. Sides halve but stop at 1, so level 5 of 64 × 16 is 2 × 1.
// For a level above 0, tim2_level_sizes_inside must have returned true first.
bool tim2_level_at(const uint8_t* data, size_t size, const Tim2Layout& layout, int level, Tim2Level& where) {
    // A level past the 1 × 1 one does not exist (and no side is shifted by 32 or more).
    if (level >= tim2_levels_to_one_pixel(layout.width, layout.height)) {
        where = Tim2Level{};
        where.width = where.height = 1;
        return false;
    }
    const uint8_t* sizes = data + layout.header + TIM2_LEVEL_SIZES;
    // The sum is 64 bits wide, so large stated 32-bit sizes cannot wrap round to an offset that
    // looks valid.
    uint64_t offset = 0;
    for (int i = 0; i < level; i++)
        offset += read_u32_le(sizes + 4 * i);
    where.width = layout.width >> level > 0 ? layout.width >> level : 1;
    where.height = layout.height >> level > 0 ? layout.height >> level : 1;
    where.bytes = pixel_data_bytes(layout.kind, direct_form_bytes(layout.direct_form), where.width, where.height);
    where.at = layout.level_data + offset;
    // A level must end within the picture's pixel data, and that data within the picture, so
    // stated sizes cannot lead into whatever follows.
    const uint64_t data_end = layout.level_data + layout.image_size;
    return lies_inside(where.at, where.bytes, data_end, size) && data_end <= layout.end;
}

// Tables go before levels, and the levels count on the palette holding the first table again. A
// failure or stop among the tables returns at once, leaving the levels untried.
int tim2_write_variants(Worker& worker, const uint8_t* data, size_t size, const Tim2Layout& layout, Palette& palette,
                        uint8_t* pixel_buffer, size_t capacity, const char* base_name, int picture_index) {
    const bool tables_left = layout.tables > 1 && !workspace.write_palettes;
    const bool levels_left = layout.levels > 1 && !workspace.write_mipmaps;
    // Variants the settings leave out are reported in one call for both sorts, before any are
    // written.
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
