// The wide paths of pixel conversion against the plain per-pixel rules, on random pixels of every
// form, counts around each path's round size, and several backgrounds: direct pixels into blue,
// green, red and red, green, blue, alpha; indexed pictures that are not opaque, blended into their
// BMP; the rows of 4-bit pictures of odd width.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/worker.h"
#include "common/workspace.h"
#include "picture/direct_pixels.h"
#include "picture/picture.h"
#include "picture/picture_fixture.h"

namespace {

// The list brackets 16 and 32 on both sides (15, 16, 17 and 31, 32, 33), so a loop working in
// blocks of such a size meets a count one short of a block, an exact fit and one pixel left over.
// 257 adds many rounds with a remainder.
constexpr uint64_t COUNTS[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 31, 32, 33, 100, 257};
// White and black have three equal channels and would hide a swap of red and blue; the other two
// backgrounds have three different values, so a channel blended with the wrong background value
// shows.
constexpr BackgroundColour BACKGROUNDS[] = {{255, 255, 255}, {0, 0, 0}, {17, 200, 99}, {254, 1, 128}};
constexpr uint8_t GUARD = 0xA7;  // fills memory beyond what a conversion may write

// The generator comes in by reference and moves on with each byte, so successive calls give
// different data. Its sequence is fixed by its seed, so a failing pixel fails again on the next
// run as long as the order of the calls stays the same.
std::vector<uint8_t> random_bytes(size_t n, std::mt19937& random) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random() & 0xFF);
    return bytes;
}

// Red, green, blue, alpha 0-255 of pixel k of form, straight from the stored bytes.
std::vector<int> plain_rgba(const uint8_t* stored, int form, uint64_t k) {
    // Two little-endian bytes hold five bits a channel, red lowest, and the top bit is ignored.
    // The bytes 1F 7C make 0x7C1F: red 31, green 0, blue 31, which become 248, 0, 248. The step is
    // 8, so 255 is out of reach.
    if (form == DIRECT_TIM2_16BIT) {
        const unsigned v = stored[2 * k] | stored[2 * k + 1] << 8;
        return {static_cast<int>(v & 31) * 8, static_cast<int>(v >> 5 & 31) * 8, static_cast<int>(v >> 10 & 31) * 8, 255};
    }
    if (form == DIRECT_TIM2_24BIT)
        return {stored[3 * k], stored[3 * k + 1], stored[3 * k + 2], 255};
    const uint8_t* p = stored + 4 * k;
    // This form keeps its alpha as stored; the 32-bit TIM2 form below has the same byte order and
    // differs in the alpha rule alone. There 126 becomes 252, while 127 becomes 255 and not 254,
    // and bytes above 128, which random data contains, also give 255.
    if (form == DIRECT_RGBA)
        return {p[0], p[1], p[2], p[3]};
    return {p[0], p[1], p[2], p[3] >= 127 ? 255 : 2 * p[3]};  // stored 0 to 128, 127 on counting as full
}

// Blue, green, red of one colour over the background: (c x a + (255 - a) x background) / 255.
std::vector<int> plain_blend(const std::vector<int>& rgba, BackgroundColour background) {
    // The division drops the remainder, and a wide path must do the same: colour 10 at alpha 100
    // over background 0 is 1000 / 255 = 3, where rounding would give 4. Alpha 255 returns the
    // colour exactly, alpha 0 the background. The result is turned round to blue first, while rgba
    // comes in red first.
    const int a = rgba[3];
    return {(rgba[2] * a + (255 - a) * background.blue) / 255, (rgba[1] * a + (255 - a) * background.green) / 255,
            (rgba[0] * a + (255 - a) * background.red) / 255};
}

// Callers fill the whole buffer with GUARD before the conversion and pass as from the number of
// bytes it may write, so a changed byte at or after from is a write too far.
bool guard_kept(const std::vector<uint8_t>& buffer, size_t from) {
    for (size_t i = from; i < buffer.size(); i++)
        if (buffer[i] != GUARD)
            return false;
    return true;
}

}  // namespace

TEST(PixelPaths, DirectPixelsOfEveryFormMatchThePlainRules) {
    std::mt19937 random(20261220);
    // The trace below takes names[form], so this order has to follow the values of the DIRECT_
    // constants. A form added to the loop needs its name here at the same place.
    const char* names[] = {"RGBA", "16-bit", "24-bit", "32-bit"};
    for (int form : {DIRECT_RGBA, DIRECT_TIM2_16BIT, DIRECT_TIM2_24BIT, DIRECT_TIM2_32BIT})
        for (uint64_t count : COUNTS)
            for (const BackgroundColour& background : BACKGROUNDS) {
                SCOPED_TRACE(std::string(names[form]) + ", " + std::to_string(count) + " pixels, background " +
                             std::to_string(background.red) + "/" + std::to_string(background.green) + "/" +
                             std::to_string(background.blue));
                // One byte in, so that no path counts on aligned memory.
                const std::vector<uint8_t> bytes = random_bytes(1 + count * direct_form_bytes(form), random);
                const uint8_t* stored = bytes.data() + 1;
                // The 32 bytes behind the pixels are there to be hit: a wide store that writes a
                // full register for the last few pixels lands in them and is caught by guard_kept,
                // instead of damaging other memory.
                std::vector<uint8_t> bgr(3 * count + 32, GUARD);
                std::vector<uint8_t> rgba(4 * count + 32, GUARD);
                direct_to_bgr(stored, count, form, background, bgr.data());
                direct_to_rgba(stored, count, form, rgba.data());
                int wrong = 0;
                // Counting stops at five wrong pixels, since a broken path tends to get nearly all
                // of them wrong. ADD_FAILURE does not end the test, so the remaining counts,
                // backgrounds and forms still run.
                for (uint64_t k = 0; k < count && wrong < 5; k++) {
                    const std::vector<int> colour = plain_rgba(stored, form, k);
                    const std::vector<int> blended = plain_blend(colour, background);
                    const std::vector<int> got_bgr = {bgr[3 * k], bgr[3 * k + 1], bgr[3 * k + 2]};
                    const std::vector<int> got_rgba = {rgba[4 * k], rgba[4 * k + 1], rgba[4 * k + 2], rgba[4 * k + 3]};
                    if (got_bgr != blended || got_rgba != colour) {
                        ADD_FAILURE() << "pixel " << k;
                        wrong++;
                    }
                }
                EXPECT_TRUE(guard_kept(bgr, 3 * count)) << "blue, green, red written past the pixels";
                EXPECT_TRUE(guard_kept(rgba, 4 * count)) << "red, green, blue, alpha written past the pixels";
            }
}

struct IndexedCase {
    int kind;
    int width;
    int height;
};
// The sizes mix padded and unpadded BMP rows with 4-bit pictures of odd width and odd pixel count.
// In the 3 x 3 one, nine pixels take five bytes and the second row starts in the middle of a byte.
constexpr IndexedCase INDEXED_CASES[] = {
    {PIXELS_INDEX8, 1, 1},  {PIXELS_INDEX8, 2, 3},  {PIXELS_INDEX8, 3, 2},  {PIXELS_INDEX8, 5, 1},
    {PIXELS_INDEX8, 9, 3},  {PIXELS_INDEX8, 17, 2}, {PIXELS_INDEX8, 33, 7}, {PIXELS_INDEX4, 1, 1},
    {PIXELS_INDEX4, 1, 3},  {PIXELS_INDEX4, 2, 1},  {PIXELS_INDEX4, 3, 3},  {PIXELS_INDEX4, 5, 2},
    {PIXELS_INDEX4, 8, 2},  {PIXELS_INDEX4, 9, 5},  {PIXELS_INDEX4, 33, 7}, {PIXELS_INDEX4, 40, 3},
};

TEST(PixelPaths, IndexedPicturesThatAreNotOpaqueAreBlendedIntoTheirBmpPixelByPixel) {
    std::mt19937 random(4);
    for (const IndexedCase& c : INDEXED_CASES)
        for (const BackgroundColour& background : BACKGROUNDS) {
            SCOPED_TRACE(std::to_string(c.kind) + " colours, " + std::to_string(c.width) + " x " + std::to_string(c.height));
            // The setup puts the background back to white, so the case's own background has to be
            // assigned after it, not before.
            const std::string folder = picture_setup("pixel-paths-indexed", MODE_PICTURES, FORMAT_BMP);
            workspace.background_colour = background;
            set_size(c.width, c.height);
            // Random colours and alphas; entry 0 translucent, so the picture is never opaque.
            const std::vector<uint8_t> entries = random_bytes(4 * 256, random);
            // The random bytes overwrite the whole table, so entry 0 gets its alpha of 100
            // afterwards. A 4-bit picture uses the first 16 entries alone, and entry 0 is among
            // them for both kinds.
            memcpy(palette_in_hand.data(), entries.data(), entries.size());
            palette_in_hand[3] = 100;
            const uint64_t pixels = static_cast<uint64_t>(c.width) * c.height;
            const size_t data_bytes = c.kind == PIXELS_INDEX8 ? pixels : (pixels + 1) / 2;
            std::vector<uint8_t> data = random_bytes(data_bytes, random);
            // Composition gets a writable pointer but must leave the indices as they were. The
            // expected colours below are also worked out from data after the call, so a change
            // there would shift both sides of the comparison.
            const std::vector<uint8_t> as_read = data;
            ASSERT_EQ(compose_picture(main_worker, picture_in_hand, data.data(), data.size(), "I", -1, c.kind, palette_in_hand), 0);
            EXPECT_EQ(data, as_read);

            const std::vector<uint8_t> bmp = file_bytes(folder + "I.BMP");
            // A BMP row is filled up to a multiple of four bytes: 5 pixels take 15 bytes and
            // occupy 16. The file is the 54 bytes of headers and these rows, with no palette,
            // because the blended picture is written in 24 bits.
            const size_t row_bytes = (3 * static_cast<size_t>(c.width) + 3) / 4 * 4;
            ASSERT_EQ(bmp.size(), 54 + row_bytes * c.height);
            int wrong = 0;
            for (uint64_t k = 0; k < pixels && wrong < 5; k++) {
                // TIM2 keeps the first pixel of a pair in the low nibble.
                const unsigned index = c.kind == PIXELS_INDEX8 ? data[k] : (k % 2 == 0 ? data[k / 2] & 0x0F : data[k / 2] >> 4);
                // An entry lies in memory as blue, green, red, alpha, while plain_blend takes red
                // first, hence the turned order in the next call.
                const uint8_t* entry = &palette_in_hand[4 * index];
                const std::vector<int> expected = plain_blend({entry[2], entry[1], entry[0], entry[3]}, background);
                const uint64_t x = k % c.width;
                // BMP rows run from the bottom up. In the 9 x 3 picture rows take 28 bytes and
                // pixel 0 belongs to the third row of the file, at byte 54 + 2 x 28 = 110.
                const uint64_t row_from_bottom = c.height - 1 - k / c.width;
                const uint8_t* got = &bmp[54 + row_from_bottom * row_bytes + 3 * x];
                if (std::vector<int>{got[0], got[1], got[2]} != expected) {
                    ADD_FAILURE() << "pixel " << k;
                    wrong++;
                }
            }
        }
}

TEST(PixelPaths, FourBitRowsOfOddWidthAreCopiedNibbleByNibble) {
    std::mt19937 random(9);
    // Odd widths are the hard case: the rows follow each other without a gap, so every second row
    // starts in a low nibble. At width 3, row 1 begins with nibble 3, the low half of byte 1, and
    // its pixels have to be shifted by four bits.
    for (int width = 1; width <= 75; width += 2) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int rows = 5;
        // The stream of rows, first pixel in the high nibble, and a byte behind it.
        const std::vector<uint8_t> nibbles = random_bytes((static_cast<size_t>(width) * rows + 1) / 2, random);
        const int row_bytes = (width + 1) / 2;
        for (int row = 0; row < rows; row++) {
            std::vector<uint8_t> copied(row_bytes + 16, GUARD);
            index4_copy_row(nibbles.data(), width, row, copied.data());
            // The expected row starts as zeros, so the comparison also demands that the spare low
            // nibble of the last byte is zero and not the first pixel of the next row.
            std::vector<uint8_t> expected(row_bytes, 0);
            for (int x = 0; x < width; x++) {
                const size_t n = static_cast<size_t>(width) * row + x;
                const uint8_t nibble = n % 2 == 0 ? nibbles[n / 2] >> 4 : nibbles[n / 2] & 0x0F;
                expected[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? nibble << 4 : nibble);
            }
            EXPECT_EQ(std::vector<uint8_t>(copied.begin(), copied.begin() + row_bytes), expected) << "row " << row;
            EXPECT_TRUE(guard_kept(copied, row_bytes)) << "row " << row << " written past its bytes";
        }
    }
}
