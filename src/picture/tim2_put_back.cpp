// Edited picture files back into TIM2 data: the colours the job wrote worked out again from the
// stored picture, compared pixel by pixel, and only what changed stored anew.
//
// Which colours count: a PNG file's red, green, blue and, when the file can say alpha, its alpha; a
// BMP file's red, green and blue, blended against the background where the job blended them. A
// pixel whose colours are those the job wrote keeps its stored bytes. A colour that did not change
// keeps its stored bits in a changed pixel too (a 32-bit alpha of 127 stays 127 when only the red
// changed; an edit of a file that cannot say alpha keeps every stored alpha).
//
// Direct colour: a changed pixel is stored from its new colour, the alpha by the inverse of decoding
// (direct_store_pixel). A BMP shows semi-transparent pixels blended and cannot be unblended: the
// new colour is stored under the pixel's alpha, so the game shows it as transparent as before.
//
// Indexed, by the first rule that applies:
// 1. A palette file whose palette is the table's colours as written (the first entries, as many as
//    both have): each changed pixel takes the file's index (of two entries of one colour, the one
//    the file names); one past those entries is matched as in 4.
// 2. A palette file whose indices are the stored ones and whose palette differs: a new colour table;
//    each entry whose colour differs takes the file's.
// 3. A colour table's own file (.PALn): its pixels share the picture's indices, so it changes only
//    the table: each entry whose pixels all changed to one colour takes it; pixels of one entry
//    that no longer agree are refused.
// 4. Otherwise a changed pixel takes the entry whose colour as written is its new colour: of several,
//    one of the alpha the pixel had, then the lowest. Pixels of colours no entry gives are refused,
//    unless the file is the picture's own (not a level's) and every entry's pixels changed to one
//    colour each: that is a new colour table, as in 3.
#include "picture/tim2_put_back.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "picture/direct_pixels.h"
#include "picture/picture.h"
#include "picture/tim2_layout.h"

namespace {

// The colours of one pixel or entry: red, green, blue, alpha 0-255.
using Colour = std::array<uint8_t, 4>;

int refuse(PutBackResult& result, PutBackRefusal why, const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    result.refusal = why;
    result.reason = text;
    return -1;
}

// The picture (or level, or colour table) a file shows, where its stored bytes lie.
struct ShownPicture {
    Tim2Layout layout;
    uint64_t pixels = 0;  // the level's pixels or indices
    uint64_t pixel_bytes = 0;
    int width = 0;
    int height = 0;
    uint64_t table = 0;  // the colour table shown (indexed)
    bool own_file = false;    // the picture's own file: level 0, the first table
    bool table_file = false;  // a further table's file
};

// The colours compared: red, green, blue, and alpha when the edited file can say it.
struct Comparison {
    bool alpha = false;
    bool same(const uint8_t* a, const uint8_t* b) const {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && (!alpha || a[3] == b[3]);
    }
};

Comparison comparison_of(const PictureFileSettings& settings, const EditedPicture& edited) {
    return Comparison{settings.format == FORMAT_PNG && edited.has_alpha};
}

// Index k of 8-bit indices or of a 4-bit nibble stream, first pixel of a byte in its low nibble.
int index_at(const uint8_t* indices, int kind, uint64_t k) {
    if (kind == PIXELS_INDEX8)
        return indices[k];
    return k % 2 == 0 ? indices[k / 2] & 0x0F : indices[k / 2] >> 4;
}

void set_index(uint8_t* indices, int kind, uint64_t k, int i) {
    if (kind == PIXELS_INDEX8) {
        indices[k] = static_cast<uint8_t>(i);
        return;
    }
    uint8_t& byte = indices[k / 2];
    byte = static_cast<uint8_t>(k % 2 == 0 ? (byte & 0xF0) | i : (byte & 0x0F) | i << 4);
}

// Finds the picture, level or table a file shows.
int find_shown(const uint8_t* data, size_t size, int j, int palette, int level, ShownPicture& shown, PutBackResult& result) {
    const size_t header = j >= 0 && j < tim2_picture_count(data, size) ? tim2_picture_header(data, size, j) : TIM2_NO_HEADER;
    if (header == TIM2_NO_HEADER)
        return refuse(result, PutBackRefusal::NO_PICTURE, "the member has no picture %d", j);
    Tim2Layout& layout = shown.layout;
    if (tim2_find_layout(data, size, header, layout) != TIM2_FITS)
        return refuse(result, PutBackRefusal::UNREADABLE, "the picture cannot be read from the member");
    if (palette < 0 || level < 0 || (palette > 0 && level > 0))
        return refuse(result, PutBackRefusal::NO_VARIANT, "no file shows colour table %d of level %d", palette, level);
    shown.pixels = layout.pixels;
    shown.pixel_bytes = layout.pixel_bytes;
    shown.width = layout.width;
    shown.height = layout.height;
    shown.own_file = palette == 0 && level == 0;
    shown.table_file = palette > 0;
    if (layout.kind != PIXELS_DIRECT) {
        Palette colours;
        if (decode_clut(data + layout.table, size - static_cast<size_t>(layout.table), colours, layout.clut_format) != 0)
            return refuse(result, PutBackRefusal::UNREADABLE, "the picture's colour table cannot be decoded");
        // A 16-colour table of an 8-bit picture leaves the other entries to earlier pictures.
        if (clut_layout(layout.clut_format).colours < layout.kind)
            return refuse(result, PutBackRefusal::UNREADABLE, "the picture's colour table has fewer colours than its indices name");
        if (palette >= layout.tables || !tim2_table_at(layout, size, palette, shown.table))
            return refuse(result, PutBackRefusal::NO_VARIANT, "the picture has no colour table %d", palette);
    } else if (palette > 0) {
        return refuse(result, PutBackRefusal::NO_VARIANT, "the picture has no colour table %d", palette);
    }
    if (level > 0) {
        // The job writes the levels up to the first that does not fit.
        Tim2Level where;
        bool fits = level < layout.levels && tim2_level_sizes_inside(layout, size);
        for (int l = 1; l <= level && fits; l++)
            fits = tim2_level_at(data, size, layout, l, where);
        if (!fits)
            return refuse(result, PutBackRefusal::NO_VARIANT, "the picture has no mipmap level %d", level);
        shown.pixels = where.at;
        shown.pixel_bytes = where.bytes;
        shown.width = where.width;
        shown.height = where.height;
    }
    return 0;
}

// Checks the file's size against what it shows.
int check_edited(const ShownPicture& shown, int level, const EditedPicture& edited, PutBackResult& result) {
    if (edited.width != shown.width || edited.height != shown.height)
        return refuse(result, PutBackRefusal::SIZE, "the file is %d × %d pixels, the %s %d × %d", edited.width,
                      edited.height, level > 0 ? "level" : "picture", shown.width, shown.height);
    const uint64_t count = static_cast<uint64_t>(shown.width) * static_cast<uint64_t>(shown.height);
    if (edited.rgba.size() != 4 * count ||
        (edited.indexed && (edited.indices.size() != count || edited.palette_rgba.size() % 4 != 0)))
        return refuse(result, PutBackRefusal::EDITED_DATA, "the file's pixels do not cover its size");
    return 0;
}

// ---- direct colour ----

void put_back_direct(const uint8_t* stored, const ShownPicture& shown, const PictureFileSettings& settings,
                     const EditedPicture& edited, std::vector<uint8_t>& pixels, PutBackResult& result) {
    const uint64_t count = static_cast<uint64_t>(shown.width) * static_cast<uint64_t>(shown.height);
    const int form = shown.layout.direct_form;
    const int bytes = direct_form_bytes(form);
    // The colours as written: a PNG's decoded, a BMP's blended (its alpha is the file's none, 255).
    std::vector<uint8_t> decoded(static_cast<size_t>(4 * count));
    direct_to_rgba(stored, count, form, decoded.data());
    std::vector<uint8_t> written = decoded;
    const bool bmp = settings.format == FORMAT_BMP;
    if (bmp) {
        std::vector<uint8_t> bgr(static_cast<size_t>(3 * count));
        direct_to_bgr(stored, count, form, settings.background, bgr.data());
        for (uint64_t k = 0; k < count; k++) {
            written[4 * k] = bgr[3 * k + 2];
            written[4 * k + 1] = bgr[3 * k + 1];
            written[4 * k + 2] = bgr[3 * k];
            written[4 * k + 3] = 255;
        }
    }
    const Comparison compare = comparison_of(settings, edited);
    for (uint64_t k = 0; k < count; k++) {
        const uint8_t* now = edited.rgba.data() + 4 * k;
        if (compare.same(now, written.data() + 4 * k))
            continue;
        const bool set_alpha = compare.alpha && now[3] != written[4 * k + 3];
        if (!direct_store_pixel(form, now, set_alpha, pixels.data() + bytes * k))
            result.nearest++;
        if (bmp && decoded[4 * k + 3] != 255)
            result.under_alpha++;
    }
}

// ---- indexed ----

struct Table {
    Palette palette = {};              // decoded, blue, green, red, alpha
    std::array<Colour, 256> written;  // each entry as the file shows it
    int colours = 0;                   // entries the indices can name
    bool palette_file = false;         // written as a palette file
    ClutLayout layout;
};

Table written_table(const uint8_t* data, size_t size, const ShownPicture& shown, const PictureFileSettings& settings) {
    Table table;
    table.colours = shown.layout.kind;
    table.layout = clut_layout(shown.layout.clut_format);
    decode_clut(data + shown.table, static_cast<size_t>(size - shown.table), table.palette, shown.layout.clut_format);
    // An opaque table gives a palette file, which shows no alpha; otherwise a PNG keeps the
    // entry's alpha and a BMP blends it.
    table.palette_file = palette_stays_indexed(table.palette, table.colours);
    for (int i = 0; i < table.colours; i++) {
        const uint8_t* entry = table.palette.data() + 4 * i;
        const Colour rgba = {entry[2], entry[1], entry[0], entry[3]};
        if (table.palette_file) {
            table.written[i] = {rgba[0], rgba[1], rgba[2], 255};
        } else if (settings.format == FORMAT_BMP) {
            uint8_t bgr[3];
            blend_colour(rgba.data(), settings.background, bgr);
            table.written[i] = {bgr[2], bgr[1], bgr[0], 255};
        } else {
            table.written[i] = rgba;
        }
    }
    return table;
}

uint8_t table_alpha(const Table& table, int i) {
    return table.palette[4 * i + 3];
}

// Entry i takes colour, as nearly as its stored form holds it.
void store_entry(const Table& table, int i, const uint8_t* colour, const Comparison& compare,
                 const PictureFileSettings& settings, std::vector<uint8_t>& entries, PutBackResult& result) {
    const bool set_alpha = compare.alpha && colour[3] != table.written[i][3];
    uint8_t* stored = entries.data() + table.layout.entry_bytes * clut_stored_position(table.layout, i);
    if (!clut_store_entry(table.layout, colour, set_alpha, stored))
        result.nearest++;
    if (settings.format == FORMAT_BMP && table_alpha(table, i) != 255 && !table.palette_file)
        result.under_alpha++;
}

// The entry whose colour as written is colour: of several, one of the alpha the pixel's entry had,
// then the lowest; -1 for none.
int matching_entry(const Table& table, const uint8_t* colour, int was, const Comparison& compare) {
    int found = -1;
    for (int i = 0; i < table.colours; i++) {
        if (!compare.same(colour, table.written[i].data()))
            continue;
        if (table_alpha(table, i) == table_alpha(table, was))
            return i;
        if (found < 0)
            found = i;
    }
    return found;
}

int refuse_outside(PutBackResult& result) {
    return refuse(result, PutBackRefusal::OUTSIDE_TABLE, "%llu %s the picture's colour table does not hold (the first at %d, %d)",
                  static_cast<unsigned long long>(result.refused_pixels),
                  result.refused_pixels == 1 ? "pixel has a colour" : "pixels have colours", result.first_x, result.first_y);
}

void note_first(PutBackResult& result, uint64_t k, int width) {
    if (result.refused_pixels++ == 0) {
        result.first_x = static_cast<int>(k % static_cast<uint64_t>(width));
        result.first_y = static_cast<int>(k / static_cast<uint64_t>(width));
    }
}

// Rule 3 and the end of rule 4: every entry whose pixels all show one new colour takes it. Counts
// the pixels of entries whose pixels disagree in result; true when there are none.
bool entries_from_pixels(const Table& table, const uint8_t* indices, const ShownPicture& shown,
                         const PictureFileSettings& settings, const EditedPicture& edited, const Comparison& compare,
                         std::vector<uint8_t>& entries, PutBackResult& result) {
    const uint64_t count = static_cast<uint64_t>(shown.width) * static_cast<uint64_t>(shown.height);
    const int kind = shown.layout.kind;
    std::array<int64_t, 256> first_pixel;
    first_pixel.fill(-1);
    std::array<bool, 256> agree;
    agree.fill(true);
    for (uint64_t k = 0; k < count; k++) {
        const int i = index_at(indices, kind, k);
        if (first_pixel[i] < 0)
            first_pixel[i] = static_cast<int64_t>(k);
        else if (!compare.same(edited.rgba.data() + 4 * k, edited.rgba.data() + 4 * first_pixel[i]))
            agree[i] = false;
    }
    result.refused_pixels = 0;
    for (uint64_t k = 0; k < count; k++) {
        const int i = index_at(indices, kind, k);
        if (!agree[i] && !compare.same(edited.rgba.data() + 4 * k, table.written[i].data()))
            note_first(result, k, shown.width);
    }
    if (result.refused_pixels != 0)
        return false;
    for (int i = 0; i < table.colours; i++) {
        const uint8_t* colour = first_pixel[i] < 0 ? nullptr : edited.rgba.data() + 4 * first_pixel[i];
        if (colour != nullptr && !compare.same(colour, table.written[i].data()))
            store_entry(table, i, colour, compare, settings, entries, result);
    }
    return true;
}

int put_back_indexed(const uint8_t* data, size_t size, const ShownPicture& shown, const PictureFileSettings& settings,
                     const EditedPicture& edited, std::vector<uint8_t>& indices, std::vector<uint8_t>& entries,
                     PutBackResult& result) {
    const Table table = written_table(data, size, shown, settings);
    const Comparison compare = comparison_of(settings, edited);
    const uint64_t count = static_cast<uint64_t>(shown.width) * static_cast<uint64_t>(shown.height);
    const int kind = shown.layout.kind;
    const uint8_t* stored = data + shown.pixels;

    if (edited.indexed) {
        const int file_colours = static_cast<int>(edited.palette_rgba.size() / 4);
        const int shared = file_colours < table.colours ? file_colours : table.colours;
        bool same_palette = shared > 0;
        for (int i = 0; i < shared && same_palette; i++)
            same_palette = compare.same(edited.palette_rgba.data() + 4 * i, table.written[i].data());
        bool same_indices = true;
        for (uint64_t k = 0; k < count && same_indices; k++)
            same_indices = edited.indices[k] == index_at(stored, kind, k);
        // 1: a changed pixel takes the file's index, where it names an entry of the table.
        if (same_palette && !shown.table_file) {
            for (uint64_t k = 0; k < count; k++) {
                const int was = index_at(stored, kind, k);
                const uint8_t* now = edited.rgba.data() + 4 * k;
                if (compare.same(now, table.written[was].data()))
                    continue;
                const int i = edited.indices[k] < shared ? edited.indices[k] : matching_entry(table, now, was, compare);
                if (i < 0)
                    note_first(result, k, shown.width);
                else
                    set_index(indices.data(), kind, k, i);
            }
            if (result.refused_pixels == 0)
                return 0;
            return refuse_outside(result);
        }
        // 2: a new colour table.
        if (same_indices && !same_palette) {
            for (int i = 0; i < shared; i++)
                if (!compare.same(edited.palette_rgba.data() + 4 * i, table.written[i].data()))
                    store_entry(table, i, edited.palette_rgba.data() + 4 * i, compare, settings, entries, result);
            return 0;
        }
    }

    // 3: a further table's file changes that table only.
    if (shown.table_file) {
        if (entries_from_pixels(table, stored, shown, settings, edited, compare, entries, result))
            return 0;
        return refuse(result, PutBackRefusal::TABLE_PIXELS,
                      "%llu %s from the other pixels of %s (the first at %d, %d): a colour table's file changes its "
                      "colours, the picture's own file which pixel has which",
                      static_cast<unsigned long long>(result.refused_pixels),
                      result.refused_pixels == 1 ? "pixel differs" : "pixels differ",
                      result.refused_pixels == 1 ? "its colour-table entry" : "their colour-table entries", result.first_x,
                      result.first_y);
    }

    // 4: each changed pixel to the entry of its colour.
    for (uint64_t k = 0; k < count; k++) {
        const int was = index_at(stored, kind, k);
        const uint8_t* now = edited.rgba.data() + 4 * k;
        if (compare.same(now, table.written[was].data()))
            continue;
        const int i = matching_entry(table, now, was, compare);
        if (i < 0)
            note_first(result, k, shown.width);
        else
            set_index(indices.data(), kind, k, i);
    }
    if (result.refused_pixels == 0)
        return 0;
    const PutBackResult outside = result;
    if (shown.own_file) {
        // Every entry recoloured whole: a new colour table, the indices as they were.
        indices.assign(stored, stored + indices.size());
        if (entries_from_pixels(table, stored, shown, settings, edited, compare, entries, result))
            return 0;
    }
    result = outside;
    return refuse_outside(result);
}

// ---- storing ----

// The bytes a changed pixel or entry may take: inside the picture, past its header; a pixel's
// before the colour tables, an entry's past the first level's indices.
struct Writable {
    uint64_t from = 0;
    uint64_t to = 0;
    bool holds(uint64_t at) const { return at >= from && at < to; }
};

Writable writable_pixels(const Tim2Layout& layout) {
    const uint64_t header_end = layout.header + (layout.header_size > 48 ? layout.header_size : 48);
    return {header_end, layout.kind == PIXELS_DIRECT ? layout.end : layout.table};
}

Writable writable_entries(const Tim2Layout& layout) {
    const uint64_t header_end = layout.header + (layout.header_size > 48 ? layout.header_size : 48);
    const uint64_t indices_end = layout.pixels + layout.pixel_bytes;
    return {header_end > indices_end ? header_end : indices_end, layout.end};
}

// The pixel whose stored bytes include byte o of the level's data.
uint64_t pixel_of_byte(const ShownPicture& shown, uint64_t o, const uint8_t* before, const uint8_t* after) {
    if (shown.layout.kind == PIXELS_INDEX4)
        return 2 * o + ((before[o] ^ after[o]) & 0x0F ? 0 : 1);
    if (shown.layout.kind == PIXELS_INDEX8)
        return o;
    return o / static_cast<uint64_t>(direct_form_bytes(shown.layout.direct_form));
}

// Only the bits that differ from extracted change in file.
void store_bits(const uint8_t* extracted, const std::vector<uint8_t>& changed, uint64_t at, uint8_t* file) {
    for (size_t o = 0; o < changed.size(); o++) {
        const uint8_t differ = static_cast<uint8_t>(changed[o] ^ extracted[at + o]);
        if (differ != 0)
            file[at + o] = static_cast<uint8_t>((file[at + o] & ~differ) | (changed[o] & differ));
    }
}

int store_changes(const uint8_t* extracted, uint8_t* file, const ShownPicture& shown, const std::vector<uint8_t>& pixels,
                  const std::vector<uint8_t>& entries, PutBackResult& result) {
    const uint64_t count = static_cast<uint64_t>(shown.width) * static_cast<uint64_t>(shown.height);
    const uint8_t* before = extracted + shown.pixels;
    const Writable pixel_room = writable_pixels(shown.layout);
    for (uint64_t o = 0; o < pixels.size(); o++) {
        if (pixels[o] == before[o] || pixel_room.holds(shown.pixels + o))
            continue;
        const uint64_t k = pixel_of_byte(shown, o, before, pixels.data());
        return refuse(result, PutBackRefusal::OVERLAP,
                      "pixel (%d, %d) is stored in bytes that are also the picture's header or colour table, or lie "
                      "past its end",
                      static_cast<int>(k % static_cast<uint64_t>(shown.width)),
                      static_cast<int>(k / static_cast<uint64_t>(shown.width)));
    }
    const uint8_t* table_before = extracted + shown.table;
    const Writable entry_room = writable_entries(shown.layout);
    for (uint64_t o = 0; o < entries.size(); o++)
        if (entries[o] != table_before[o] && !entry_room.holds(shown.table + o))
            return refuse(result, PutBackRefusal::OVERLAP,
                          "the colour table is stored in bytes that are also the picture's pixels, or lie past its end");
    // What changed, counted.
    if (shown.layout.kind == PIXELS_DIRECT) {
        const int bytes = direct_form_bytes(shown.layout.direct_form);
        for (uint64_t k = 0; k < count; k++)
            for (int b = 0; b < bytes; b++)
                if (pixels[bytes * k + b] != before[bytes * k + b]) {
                    result.pixels_changed++;
                    break;
                }
    } else {
        for (uint64_t k = 0; k < count; k++)
            if (index_at(pixels.data(), shown.layout.kind, k) != index_at(before, shown.layout.kind, k))
                result.pixels_changed++;
        const ClutLayout layout = clut_layout(shown.layout.clut_format);
        for (int i = 0; i < layout.colours; i++)
            for (int b = 0; b < layout.entry_bytes; b++)
                if (entries[layout.entry_bytes * i + b] != table_before[layout.entry_bytes * i + b]) {
                    result.entries_changed++;
                    break;
                }
        result.table_changed = result.entries_changed > 0;
    }
    store_bits(extracted, pixels, shown.pixels, file);
    if (!entries.empty())
        store_bits(extracted, entries, shown.table, file);
    return 0;
}

}  // namespace

int tim2_file_put_back(const uint8_t* extracted, uint8_t* file, size_t size, int j, int palette, int level,
                       const PictureFileSettings& settings, const EditedPicture& edited, PutBackResult& result) {
    result = PutBackResult{};
    ShownPicture shown;
    if (find_shown(extracted, size, j, palette, level, shown, result) < 0 || check_edited(shown, level, edited, result) < 0)
        return -1;
    const uint8_t* stored = extracted + shown.pixels;
    std::vector<uint8_t> pixels(stored, stored + shown.pixel_bytes);
    std::vector<uint8_t> entries;
    if (shown.layout.kind == PIXELS_DIRECT) {
        put_back_direct(stored, shown, settings, edited, pixels, result);
    } else {
        const ClutLayout table = clut_layout(shown.layout.clut_format);
        const uint8_t* stored_table = extracted + shown.table;
        entries.assign(stored_table, stored_table + static_cast<size_t>(table.colours) * table.entry_bytes);
        if (put_back_indexed(extracted, size, shown, settings, edited, pixels, entries, result) < 0)
            return -1;
    }
    if (store_changes(extracted, file, shown, pixels, entries, result) < 0) {
        // Nothing was stored.
        result.pixels_changed = 0;
        result.entries_changed = 0;
        result.nearest = 0;
        result.under_alpha = 0;
        return -1;
    }
    return 0;
}

int tim2_file_shown_size(const uint8_t* file, size_t size, int j, int palette, int level, int& width, int& height,
                         PutBackResult& result) {
    result = PutBackResult{};
    ShownPicture shown;
    if (find_shown(file, size, j, palette, level, shown, result) < 0)
        return -1;
    width = shown.width;
    height = shown.height;
    return 0;
}
