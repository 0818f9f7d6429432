// The sound members of the built-in sample discs.
#pragma once

#include "disc_builder.h"

// An ADX stereo stream and an AHX mono stream as members of an ISO 9660 sound disc (one
// subdirectory: disc kind 1 reads 3,400 directory bytes, the root and part of one more sector).
void add_sample_sounds(DiscImage& image);
// Named entries of an AFS archive (disc kind 3): two short voices, one in lower case, and a text.
void add_sample_afs_entries(DiscImage& image);
// Looping music as members of an ISO 9660 disc (one subdirectory, BGM/): loops of header versions 3
// and 4, one from sample 0 to the end, two with an intro and an outro, stereo and mono, and a
// stream without a loop.
void add_sample_music(DiscImage& image);
