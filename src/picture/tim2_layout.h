// Where one TIM2 picture's parts lie in its file, as the reader has found and checked them: the
// first colour table and the first level as every picture is read, and what the header says of
// the further tables and levels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/picture.h"

struct Worker;

struct Tim2Layout {
    uint64_t header = 0;  // H: the picture header's first byte in the file
    uint64_t end = 0;     // H + total size: the next picture header
    int kind = 0;         // PixelKind
    int direct_form = 0;  // DirectForm of a direct picture; DIRECT_RGBA for an indexed one
    int depth = 0;        // bits per pixel as stored
    int width = 0;        // of level 0
    int height = 0;
    uint64_t header_size = 0;  // 12(2): the header's bytes, mipmap header included
    uint64_t pixels = 0;       // level 0's pixels or indices as every picture is read
    uint64_t pixel_bytes = 0;  // and their bytes
    uint64_t level_data = 0;   // where the levels' data stands: level 0 of an indexed picture
    uint32_t image_size = 0;   // the bytes of every level's data
    uint64_t table = 0;        // the first colour table (indexed); the further ones follow it to the end
    int clut_format = 0;       // decode_clut's
    int tables = 1;            // colour tables the colour count states (indexed)
    int levels = 1;            // mipmap levels the header states
};

// Where picture headers stand. A header of total size 0 is read again 112 bytes on: header is moved
// there. False when the header (moved or not) lies past the file's end, and with it every later one.
bool tim2_settle_header(const uint8_t* data, size_t size, size_t& header);
// The header of picture j (counted from 0) of the TIM2 file, or TIM2_NO_HEADER.
constexpr size_t TIM2_NO_HEADER = SIZE_MAX;
size_t tim2_picture_header(const uint8_t* data, size_t size, int j);

// Why a picture cannot be taken; TIM2_FITS when it can (an indexed picture's table then still has
// to be decoded).
enum Tim2Fault : int {
    TIM2_FITS = 0,
    TIM2_NO_PIXELS,       // width or height 0
    TIM2_PARTS_LARGER,    // colour table and index data are larger than the picture
    TIM2_TABLE_PAST_END,  // the colour table lies past the file's end
    TIM2_PIXELS_UNFIT,    // level 0's pixels run past the file's end
};
// The layout of the picture whose header lies at header (inside the file: tim2_settle_header), with
// every field the header gives filled even when the picture cannot be taken; a Tim2Fault.
int tim2_find_layout(const uint8_t* data, size_t size, size_t header, Tim2Layout& layout);

// The bytes of one colour table of the picture's type.
uint64_t tim2_table_bytes(const Tim2Layout& layout);
// Whether colour table t (0 the first) lies inside the picture and the file; at: where it begins.
// The first table is read as far as the file reaches, whatever the picture's end.
bool tim2_table_at(const Tim2Layout& layout, size_t size, int t, uint64_t& at);

// Where a further level's data lie: its first byte, bytes, and size in pixels.
struct Tim2Level {
    uint64_t at = 0;
    uint64_t bytes = 0;
    int width = 0;
    int height = 0;
};
// Whether the mipmap header's level sizes lie inside the header, the picture and the file: without
// them no further level can be found.
bool tim2_level_sizes_inside(const Tim2Layout& layout, size_t size);
// The mipmap levels a picture of width × height has: each halves both sides, down to one pixel, so the
// last is 1 × 1 (a 16 × 16 picture has five: 16, 8, 4, 2 and 1).
int tim2_levels_to_one_pixel(int width, int height);
// Level `level` (1 or more, below layout.levels) of a picture whose level sizes lie inside: false
// when it lies past the 1 × 1 level, or its data do not lie inside the image data, the picture and
// the file.
bool tim2_level_at(const uint8_t* data, size_t size, const Tim2Layout& layout, int level, Tim2Level& where);

// A picture's further colour tables (when workspace.write_palettes is set) and further levels (when
// write_mipmaps is), each written as the first, under its own name (picture/variant_name.h); a
// table or level that does not lie inside the picture and the file is skipped and named, the rest
// of the picture stands. palette is the first table's again afterwards. Those not asked for are handed to the worker's commit as left out.
// 0, or -1 when a file could not be written.
int tim2_write_variants(Worker& worker, const uint8_t* data, size_t size, const Tim2Layout& layout, Palette& palette,
                        uint8_t* pixel_buffer, size_t capacity, const char* base_name, int picture_index);
