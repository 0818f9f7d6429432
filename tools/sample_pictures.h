// The pictures of the built-in sample picture disc.
#pragma once

#include "disc_builder.h"

// Adds TIM2 members of every kind, a pack and an OOCH-compressed pack, in the root and in DATA/.
void add_sample_pictures(DiscImage& image);
// Adds the pictures that once came out wrong: TIM2 files of 255, 256 and 257 pictures, 24-bit colour
// tables of both sizes and arrangements beside a table that cannot be decoded, and a pack that lists
// one 4-bit file twice.
void add_edge_pictures(DiscImage& image);
