// The edited-picture reader on files made in code: our own writers' files back exactly, PNG of every
// colour type and depth, BMP layouts, and hostile, cut or changed bytes refused with their reason.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "common/worker.h"
#include "edited_file_builder.h"
#include "picture/edited_picture_reader.h"
#include "picture/picture.h"
#include "picture/picture_fixture.h"

namespace {

// A picture of exactly this many pixels must still be read: the 256 × 256 one in
// SixteenBitSamplesRound has 65536. The refusals below that quote "65536 pixels allowed" follow
// this value, so changing it means changing those texts too.
constexpr uint64_t PIXEL_LIMIT = 1 << 16;

// The bytes in a buffer of exactly their size, so that a read past them is caught by the sanitizer.
int read_bytes(const std::vector<uint8_t>& bytes, EditedPicture& picture, std::string& reason,
         uint64_t limit = PIXEL_LIMIT) {
    // A vector may own more memory than its size, and a read into that spare part could go
    // unnoticed, so the bytes move to an allocation of their own. An empty file gets one byte of
    // storage, but the reader is still told that the length is 0.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    return read_edited_picture(exact.get(), bytes.size(), limit, picture, reason);
}

// EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value.
// After a failed read the caller therefore goes on with whatever the picture holds, and its own
// checks on sizes have to stop it before it indexes into the pixels.
EditedPicture read_ok(const std::vector<uint8_t>& bytes) {
    EditedPicture picture;
    std::string reason;
    EXPECT_EQ(read_bytes(bytes, picture, reason), 0) << reason;
    return picture;
}

// Besides the -1, a refused read must leave the caller's picture empty, with no pixels, no indices
// and width 0, so that a half-decoded picture cannot pass for a result. The reason goes back to
// the caller, which looks for its expected text in it.
std::string refusal(const std::vector<uint8_t>& bytes, uint64_t limit = PIXEL_LIMIT) {
    EditedPicture picture;
    std::string reason;
    EXPECT_EQ(read_bytes(bytes, picture, reason, limit), -1);
    EXPECT_TRUE(picture.rgba.empty() && picture.indices.empty() && picture.width == 0);
    return reason;
}

// A picture's sizes agree with its dimensions, and its colours with its indices.
void expect_whole(const EditedPicture& p) {
    // The width is widened first so that the product is computed in size_t, not int.
    const size_t pixels = static_cast<size_t>(p.width) * p.height;
    // A fatal ASSERT in this helper leaves the helper alone; the test that called it carries on.
    // The size checks come first because the loop below indexes the vectors by pixel.
    ASSERT_GT(pixels, 0u);
    ASSERT_EQ(p.rgba.size(), 4 * pixels);
    if (!p.indexed)
        return;
    ASSERT_EQ(p.indices.size(), pixels);
    for (size_t i = 0; i < pixels; i++) {
        // The palette has four bytes an entry, so index 5 of a 6-entry palette gives 20 < 24 and
        // passes, while index 6 gives 24 and fails. This must hold before the comparison below
        // reads those four bytes.
        ASSERT_LT(4u * p.indices[i], p.palette_rgba.size());
        ASSERT_EQ(0, memcmp(&p.rgba[4 * i], &p.palette_rgba[4 * p.indices[i]], 4));
    }
}

// Vectors compare by length and content, so two pictures match only if pixels, indices and palette
// agree byte for byte along with the kind, size and flags.
bool same_picture(const EditedPicture& a, const EditedPicture& b) {
    return a.kind == b.kind && a.width == b.width && a.height == b.height && a.rgba == b.rgba &&
           a.has_alpha == b.has_alpha && a.indexed == b.indexed && a.indices == b.indices &&
           a.palette_rgba == b.palette_rgba;
}

// A 5 × 3 8-bit BMP of a 6-entry colour table, bottom-up: picture row y holds indices (x + 2y) % 6.
BmpFields index8_fields() {
    // Several refusal texts below depend on these numbers. Picture row 0 holds 0, 1, 2, 3, 4, so
    // with the table cut to 4 colours the pixel named is (4, 0), with index 4.
    BmpFields f;
    f.width = 5;
    f.height = 3;
    f.bits = 8;
    f.colours_used = 6;
    // Table entries are stored blue, green, red and a spare byte, so entry 2 is {20, 102, 248, 0}
    // and reads as red 248, green 102, blue 20.
    for (int i = 0; i < 6; i++)
        f.table.insert(f.table.end(), {static_cast<uint8_t>(10 * i), static_cast<uint8_t>(100 + i),
                                       static_cast<uint8_t>(250 - i), 0});
    // r counts rows as they lie in the file and y as they are seen, from the top. The first file
    // row is y = 2, whose indices (x + 4) % 6 are 4, 5, 0, 1, 2; three zero bytes then pad it to
    // 8, since BMP rows end on a multiple of four bytes.
    for (int r = 0; r < 3; r++) {
        const int y = 2 - r;
        for (int x = 0; x < 8; x++)
            f.data.push_back(x < 5 ? static_cast<uint8_t>((x + 2 * y) % 6) : 0);
    }
    return f;
}

// A 3 × 2 24-bit BMP: pixel (x, y) is red 10x + y, green 100 + x, blue 200 + y.
BmpFields direct24_fields() {
    // The bit depth and compression stay at the builder's defaults, and the row data below are
    // laid out for 24 bits uncompressed. Callers that change the depth keep these data as they
    // are.
    BmpFields f;
    f.width = 3;
    f.height = 2;
    for (int r = 0; r < 2; r++) {
        const int y = 1 - r;
        for (int x = 0; x < 3; x++)
            f.data.insert(f.data.end(), {static_cast<uint8_t>(200 + y), static_cast<uint8_t>(100 + x),
                                         static_cast<uint8_t>(10 * x + y)});
        // Three pixels of three bytes make 9, and three more bring the row to 12, a multiple of
        // four.
        f.data.insert(f.data.end(), 3, 0);
    }
    return f;
}

// The pixels of direct24_fields as the reader should give them: rows from the top, red first,
// opaque, without padding. The two formulas must be changed together.
std::vector<uint8_t> direct24_rgba() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            rgba.insert(rgba.end(), {static_cast<uint8_t>(10 * x + y), static_cast<uint8_t>(100 + x),
                                     static_cast<uint8_t>(200 + y), 255});
    return rgba;
}

// Writes the high byte first, as PNG does: 0x7FFFFFF0 becomes 7F FF FF F0. The four bytes must
// already exist, since the vector is not grown.
void put_be32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The IHDR chunk's fields changed and its CRC made right again: 8(4) length, 12(4) "IHDR", 16(4)
// width, 20(4) height, 24 bit depth, 25 colour type, 26 compression, 27 filter, 28 interlace, 29(4) CRC.
std::vector<uint8_t> with_ihdr(std::vector<uint8_t> png, uint32_t width, uint32_t height, int depth = -1) {
    // The file is taken by value, so the caller's copy stays as it was and can serve further
    // cases. A depth of -1 leaves the depth byte alone.
    put_be32(png, 16, width);
    put_be32(png, 20, height);
    if (depth >= 0)
        png[24] = static_cast<uint8_t>(depth);
    // A PNG chunk's CRC covers its name and data but not its length: 4 + 13 = 17 bytes from offset
    // 12. Without this step a changed header would be refused for its checksum, and the case would
    // not reach the check on the field it is about.
    put_be32(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

// The 15 samples run 0, 7, 3, 10, 6 in the first row and use each of the 11 palette entries. Pixel
// (1, 0) having index 7 is what the case with a palette cut to 5 colours relies on.
PngFields palette_png_fields() {
    PngFields f;
    f.width = 5;
    f.height = 3;
    f.bit_depth = 4;
    f.colour_type = PNG_COLOR_TYPE_PALETTE;
    for (int i = 0; i < 15; i++)
        f.samples.push_back(static_cast<uint16_t>(i * 7 % 11));
    for (int i = 0; i < 11; i++)
        f.palette.insert(f.palette.end(), {static_cast<uint8_t>(20 * i), static_cast<uint8_t>(255 - i), 77});
    // Shorter than the palette on purpose: a tRNS chunk may stop early, and entries 4 to 10 are
    // then opaque.
    f.transparency = {0, 128, 255, 9};
    return f;
}

}  // namespace

// Files from the project's own writers come back with the indices, colours and pixels written.
TEST(EditedPictureReader, OwnWritersFilesComeBackExactly) {
    // The palette is a global that the writers are handed below, filled blue first. Green wraps at
    // 256, so entry 100 gets 300 - 256 = 44. With the alpha at 255 throughout, the indexed PNGs
    // are expected back with has_alpha false.
    for (int i = 0; i < 256; i++) {
        palette_in_hand[4 * i] = static_cast<uint8_t>(i);            // blue
        palette_in_hand[4 * i + 1] = static_cast<uint8_t>(3 * i);    // green
        palette_in_hand[4 * i + 2] = static_cast<uint8_t>(255 - i);  // red
        palette_in_hand[4 * i + 3] = 255;
    }
    struct WriterCase { int format; int kind; int width; int height; };
    // The widths are odd so that rows do not fill whole units: 7 four-bit pixels take three and a
    // half bytes, and 5 pixels of one or three bytes need padding in a BMP.
    constexpr WriterCase CASES[] = {
        {FORMAT_BMP, PIXELS_INDEX4, 7, 3}, {FORMAT_BMP, PIXELS_INDEX8, 5, 3}, {FORMAT_BMP, PIXELS_DIRECT, 5, 3},
        {FORMAT_PNG, PIXELS_INDEX4, 7, 3}, {FORMAT_PNG, PIXELS_INDEX8, 5, 3}, {FORMAT_PNG, PIXELS_DIRECT, 5, 3},
    };
    for (const WriterCase& c : CASES) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", kind " << c.kind);
        const size_t pixels = static_cast<size_t>(c.width) * c.height;
        // Indices of every value the kind has; direct pixels of distinct channels.
        std::vector<uint8_t> indices(pixels), data;
        // With 21 pixels and an odd step, the four-bit indices go through all 16 values. The 15
        // eight-bit ones run from 3 to 157 without a repeat, so a swapped pixel or row shows.
        for (size_t i = 0; i < pixels; i++)
            indices[i] = static_cast<uint8_t>((i * 11 + 3) % (c.kind == PIXELS_INDEX4 ? 16 : 256));
        if (c.kind == PIXELS_INDEX4) {
            // Two pixels share a byte, the first in the high half: indices 3 and 14 become 0x3E.
            // The packing runs on across rows, so 21 pixels take 11 bytes and the first pixel of
            // the second row lands in the low half of byte 3.
            data.assign((pixels + 1) / 2, 0);
            for (size_t i = 0; i < pixels; i++)
                data[i / 2] |= static_cast<uint8_t>(indices[i] << (i % 2 == 0 ? 4 : 0));
        } else if (c.kind == PIXELS_INDEX8) {
            data = indices;
        } else {
            // The channels get different formulas so that an exchange of two of them cannot go
            // unseen. The BMP writer is handed blue, green, red and the PNG writer red, green,
            // blue, alpha.
            for (size_t i = 0; i < pixels; i++) {
                const uint8_t r = static_cast<uint8_t>(i * 13), g = static_cast<uint8_t>(100 + i),
                              b = static_cast<uint8_t>(250 - 3 * i), a = static_cast<uint8_t>(i * 17);
                if (c.format == FORMAT_BMP)
                    data.insert(data.end(), {b, g, r});
                else
                    data.insert(data.end(), {r, g, b, a});
            }
        }
        const std::string folder = picture_setup("edited-own", MODE_PICTURES, c.format);
        set_size(c.width, c.height);
        const int written = c.format == FORMAT_BMP
                                ? write_bmp(main_worker, picture_in_hand, data.data(), data.size(), "W", -1, c.kind, palette_in_hand)
                                : write_png(main_worker, picture_in_hand, data.data(), data.size(), "W", -1, c.kind, palette_in_hand);
        ASSERT_EQ(written, 0);
        // The file's name is taken from the folder, not assumed; at(0) throws if the writer
        // reported success but left nothing there.
        const EditedPicture p = read_ok(file_bytes(folder + files_in(folder).at(0)));
        expect_whole(p);
        EXPECT_EQ(p.kind, c.format == FORMAT_BMP ? EditedFileKind::BMP : EditedFileKind::PNG);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.has_alpha, c.format == FORMAT_PNG && c.kind == PIXELS_DIRECT);
        EXPECT_EQ(p.indexed, c.kind != PIXELS_DIRECT);
        if (c.kind != PIXELS_DIRECT) {
            EXPECT_EQ(p.indices, indices);
            // For the indexed kinds the constant's value doubles as the number of palette entries,
            // here and in the loop below. The expected colours swap palette_in_hand's blue-first
            // order to red first.
            ASSERT_EQ(p.palette_rgba.size(), 4u * c.kind);
            for (int i = 0; i < c.kind; i++)
                EXPECT_EQ(std::vector<uint8_t>(&p.palette_rgba[4 * i], &p.palette_rgba[4 * i + 4]),
                          (std::vector<uint8_t>{palette_in_hand[4 * i + 2], palette_in_hand[4 * i + 1],
                                                palette_in_hand[4 * i], 255}));
        } else {
            for (size_t i = 0; i < pixels; i++) {
                // Points back into what the writer was given, at three bytes a pixel for BMP and
                // four for PNG, so the expectation does not pass through the reader. A BMP's
                // pixels are expected opaque.
                const uint8_t* want = &data[(c.format == FORMAT_BMP ? 3 : 4) * i];
                const std::vector<uint8_t> expected =
                    c.format == FORMAT_BMP ? std::vector<uint8_t>{want[2], want[1], want[0], 255}
                                           : std::vector<uint8_t>{want[0], want[1], want[2], want[3]};
                ASSERT_EQ(std::vector<uint8_t>(&p.rgba[4 * i], &p.rgba[4 * i + 4]), expected) << i;
            }
        }
    }
}

// Every colour type and bit depth libpng writes, plain and interlaced: samples below 8 bits spread
// to 8 (v × 255 / (2^bits − 1)), 16-bit ones rounded to 8, tRNS as alpha.
TEST(EditedPictureReader, PngOfEveryColourTypeAndDepth) {
    // The colour types are PNG's own numbers: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB
    // with alpha. Types 4 and 6 have no tRNS case because PNG does not allow that chunk with an
    // alpha channel.
    struct PngCase { int colour_type; int bit_depth; bool transparency; };
    constexpr PngCase CASES[] = {
        {0, 1, false}, {0, 2, false}, {0, 4, false}, {0, 8, false}, {0, 16, false}, {0, 8, true}, {0, 16, true},
        {2, 8, false}, {2, 16, false}, {2, 8, true}, {2, 16, true},
        {3, 1, false}, {3, 2, false}, {3, 4, false}, {3, 8, false}, {3, 8, true}, {3, 2, true},
        {4, 8, false}, {4, 16, false}, {6, 8, false}, {6, 16, false},
    };
    // Nine pixels do not fill whole bytes at 1, 2 or 4 bits, so rows end in unused bits, and 9 × 7
    // is large enough for all seven interlace passes to hold pixels.
    constexpr int WIDTH = 9, HEIGHT = 7;
    for (const PngCase& c : CASES) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << "colour type " << c.colour_type << ", " << c.bit_depth << " bits"
                                            << (c.transparency ? ", tRNS" : "") << (interlaced ? ", interlaced" : ""));
            PngFields f;
            f.width = WIDTH;
            f.height = HEIGHT;
            f.bit_depth = c.bit_depth;
            f.colour_type = c.colour_type;
            f.interlaced = interlaced;
            const int channels = c.colour_type == 2 ? 3 : c.colour_type == 6 ? 4 : c.colour_type == 4 ? 2 : 1;
            const uint32_t top = (1u << c.bit_depth) - 1;
            // A palette gets at most 12 entries and no more than the depth can address: 2 at 1
            // bit, 4 at 2 bits, 12 at 4 and 8 bits.
            const int entries = c.colour_type == 3 ? static_cast<int>(top < 12 ? top + 1 : 12) : 0;
            for (int i = 0; i < WIDTH * HEIGHT * channels; i++) {
                // The multiplier is odd and the range a power of two, so values do not repeat
                // until the range is used up; at 16 bits all samples of a picture differ. For a
                // palette picture the remainder by entries keeps the indices inside the palette.
                const uint32_t v = (static_cast<uint32_t>(i) * 40503u + 7u) % (top + 1);
                f.samples.push_back(static_cast<uint16_t>(entries > 0 ? v % entries : v));
            }
            for (int i = 0; i < entries; i++)
                f.palette.insert(f.palette.end(), {static_cast<uint8_t>(i * 21), static_cast<uint8_t>(250 - i),
                                                   static_cast<uint8_t>(i * i)});
            // The transparent colour is taken from the picture itself, pixel 4 for grey and pixel
            // 1 for RGB, so at least one pixel must come out clear. For a palette the list holds
            // alphas instead, for entries 0 and 1, and the others are opaque.
            if (c.transparency) {
                if (c.colour_type == 3)
                    f.transparency = {0, 64};
                else if (c.colour_type == 0)
                    f.transparency = {f.samples[4]};
                else
                    f.transparency = {f.samples[3], f.samples[4], f.samples[5]};
            }
            const std::vector<uint8_t> file = png_file(f);
            // A builder that failed must not be mistaken for a reader that did.
            ASSERT_FALSE(file.empty());
            const EditedPicture p = read_ok(file);
            expect_whole(p);
            EXPECT_EQ(p.kind, EditedFileKind::PNG);
            ASSERT_EQ(p.width, WIDTH);
            ASSERT_EQ(p.height, HEIGHT);
            EXPECT_EQ(p.has_alpha, c.transparency || c.colour_type == 4 || c.colour_type == 6);
            EXPECT_EQ(p.indexed, c.colour_type == 3);
            // Below 16 bits the division is exact, since 1, 3, 15 and 255 all divide 255: a 2-bit
            // 2 gives 170 and a 4-bit 9 gives 153. At 16 bits half the divisor is added to round,
            // so 0x8000 gives 8388607 / 65535 = 128.
            auto eight = [&](uint32_t v) {
                return static_cast<uint8_t>(c.bit_depth == 16 ? (v * 255 + 32767) / 65535 : v * 255 / top);
            };
            for (int i = 0; i < WIDTH * HEIGHT; i++) {
                const uint16_t* s = &f.samples[static_cast<size_t>(i) * channels];
                std::vector<uint8_t> want;
                if (c.colour_type == 3) {
                    // The index itself is checked before the colour, because two palette entries
                    // of the same colour would hide a wrong index.
                    ASSERT_EQ(p.indices[i], s[0]);
                    const uint8_t* e = &f.palette[3 * s[0]];
                    want = {e[0], e[1], e[2], static_cast<uint8_t>(s[0] < f.transparency.size() ? f.transparency[s[0]] : 255)};
                } else if (channels <= 2) {
                    // tRNS is matched against the sample as stored, before it is brought to 8
                    // bits. Matching afterwards would also clear 16-bit pixels that merely round
                    // to the same byte.
                    const bool clear = c.transparency && s[0] == f.transparency[0];
                    want = {eight(s[0]), eight(s[0]), eight(s[0]),
                            channels == 2 ? eight(s[1]) : static_cast<uint8_t>(clear ? 0 : 255)};
                } else {
                    // The three samples must match together; a pixel that shares one or two of
                    // them with the transparent colour stays opaque.
                    const bool clear = c.transparency && s[0] == f.transparency[0] && s[1] == f.transparency[1] &&
                                       s[2] == f.transparency[2];
                    want = {eight(s[0]), eight(s[1]), eight(s[2]),
                            channels == 4 ? eight(s[3]) : static_cast<uint8_t>(clear ? 0 : 255)};
                }
                ASSERT_EQ(std::vector<uint8_t>(&p.rgba[4 * i], &p.rgba[4 * i + 4]), want) << "pixel " << i;
            }
        }
    }
}

// BMP layouts no peer here writes: 16-bit without masks (5 bits each), narrow masks, a 32-bit file's
// fourth byte, 2-bit pixels, the OS/2 headers, and RLE with moves, absolute runs and unreached pixels.
TEST(EditedPictureReader, BmpLayoutsMadeInCode) {
    struct LayoutCase {
        const char* name;
        BmpFields fields;
        std::vector<uint8_t> rgba;  // from the top
    };
    BmpFields rgb555;
    rgb555.width = 2;
    rgb555.height = 1;
    rgb555.bits = 16;
    // Pixels are little-endian, so 1F 7C is 0x7C1F. Without masks red is the top five of the low
    // 15 bits. Spread to 8 bits, 31 becomes 255 and 1 becomes 255 / 31, rounded to 8.
    rgb555.data = {0x1F, 0x7C, 0x21, 0x04};  // 0x7C1F: red 31, blue 31; 0x0421: 1, 1, 1
    BmpFields argb4444 = rgb555;
    argb4444.compression = 3;
    argb4444.masks = {0x0F00, 0x00F0, 0x000F};
    // The top four bits of 0xF84F lie in none of the three masks and must not leak into a colour.
    // Four-bit values spread by 17, so 8, 4, 15 come out as 136, 68, 255.
    argb4444.data = {0x4F, 0xF8, 0x21, 0x03};  // 0xF84F: 8, 4, 15; 0x0321: 3, 2, 1
    BmpFields bgrx;
    bgrx.width = 2;
    bgrx.height = 1;
    bgrx.bits = 32;
    bgrx.data = {1, 2, 3, 0, 4, 5, 6, 200};  // the fourth byte says nothing
    BmpFields two_bits;
    two_bits.width = 5;
    two_bits.height = 1;
    two_bits.bits = 2;
    two_bits.table = {0, 0, 0, 0, 1, 2, 3, 0, 40, 50, 60, 0, 255, 255, 255, 0};
    // Pixels fill a byte from its high bits: 0x1B is 00 01 10 11. The fifth pixel takes the top
    // two bits of the next byte, and the row is padded to four bytes.
    two_bits.data = {0x1B, 0x80, 0, 0};  // 0, 1, 2, 3, then 2
    BmpFields os2_core;
    os2_core.header_bytes = 12;
    os2_core.width = 3;
    os2_core.height = 1;
    os2_core.bits = 1;
    // The 12-byte header goes with table entries that have no spare byte. Reading them four bytes
    // apart would shift the second colour, which must be red 70, green 80, blue 90.
    os2_core.table = {9, 8, 7, 90, 80, 70};  // 3-byte entries
    os2_core.data = {0xA0, 0, 0, 0};          // 1, 0, 1
    BmpFields os2_v2 = direct24_fields();
    os2_v2.header_bytes = 64;
    // RLE8 of a 4 × 3 picture, bottom-up: a run, an absolute run, a move over the rest of row 0 and
    // into row 2, where a run cut at the row's end finishes the picture.
    BmpFields rle8;
    rle8.width = 4;
    rle8.height = 3;
    rle8.bits = 8;
    rle8.compression = 1;
    rle8.table = {0, 0, 0, 0, 10, 20, 30, 0, 40, 50, 60, 0};
    // Pixels that the data step over or never reach take index 0. From the top the picture is 0 0
    // 0 2, then 2 1 2 0, then 1 1 0 0. The final run of 6 starts at x 3 in a row of 4, and what
    // does not fit must not spill into another row.
    rle8.data = {2, 1, 0, 0,          // file row 0: 1, 1, end of row
                 0, 3, 2, 1, 2, 0,    // file row 1: 2, 1, 2 as they stand (padded), then
                 0, 2, 0, 1,          // a move up a row, staying at x 3:
                 6, 2, 0, 1};         // 2 × 6, cut to the one pixel left; end of picture
    // The same picture top-down in RLE4: two alternating indices, an odd absolute run.
    BmpFields rle4;
    rle4.width = 5;
    rle4.height = -2;
    rle4.bits = 4;
    rle4.compression = 2;
    rle4.table = rle8.table;
    // A run's byte holds two indices used in turn, so five of 0x12 give 1, 2, 1, 2, 1. The
    // absolute run's three indices take two bytes, already an even number, so no padding byte
    // follows as it does after three indices in RLE8.
    rle4.data = {5, 0x12, 0, 0,          // row 0: 1, 2, 1, 2, 1
                 0, 3, 0x21, 0x10, 0, 1};  // row 1: 2, 1, 1 as they stand; the rest 0; end
    const std::vector<uint8_t> c0 = {0, 0, 0, 255}, c1 = {30, 20, 10, 255}, c2 = {60, 50, 40, 255};
    auto join = [](std::initializer_list<std::vector<uint8_t>> pixels) {
        std::vector<uint8_t> all;
        for (const auto& p : pixels)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // Expected pixels are written by hand from the top in red, green, blue, alpha order, whichever
    // way the file's rows run.
    const std::vector<LayoutCase> cases = {
        {"16-bit 555", rgb555, {255, 0, 255, 255, 8, 8, 8, 255}},
        {"16-bit 4444 masks", argb4444, {136, 68, 255, 255, 51, 34, 17, 255}},
        {"32-bit, fourth byte", bgrx, {3, 2, 1, 255, 6, 5, 4, 255}},
        {"2-bit", two_bits, {0, 0, 0, 255, 3, 2, 1, 255, 60, 50, 40, 255, 255, 255, 255, 255, 60, 50, 40, 255}},
        {"OS/2 core, 1-bit", os2_core, {70, 80, 90, 255, 7, 8, 9, 255, 70, 80, 90, 255}},
        {"OS/2 2.x", os2_v2, direct24_rgba()},
        {"RLE8", rle8, join({c0, c0, c0, c2, c2, c1, c2, c0, c1, c1, c0, c0})},
        {"RLE4, top-down", rle4, join({c1, c2, c1, c2, c1, c2, c1, c1, c0, c0})},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EditedPicture p = read_ok(bmp_file(c.fields));
        expect_whole(p);
        EXPECT_EQ(p.kind, EditedFileKind::BMP);
        EXPECT_EQ(p.width, c.fields.width);
        // A negative height marks rows stored from the top; the picture's own height must come
        // back positive.
        EXPECT_EQ(p.height, std::abs(c.fields.height));
        EXPECT_FALSE(p.has_alpha);
        EXPECT_EQ(p.indexed, c.fields.bits <= 8);
        EXPECT_EQ(p.rgba, c.rgba);
    }
}

// Files that cannot be taken, each with what the reason says.
TEST(EditedPictureReader, HostileFilesAreRefusedWithTheirReason) {
    struct HostileCase {
        const char* name;
        std::function<std::vector<uint8_t>()> file;
        const char* reason;  // a part of the reason
    };
    // Changes the fields before the file is built, for headers that are wrong in themselves.
    auto index8 = [](const std::function<void(BmpFields&)>& change) {
        BmpFields f = index8_fields();
        change(f);
        return bmp_file(f);
    };
    // Changes the finished bytes instead, for cuts and for offsets and sizes that contradict the
    // rest of the file.
    auto index8_bytes = [](const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> bytes = bmp_file(index8_fields());
        change(bytes);
        return bytes;
    };
    // Little-endian, as BMP fields are. The cases use offset 10, where the pixel data's position
    // stands, and offset 14, the header's size.
    auto field = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; i++)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    const std::vector<uint8_t> png = png_file(palette_png_fields());
    const std::vector<HostileCase> cases = {
        {"empty", [] { return std::vector<uint8_t>{}; }, "an empty file"},
        {"text", [] { return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}; }, "not a BMP or PNG file"},
        {"JPEG", [] { return std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}; }, "a JPEG file"},
        {"GIF", [] { return std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 1, 0}; }, "a GIF file"},
        {"TIFF", [] { return std::vector<uint8_t>{'I', 'I', '*', 0, 8, 0, 0, 0}; }, "a TIFF file"},
        {"WebP", [] { return std::vector<uint8_t>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}; }, "a WebP file"},
        {"TIM2", [] { return std::vector<uint8_t>{'T', 'I', 'M', '2', 4, 0, 1, 0}; }, "a TIM2 file"},
        {"OS/2 bitmap array", [] { return std::vector<uint8_t>{'B', 'A', 40, 0, 0, 0}; }, "an OS/2 bitmap array"},
        {"BMP signature only", [] { return std::vector<uint8_t>{'B', 'M'}; }, "cut short in its header"},
        {"header size 41", [&] { return index8_bytes([&](auto& b) { field(b, 14, 41); }); }, "header of 41 bytes"},
        {"header size past the file", [&] { return index8_bytes([&](auto& b) { field(b, 14, 124); b.resize(100); }); },
         "cut short in its header"},
        {"header size 2^32 - 1", [&] { return index8_bytes([&](auto& b) { field(b, 14, 0xFFFFFFFF); }); }, "header of"},
        {"width 0", [&] { return index8([](BmpFields& f) { f.width = 0; }); }, "a BMP of 0 × 3 pixels"},
        {"width negative", [&] { return index8([](BmpFields& f) { f.width = -5; }); }, "a BMP of -5 × 3 pixels"},
        {"height 0", [&] { return index8([](BmpFields& f) { f.height = 0; }); }, "a BMP of 5 × 0 pixels"},
        {"height -2^31", [&] { return index8([](BmpFields& f) { f.height = INT32_MIN; }); }, "× -2147483648 pixels"},
        {"huge", [&] { return index8([](BmpFields& f) { f.width = f.height = 0x7FFFFFFF; }); },
         "a picture of 2147483647 × 2147483647 pixels, more than the 65536 pixels allowed"},
        {"huge top-down", [&] { return index8([](BmpFields& f) { f.width = 0x10000; f.height = -0x10000; }); },
         "more than the 65536 pixels allowed"},
        {"bits 0", [&] { return index8([](BmpFields& f) { f.bits = 0; }); }, "0 bits per pixel"},
        {"bits 3", [&] { return index8([](BmpFields& f) { f.bits = 3; }); }, "3 bits per pixel"},
        {"bits 64", [&] { return index8([](BmpFields& f) { f.bits = 64; }); }, "64 bits per pixel"},
        {"bits 65535", [&] { return index8([](BmpFields& f) { f.bits = 0xFFFF; }); }, "65535 bits per pixel"},
        {"RLE8 of 4 bits", [&] { return index8([](BmpFields& f) { f.bits = 4; f.compression = 1; }); },
         "4 bits per pixel with compression 1"},
        {"bit fields of 24 bits", [&] { return index8([](BmpFields& f) { f.bits = 24; f.compression = 3; }); },
         "24 bits per pixel with compression 3"},
        {"JPEG inside", [&] { return index8([](BmpFields& f) { f.compression = 4; }); }, "a BMP holding a JPEG picture"},
        {"PNG inside", [&] { return index8([](BmpFields& f) { f.compression = 5; }); }, "a BMP holding a PNG picture"},
        {"CMYK", [&] { return index8([](BmpFields& f) { f.compression = 11; }); }, "a CMYK BMP"},
        {"compression 2^32 - 1", [&] { return index8([](BmpFields& f) { f.compression = 0xFFFFFFFF; }); },
         "compression 4294967295"},
        {"OS/2 Huffman", [&] { return index8([](BmpFields& f) { f.header_bytes = 64; f.bits = 1; f.compression = 3; }); },
         "Huffman"},
        {"scattered mask", [&] {
             BmpFields f = direct24_fields();
             f.bits = 16;
             f.compression = 3;
             // 0xF00F has bits set in two separate groups, 0 to 3 and 12 to 15. Green and blue are
             // proper single runs, so the refusal has to name red.
             f.masks = {0xF00F, 0x00F0, 0x0F00};
             return bmp_file(f);
         }, "red mask 0x0000F00F is not one run of bits"},
        {"masks past the file", [&] {
             BmpFields f;
             f.width = 1;
             f.height = 1;
             f.bits = 16;
             f.compression = 3;
             std::vector<uint8_t> bytes = bmp_file(f);
             // The three four-byte masks fill bytes 54 to 65, so a file of 60 bytes ends in the
             // middle of the second one.
             bytes.resize(60);
             return bytes;
         }, "cut short in its colour masks"},
        {"data offset inside the headers", [&] { return index8_bytes([&](auto& b) { field(b, 10, 20); }); },
         "pixel data (at byte 20) start inside its headers"},
        {"data offset past the end", [&] { return index8_bytes([&](auto& b) { field(b, 10, 0xFFFFFFF0); }); },
         "start past the end of the file"},
        {"no colour table", [&] { return index8([](BmpFields& f) { f.table.clear(); f.colours_used = 0; }); },
         "a palette BMP without a colour table"},
        {"index past the table", [&] { return index8([](BmpFields& f) { f.colours_used = 4; f.table.resize(16); }); },
         "pixel (4, 0) has colour index 4, past the palette's 4 colours"},
        {"rows cut short", [&] { return index8_bytes([](auto& b) { b.resize(b.size() - 4); }); },
         "pixel rows run past the end of the file"},
        {"rows for a huge height", [&] { return index8([](BmpFields& f) { f.height = 4000; }); },
         "pixel rows run past the end of the file"},
        {"RLE ends before the last row", [&] {
             // Two file rows of five pixels are complete and the third has not begun, with no end
             // marker. The reason counts rows from 1 in file order and names the last one the data
             // got to.
             return index8([](BmpFields& f) { f.compression = 1; f.data = {5, 1, 0, 0, 5, 2}; });
         }, "RLE data end in row 2 of 3"},
        {"RLE absolute run past the end", [&] {
             // The absolute run promises 200 indices where two bytes remain, so the length must be
             // held against the data left before copying.
             return index8([](BmpFields& f) { f.compression = 1; f.data = {0, 200, 1, 2}; });
         }, "RLE data end in row 1 of 3"},
        {"RLE move past the end", [&] { return index8([](BmpFields& f) { f.compression = 1; f.data = {0, 2, 1}; }); },
         "RLE data end in row 1 of 3"},
        {"RLE index past the table", [&] {
             // The bad run lies in the first file row, which is the bottom of the picture, and the
             // reason gives the position as seen from the top: row 2, not row 0.
             return index8([](BmpFields& f) { f.compression = 1; f.data = {5, 9, 0, 1}; });
         }, "pixel (0, 2) has colour index 9, past the palette's 6 colours"},
        {"PNG signature only", [&] { return std::vector<uint8_t>(png.begin(), png.begin() + 8); },
         "a PNG file libpng cannot read"},
        {"PNG IHDR CRC", [&] { std::vector<uint8_t> b = png; b[30] ^= 1; return b; }, "IHDR: CRC error"},
        {"PNG huge", [&] { return with_ihdr(png, 0x7FFFFFFF, 0x7FFFFFFF); },
         "a picture of 2147483647 × 2147483647 pixels, more than the 65536 pixels allowed"},
        {"PNG width 0", [&] { return with_ihdr(png, 0, 3); }, "a PNG file libpng cannot read"},
        {"PNG width 2^31", [&] { return with_ihdr(png, 0x80000000, 1); }, "a PNG file libpng cannot read"},
        {"PNG bit depth 3", [&] { return with_ihdr(png, 5, 3, 3); }, "a PNG file libpng cannot read"},
        {"PNG index past the palette", [&] {
             PngFields f = palette_png_fields();
             f.palette.resize(3 * 5);
             f.transparency.clear();
             return png_file(f);
         }, "pixel (1, 0) has colour index 7, past the palette's 5 colours"},
        {"PNG chunk longer than the file", [&] {
             std::vector<uint8_t> b = png;
             // Offset 33 is where the chunk after IHDR starts: 8 bytes of signature, then 4 + 4 +
             // 13 + 4. The length stays below PNG's own limit of 2^31 - 1, so it is wrong only
             // because the file is shorter.
             put_be32(b, 33, 0x7FFFFFF0);
             return b;
         }, "a PNG file libpng cannot read"},
        {"PNG without IDAT", [&] {
             // The first 33 bytes are the signature and the whole IHDR. A well-formed IEND follows
             // directly, so the file ends properly but holds neither palette nor pixel data.
             std::vector<uint8_t> b(png.begin(), png.begin() + 33);
             const uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
             b.insert(b.end(), iend, iend + sizeof iend);
             return b;
         }, "a PNG file libpng cannot read"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // refusal also checks the return value and the emptied picture, so these hold for each
        // case before its text is compared. Only a part of the reason is matched, which leaves the
        // wording around it free.
        const std::string reason = refusal(c.file());
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

// The limit on pixels is held against the file's stated size before any pixel is decoded.
TEST(EditedPictureReader, PixelLimitIsExact) {
    const std::vector<uint8_t> bmp = bmp_file(index8_fields());
    const std::vector<uint8_t> png = png_file(palette_png_fields());
    for (const std::vector<uint8_t>* file : {&bmp, &png}) {
        EditedPicture picture;
        std::string reason;
        // Both pictures have 5 × 3 = 15 pixels: a limit of 15 lets them through and 14 does not,
        // so the comparison must be "more than", not "at least".
        EXPECT_EQ(read_bytes(*file, picture, reason, 15), 0) << reason;
        EXPECT_NE(refusal(*file, 14).find("a picture of 5 × 3 pixels, more than the 14 pixels allowed"),
                  std::string::npos);
    }
}

namespace {

// Valid files of each path through the readers.
std::vector<std::vector<uint8_t>> valid_files() {
    BmpFields top_down = direct24_fields();
    top_down.height = -2;
    BmpFields rle8 = index8_fields();
    rle8.compression = 1;
    // Three pixels of index 1, a move one to the right, then an absolute run of four that begins
    // on the row's last pixel, so one of its indices fits. A full row of index 5 follows, and the
    // end marker leaves the third file row unreached.
    rle8.data = {3, 1, 0, 2, 1, 0, 0, 4, 1, 2, 3, 4, 0, 0, 5, 5, 0, 1};
    BmpFields masks;
    masks.header_bytes = 124;
    masks.width = 3;
    masks.height = 1;
    masks.bits = 32;
    masks.compression = 3;
    // The masks put red in the highest byte, so bytes 1, 2, 3, 4 read as red 4, green 3, blue 2,
    // with the lowest byte under the fourth mask. This takes the reader through masks in another
    // order than the usual blue, green, red.
    masks.masks = {0xFF000000, 0xFF0000, 0xFF00, 0xFF};
    masks.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    PngFields interlaced;
    interlaced.width = 6;
    interlaced.height = 5;
    interlaced.bit_depth = 16;
    interlaced.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    interlaced.interlaced = true;
    // The samples pass 65535 and wrap, which is harmless here: the tests using these files compare
    // a reading with the whole file's or check its consistency, not these values.
    for (int i = 0; i < 6 * 5 * 4; i++)
        interlaced.samples.push_back(static_cast<uint16_t>(i * 997));
    return {bmp_file(index8_fields()), bmp_file(top_down), bmp_file(rle8), bmp_file(masks),
            png_file(palette_png_fields()), png_file(interlaced)};
}

}  // namespace

// A file cut anywhere is refused with a reason, unless what is cut off holds no pixel (a last row's
// padding, the chunks after a PNG's pixel data): then the picture is the whole file's.
TEST(EditedPictureReader, EveryPrefixIsRefusedOrWhole) {
    for (const std::vector<uint8_t>& file : valid_files()) {
        const EditedPicture whole = read_ok(file);
        expect_whole(whole);
        // n starts at 0 and stops one short of the full length, so the empty file is tried and the
        // whole one is not. read_bytes gives each prefix its own allocation, so a read beyond the
        // cut leaves that allocation even though the whole file has bytes there.
        for (size_t n = 0; n < file.size(); n++) {
            SCOPED_TRACE(testing::Message() << "the first " << n << " of " << file.size() << " bytes");
            EditedPicture picture;
            std::string reason;
            if (read_bytes(std::vector<uint8_t>(file.begin(), file.begin() + n), picture, reason) == 0)
                ASSERT_TRUE(same_picture(picture, whole));
            else
                ASSERT_FALSE(reason.empty());
        }
    }
}

// Any byte of a file changed to any of a few values gives either a whole picture or a reason; the
// sanitizer build sees that nothing is read outside the bytes.
TEST(EditedPictureReader, ChangedBytesGiveAPictureOrAReason) {
    for (const std::vector<uint8_t>& file : valid_files()) {
        for (size_t at = 0; at < file.size(); at++) {
            // In the top byte of a signed little-endian field 0x7F gives a huge positive number
            // and 0x80 a negative one, so widths and heights reach both extremes. PIXEL_LIMIT
            // keeps such sizes from being decoded.
            for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                SCOPED_TRACE(testing::Message() << "byte " << at << " set to " << int{value});
                std::vector<uint8_t> changed = file;
                changed[at] = value;
                EditedPicture picture;
                std::string reason;
                // A changed byte may make another valid picture, a different colour for instance,
                // so the result is not compared with the original. It must still agree with
                // itself, above all with no index past the palette.
                if (read_bytes(changed, picture, reason) == 0)
                    expect_whole(picture);
                else
                    ASSERT_FALSE(reason.empty());
            }
        }
    }
}

// Every 16-bit value comes to 8 bits rounded, v × 255 / 65535 to the nearest.
TEST(EditedPictureReader, SixteenBitSamplesRound) {
    PngFields f;
    f.width = 256;
    f.height = 256;
    f.bit_depth = 16;
    // One sample a pixel, so pixel v has the value v and the 65536 values fill the picture
    // exactly, right at PIXEL_LIMIT.
    for (uint32_t v = 0; v < 65536; v++)
        f.samples.push_back(static_cast<uint16_t>(v));
    const EditedPicture p = read_ok(png_file(f));
    ASSERT_EQ(p.rgba.size(), 4u << 16);
    for (uint32_t v = 0; v < 65536; v++)
        ASSERT_EQ(p.rgba[4 * v], (v * 255 + 32767) / 65535) << v;
}

// Interlaced pictures so small that some of the seven passes hold no pixel.
TEST(EditedPictureReader, InterlacedPicturesOfFewPixels) {
    // A 1 × 1 picture has pixels in the first pass alone. 5 × 1 uses passes 1, 2, 4 and 6, and 1 ×
    // 9 uses 1, 3, 5 and 7. An empty pass has no rows in the data, so a reader that expected some
    // would lose its place.
    constexpr int SIZES[][2] = {{1, 1}, {2, 3}, {5, 1}, {1, 9}, {3, 2}};
    for (const auto& size : SIZES) {
        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
        PngFields f;
        f.width = size[0];
        f.height = size[1];
        f.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
        f.interlaced = true;
        for (int i = 0; i < 4 * size[0] * size[1]; i++)
            f.samples.push_back(static_cast<uint16_t>((i * 53 + 9) % 256));
        const EditedPicture p = read_ok(png_file(f));
        // Eight-bit RGBA samples are already in the reader's own layout, so the whole picture can
        // be compared at once, its length included.
        ASSERT_EQ(p.rgba, std::vector<uint8_t>(f.samples.begin(), f.samples.end()));
    }
}
