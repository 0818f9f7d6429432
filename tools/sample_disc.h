// The built-in sample disc images: what the README's sample run converts, made without game files.
#pragma once

#include "disc_builder.h"

// A picture disc (kind 1, the size of TEX.CVM) and a sound disc (kind 1 as well, walked in sound mode).
DiscImage make_sample_picture_disc();
DiscImage make_sample_sound_disc();
// The picture disc of the cases that once came out wrong (kind 1).
DiscImage make_edge_picture_disc();
// A sound disc (kind 1) of looping music (tools/sample_sounds.h).
DiscImage make_sample_music_disc();
// A disc of kind 3 (size position 3), whose sounds lie in an AFS archive.
DiscImage make_sample_voice_disc();
// A picture disc whose members' names collide once made into file names (the same name in two
// folders, TITLE.TM2 beside TITLE.PAK, A.TM2 of two pictures beside A001.TM2), are Japanese in code
// page 932, or do not decode; with one malformed picture among them.
DiscImage make_sample_names_disc();
// A picture disc for the gallery: 2,000 pictures of every kind and many sizes in 100 members of two
// folders, members whose names hold HTML's own characters, a space and Japanese, and one malformed picture.
DiscImage make_sample_gallery_disc();
// A picture disc whose pictures hold several colour tables and mipmap levels (kind 0), beside one that
// holds one of each.
DiscImage make_sample_variants_disc();
