// Art-like pictures: an RGB canvas drawn in one style, then stored as the TIM2 image type asks.
#include "game_art.h"

#include <algorithm>
#include <cstring>

namespace {

// Draws a picture on an RGB canvas, then converts it to direct colour or indexed pixels in a
// Tim2Picture. make_art_picture sizes the canvas, hands it to one draw function and reads the
// pixels back; drawing knows nothing of the stored type. Varying choices come from picture_hash
// over numbers made from the seed, with no state kept between calls. Indexed pictures use a fixed
// colour cube, so cube_index and the table loop must agree on its order.
struct Rgb {
    uint8_t r, g, b;
};

Rgb colour_of(uint32_t h) {
    return {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h >> 16)};
}

struct Canvas {
    int width, height;
    std::vector<Rgb> pixels;
    // Rows lie one after another without padding. Nothing is checked here, so callers must keep x
    // and y on the canvas.
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

void draw_flat(Canvas& c, unsigned seed) {
    Rgb colours[8];
    for (int i = 0; i < 8; i++)
        colours[i] = colour_of(picture_hash(seed * 8 + i));
    std::fill(c.pixels.begin(), c.pixels.end(), colours[0]);
    const int shapes = 6 + static_cast<int>(picture_hash(seed) % 7);
    for (int s = 0; s < shapes; s++) {
        const uint32_t h = picture_hash(seed * 131 + s);
        // Width and height must be at least 1, or these remainders divide by zero.
        const int cx = static_cast<int>(h % c.width), cy = static_cast<int>((h >> 12) % c.height);
        // A radius is at least 2, so the divisions by rx and ry below never meet zero; a width of
        // 64 gives 2 to 23.
        const int rx = 2 + static_cast<int>(picture_hash(h) % (c.width / 3 + 1));
        const int ry = 2 + static_cast<int>(picture_hash(h + 1) % (c.height / 3 + 1));
        // Colour 0 is the ground, so shapes cycle through 1 to 7; the eighth shape takes colour 1
        // again.
        const Rgb fill = colours[1 + s % 7];
        const bool round = h & 1;
        for (int y = std::max(0, cy - ry); y < std::min(c.height, cy + ry); y++)
            for (int x = std::max(0, cx - rx); x < std::min(c.width, cx + rx); x++) {
                const double dx = static_cast<double>(x - cx) / rx, dy = static_cast<double>(y - cy) / ry;
                if (!round || dx * dx + dy * dy <= 1.0)
                    c.at(x, y) = fill;
            }
    }
}

void draw_dither(Canvas& c, unsigned seed) {
    static constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const Rgb from = colour_of(picture_hash(seed)), to = colour_of(picture_hash(seed + 1));
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            const double t = (static_cast<double>(x) / c.width + 2.0 * y / c.height) / 3.0;
            const double threshold = (BAYER[y & 3][x & 3] + 0.5) / 16.0;
            auto level = [&](uint8_t a, uint8_t b) {
                // A constant 100 gives v = 1.18: low is 1, and the fraction 0.18 beats three of
                // the sixteen thresholds (0.03, 0.09 and 0.16), so three cells in sixteen become
                // 170 and the rest 85.
                const double v = (a + (b - a) * t) / 255.0 * 3.0;  // four levels
                const int low = static_cast<int>(v);
                return static_cast<uint8_t>(std::min(3, low + (v - low > threshold ? 1 : 0)) * 85);
            };
            c.at(x, y) = {level(from.r, to.r), level(from.g, to.g), level(from.b, to.b)};
        }
}

void draw_text(Canvas& c, unsigned seed) {
    const Rgb ground = {16, 24, static_cast<uint8_t>(64 + seed % 64)}, ink = {240, 240, 232}, shade = {0, 0, 16};
    std::fill(c.pixels.begin(), c.pixels.end(), ground);
    constexpr int CELL_W = 8, CELL_H = 12;
    // Only whole rows are drawn: a height of 30 gives two, and one below 12 leaves the plain
    // ground.
    for (int row = 0; row * CELL_H + CELL_H <= c.height; row++) {
        const int length = static_cast<int>(picture_hash(seed * 977 + row) % (c.width / CELL_W + 1));
        for (int col = 0; col < length; col++) {
            const uint32_t glyph = picture_hash(seed * 31 + row * 4099 + col) % 64;  // a 64-glyph alphabet
            if (glyph < 8)
                continue;  // a space
            for (int gy = 0; gy < 9; gy++) {
                // The bits hang on the glyph and its row alone, not on the seed, so a glyph looks
                // the same wherever it appears.
                const uint32_t bits = picture_hash(glyph * 16 + gy);
                for (int gx = 0; gx < 6; gx++)
                    if (bits >> gx & (bits >> (gx + 8)) & 1) {
                        const int x = col * CELL_W + 1 + gx, y = row * CELL_H + 1 + gy;
                        c.at(x, y) = ink;
                        // The shadow falls one pixel right and down. Glyph rows go from top to
                        // bottom, so the next row's ink replaces it where they meet.
                        if (x + 1 < c.width && y + 1 < c.height)
                            c.at(x + 1, y + 1) = shade;
                    }
            }
        }
    }
}

void draw_photo(Canvas& c, unsigned seed) {
    // Two octaves of value noise over a sky-to-ground ramp, with fine grain.
    auto lattice = [&](int gx, int gy, int octave) {
        return static_cast<double>(picture_hash(seed * 7919 + octave * 104729 + gx * 73856093u + gy * 19349663u) % 1024) / 1023.0;
    };
    // Blends the four lattice corners around the pixel. With cell 32, x = 40 lies in column 1 at
    // fx = 0.25. Neighbouring cells share corners, so no seams show.
    auto noise = [&](int x, int y, int cell, int octave) {
        const int gx = x / cell, gy = y / cell;
        const double fx = static_cast<double>(x % cell) / cell, fy = static_cast<double>(y % cell) / cell;
        const double top = lattice(gx, gy, octave) * (1 - fx) + lattice(gx + 1, gy, octave) * fx;
        const double bottom = lattice(gx, gy + 1, octave) * (1 - fx) + lattice(gx + 1, gy + 1, octave) * fx;
        return top * (1 - fy) + bottom * fy;
    };
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            const double n = 0.65 * noise(x, y, 32, 0) + 0.35 * noise(x, y, 8, 1);
            const double sky = static_cast<double>(y) / c.height;
            // From -4 to 4, one value for all three channels, so the grain shifts brightness
            // rather than hue.
            const int grain = static_cast<int>(picture_hash(seed + x * 2654435761u + y * 40503u) % 9) - 4;
            auto channel = [&](double base, double weight) {
                return static_cast<uint8_t>(std::clamp(static_cast<int>(base + weight * n * 255) + grain, 0, 255));
            };
            c.at(x, y) = {channel(40 + 60 * sky, 0.5), channel(70 + 40 * sky, 0.55), channel(140 - 90 * sky, 0.35)};
        }
}

// The nearest entry of a colour cube of levels_r x levels_g x levels_b entries.
int cube_index(Rgb p, int lr, int lg, int lb) {
    // Adding 127 rounds to the nearest level: with 6 levels, 100 gives (500 + 127) / 255 = 2,
    // which the table stores as 102.
    const int r = (p.r * (lr - 1) + 127) / 255, g = (p.g * (lg - 1) + 127) / 255, b = (p.b * (lb - 1) + 127) / 255;
    return (r * lg + g) * lb + b;
}

}  // namespace

Tim2Picture make_art_picture(ArtStyle style, int width, int height, int image_type, unsigned seed,
                             bool translucent) {
    Canvas c{width, height, std::vector<Rgb>(static_cast<size_t>(width) * height)};
    switch (style) {
    case ArtStyle::FLAT: draw_flat(c, seed); break;
    case ArtStyle::DITHER: draw_dither(c, seed); break;
    case ArtStyle::TEXT: draw_text(c, seed); break;
    case ArtStyle::PHOTO: draw_photo(c, seed); break;
    }
    Tim2Picture p;
    p.width = width;
    p.height = height;
    p.image_type = image_type;
    const size_t pixels = c.pixels.size();
    if (image_type <= 3) {
        const int bytes = image_type == 2 ? 3 : image_type == 1 ? 2 : 4;
        p.image.resize(pixels * bytes);
        uint8_t* out = p.image.data();
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++, out += bytes) {
                const Rgb v = c.at(x, y);
                if (bytes == 2) {
                    // Five bits a channel with red lowest and the top bit set; pure red becomes
                    // 0x801F, stored low byte first.
                    const unsigned packed = (v.r >> 3) | (v.g >> 3) << 5 | (v.b >> 3) << 10 | 0x8000;
                    out[0] = static_cast<uint8_t>(packed);
                    out[1] = static_cast<uint8_t>(packed >> 8);
                    continue;
                }
                out[0] = v.r, out[1] = v.g, out[2] = v.b;
                if (bytes == 4) {
                    // Distance to the nearest border: alpha climbs from 0 on the outermost pixels
                    // to 120 at distance 15, then stays 128.
                    const int edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
                    out[3] = translucent && edge < 16 ? static_cast<uint8_t>(edge * 8) : 128;
                }
            }
        return p;
    }
    // Indexed: a colour cube of 6 x 7 x 6 (and four greys) or 2 x 4 x 2 entries.
    const int colours = image_type == 4 ? 16 : 256;
    const int lr = colours == 16 ? 2 : 6, lg = colours == 16 ? 4 : 7, lb = colours == 16 ? 2 : 6;
    p.clut_type = 0x03;
    p.clut.assign(static_cast<size_t>(colours) * 4, 0);
    for (int i = 0; i < colours; i++) {
        // Swaps bits 3 and 4, so entries 8 to 15 trade places with 16 to 23 in each block of 32:
        // colour 10 goes to slot 18. The pixels keep the plain index.
        const int stored = colours == 256 ? (i & ~0x18) | (i & 0x08) << 1 | (i & 0x10) >> 1 : i;  // CSM1 order
        uint8_t* e = p.clut.data() + 4 * stored;
        if (i < lr * lg * lb) {
            // Undoes cube_index: 100 splits into levels 2, 2 and 4, stored as 102, 85 and 204,
            // which cube_index turns back into 100.
            e[0] = static_cast<uint8_t>(i / (lg * lb) * 255 / (lr - 1));
            e[1] = static_cast<uint8_t>(i / lb % lg * 255 / (lg - 1));
            e[2] = static_cast<uint8_t>(i % lb * 255 / (lb - 1));
        } else {
            e[0] = e[1] = e[2] = static_cast<uint8_t>(51 * (i - lr * lg * lb + 1));
        }
        e[3] = 128;
    }
    p.image.assign(image_type == 4 ? (pixels + 1) / 2 : pixels, 0);
    for (size_t k = 0; k < pixels; k++) {
        const int index = cube_index(c.pixels[k], lr, lg, lb);
        // Two pixels share a byte, the first in the low half: 3 then 10 gives 0xA3. The OR needs
        // the zeroed image. Rows are not padded, so with an odd width a row can begin in the
        // middle of a byte.
        if (image_type == 4)
            p.image[k / 2] |= static_cast<uint8_t>(k % 2 == 0 ? index : index << 4);
        else
            p.image[k] = static_cast<uint8_t>(index);
    }
    return p;
}
