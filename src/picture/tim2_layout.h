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
    int direct_form = 0;  // DirectForm of a direct picture
    int width = 0;        // of level 0
    int height = 0;
    uint64_t header_size = 0;  // 12(2): the header's bytes, mipmap header included
    uint64_t level_data = 0;   // where the levels' data stands: level 0 of an indexed picture
    uint32_t image_size = 0;   // the bytes of every level's data
    uint64_t table = 0;        // the first colour table (indexed); the further ones follow it to the end
    int clut_format = 0;       // decode_clut's
    int tables = 1;            // colour tables the colour count states (indexed)
    int levels = 1;            // mipmap levels the header states
};

// A picture's further colour tables (when workspace.write_palettes is set) and further levels (when
// write_mipmaps is), each written as the first, under its own name (picture/variant_name.h); a
// table or level that does not lie inside the picture and the file is skipped and named, the rest
// of the picture stands. palette is the first table's and the worker's picture size the first
// level's again afterwards. Those not asked for are handed to the worker's commit as left out.
// 0, or -1 when a file could not be written.
int tim2_write_variants(Worker& worker, const uint8_t* data, size_t size, const Tim2Layout& layout, Palette& palette,
                        uint8_t* pixel_buffer, size_t capacity, const char* base_name, int picture_index);
