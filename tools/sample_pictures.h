// The pictures of the built-in sample picture disc.
#pragma once

#include "disc_builder.h"

// Adds TIM2 members of every kind, a pack and an OOCH-compressed pack, in the root and in DATA/.
void add_sample_pictures(DiscImage& image);
