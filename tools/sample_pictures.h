// The pictures of the built-in sample picture disc.
#pragma once

#include "disc_builder.h"

// Adds TIM2 members of every kind, a pack and an OOCH-compressed pack, in the root and in DATA/.
void add_sample_pictures(DiscImage& image);
// Adds the pictures that once came out wrong: TIM2 files of 255, 256 and 257 pictures, 24-bit colour
// tables of both sizes and arrangements beside a table that cannot be decoded, and a pack that lists
// one 4-bit file twice.
void add_edge_pictures(DiscImage& image);
// Adds pictures of several colour tables and mipmap levels: FACE.TM2, 64 x 64 4-bit of 4 tables and
// 3 levels; CAST.TM2, 8-bit and 4-bit pictures of both arrangements and all three entry sizes, 1 to
// 4 tables, 1 to 4 levels, odd sizes whose levels end at 1 x 1, and a last table cut short; another
// FACE.TM2 of two tables in a folder of its own; a pack with one such picture.
void add_variant_pictures(DiscImage& image);
