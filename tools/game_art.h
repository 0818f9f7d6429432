// Pictures that look like a game's art rather than test patterns, for the benchmarks: their PNG
// sizes and times are those of flat colours, dithering, text and photographs.
#pragma once

#include "picture_builder.h"

enum class ArtStyle : int {
    FLAT = 0,    // filled shapes of a few flat colours, as interface parts and cel-drawn sprites
    DITHER = 1,  // gradients dithered to a few levels, as older backgrounds
    TEXT = 2,    // lines of glyphs on a plain ground, as menus and captions
    PHOTO = 3,   // smooth shading with fine noise, as photographed or rendered backgrounds
};
constexpr int ART_STYLES = 4;

// A picture of that style: image_type 1, 2 or 3 (direct colour) or 4, 5 (indexed, a 32-bit colour
// table in CSM1 order); translucent: 32-bit pictures fade out at their edges.
Tim2Picture make_art_picture(ArtStyle style, int width, int height, int image_type, unsigned seed,
                             bool translucent);
