// Composition: blending, indexed or expanded, the nibble swap, the preview and the writer chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/worker.h"
#include "common/workspace.h"
#include "picture/picture.h"
#include "picture/picture_fixture.h"
#include "picture/screen.h"

namespace {

// Palette entry i: blue i, green 100 + i, red 200 - i (mod 256), opaque.
void numbered_palette() {
    // The three channels of an entry follow different rules, so a wrong index and a wrong channel
    // order both show. Entry 1 is blue 1, green 101, red 199.
    for (int i = 0; i < 256; i++) {
        palette_in_hand[4 * i] = static_cast<uint8_t>(i);
        palette_in_hand[4 * i + 1] = static_cast<uint8_t>(100 + i);
        palette_in_hand[4 * i + 2] = static_cast<uint8_t>(200 - i);
        // Opaque throughout, so an indexed picture stays indexed until a test lowers the alpha of
        // one entry.
        palette_in_hand[4 * i + 3] = 255;
    }
}

}  // namespace

struct BlendCase {
    const char* what;
    BackgroundColour background;
    uint8_t rgba[4];
    // Blue first, the order shared by the screen and the BMP, while the pixel and the background
    // are given red first.
    uint8_t bgr[3];
};
// Red at alpha 128 on white: red stays 255, green and blue are 127 x 255 / 255 = 127. In the last
// case blue is (128 x 51 + 204 x 30) / 255 = 12,648 / 255 = 49.6, which must give 49; rounding
// would give 50.
constexpr BlendCase BLEND_CASES[] = {
    {"red at half alpha on white", {255, 255, 255}, {255, 0, 0, 128}, {127, 127, 255}},
    {"black at alpha 1 on white", {255, 255, 255}, {0, 0, 0, 1}, {254, 254, 254}},
    {"alpha 0 gives the background", {12, 34, 56}, {200, 100, 50, 0}, {56, 34, 12}},
    {"alpha 255 gives the pixel", {12, 34, 56}, {200, 100, 50, 255}, {50, 100, 200}},
    {"the division truncates", {0, 0, 0}, {100, 100, 100, 100}, {39, 39, 39}},
    {"each channel against its own", {10, 20, 30}, {250, 0, 128, 51}, {(128 * 51 + 204 * 30) / 255,
                                                                        (0 * 51 + 204 * 20) / 255,
                                                                        (250 * 51 + 204 * 10) / 255}},
};

TEST(Compose, BlendingAgainstTheBackground) {
    for (const BlendCase& c : BLEND_CASES) {
        SCOPED_TRACE(c.what);
        std::string folder = picture_setup("compose-blend", MODE_PICTURES, FORMAT_BMP);
        workspace.background_colour = c.background;
        set_size(1, 1);
        uint8_t pixel[4] = {c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3]};
        ASSERT_EQ(compose_picture(main_worker, picture_in_hand, pixel, 4, "B", -1, PIXELS_DIRECT, palette_in_hand), 0);
        const std::vector<uint8_t> expected(c.bgr, c.bgr + 3);
        EXPECT_EQ(screen_pixel(0, 0), expected);
        std::vector<uint8_t> bmp = file_bytes(folder + "B.BMP");
        // The headers' 54 bytes, 3 for the pixel and 1 of padding.
        ASSERT_EQ(bmp.size(), 58u);
        EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.begin() + 57), expected);
    }
}

TEST(Compose, TheBackgroundIsReadForEachPicture) {
    picture_setup("compose-background", MODE_VIEW);
    set_size(1, 1);
    // Alpha 0 leaves nothing of the pixel, so the screen shows the background itself, blue first.
    uint8_t pixel[4] = {0, 0, 0, 0};
    workspace.background_colour = {1, 2, 3};
    compose_picture(main_worker, picture_in_hand, pixel, 4, "B", -1, PIXELS_DIRECT, palette_in_hand);
    EXPECT_EQ(screen_pixel(0, 0), (std::vector<uint8_t>{3, 2, 1}));
    // Changed without a new setup in between: a background remembered from the first picture would
    // show here.
    workspace.background_colour = {200, 100, 0};
    compose_picture(main_worker, picture_in_hand, pixel, 4, "B", -1, PIXELS_DIRECT, palette_in_hand);
    EXPECT_EQ(screen_pixel(0, 0), (std::vector<uint8_t>{0, 100, 200}));
}

// Which pictures stay indexed: the bits per pixel of the BMP that is written says.
struct StayCase {
    const char* what;
    int kind;
    int entry;      // the palette entry whose alpha is changed
    uint8_t alpha;
    // 8 or 4 means that the picture kept its colour table, 24 that it was expanded to direct
    // colours and blended.
    int bits;       // of the file written
};
// The limit lies between 253 and 254; a stored alpha of 127 decodes to 254, so it still counts as
// opaque. The table alone decides, not the pixels: entry 200 is used by no pixel here and still
// forces the expansion. A 4-bit picture can reach only entries 0 to 15, so a transparent entry 16
// has no effect.
constexpr StayCase STAY_CASES[] = {
    {"8-bit, all opaque", PIXELS_INDEX8, 0, 255, 8},
    {"8-bit, an alpha of 254 is opaque enough", PIXELS_INDEX8, 77, 254, 8},
    {"8-bit, 253 expands", PIXELS_INDEX8, 77, 253, 24},
    {"8-bit, an unused entry of alpha 0 still expands", PIXELS_INDEX8, 200, 0, 24},
    {"4-bit, entries past 15 do not count", PIXELS_INDEX4, 16, 0, 4},
    {"4-bit, entry 15 counts", PIXELS_INDEX4, 15, 0, 24},
};

TEST(Compose, AnIndexedPictureStaysIndexedOnlyWhenItsColoursAreOpaque) {
    for (const StayCase& c : STAY_CASES) {
        SCOPED_TRACE(c.what);
        std::string folder = picture_setup("compose-stay", MODE_PICTURES, FORMAT_BMP);
        numbered_palette();
        // Must follow numbered_palette, which sets every alpha back to 255.
        palette_in_hand[4 * c.entry + 3] = c.alpha;
        set_size(4, 2);
        // At 8 bits each byte is a pixel of the 4 x 2 picture; at 4 bits only the first four bytes
        // belong to it.
        uint8_t indices[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_EQ(compose_picture(main_worker, picture_in_hand, indices, sizeof indices, "S", -1, c.kind, palette_in_hand), 0);
        std::vector<uint8_t> bmp = file_bytes(folder + "S.BMP");
        ASSERT_GE(bmp.size(), 54u);
        EXPECT_EQ(le16(bmp, 28), static_cast<uint32_t>(c.bits));
    }
}

TEST(Compose, AnExpandedPictureIsBlendedWithItsPaletteColours) {
    std::string folder = picture_setup("compose-expand", MODE_PICTURES, FORMAT_PNG);
    numbered_palette();
    // A single transparent entry is enough to have the whole picture expanded.
    palette_in_hand[4 * 2 + 3] = 0;  // entry 2 transparent
    workspace.background_colour = {0, 0, 0};
    set_size(3, 1);
    uint8_t indices[3] = {1, 2, 3};
    ASSERT_EQ(compose_picture(main_worker, picture_in_hand, indices, sizeof indices, "E", -1, PIXELS_INDEX8, palette_in_hand), 0);
    PngFile png = read_png(folder + "E.PNG");
    EXPECT_EQ(png.colour_type, 6);  // written as red, green, blue, alpha, alpha kept
    // Entry i is written as 200 - i, 100 + i, i and its alpha. Entry 2 gives 198, 102, 2, 0: its
    // colour stays in the file although it is transparent.
    EXPECT_EQ(png.rows[0], (std::vector<uint8_t>{199, 101, 1, 255, 198, 102, 2, 0, 197, 103, 3, 255}));
    EXPECT_EQ(screen_pixel(1, 0), (std::vector<uint8_t>{0, 0, 0}));  // the preview is blended
    // An opaque entry comes through the blending unchanged.
    EXPECT_EQ(screen_pixel(2, 0), palette_bgr(3));
}

TEST(Compose, FourBitDataAreSwappedApartAndPreviewedLeftToRight) {
    picture_setup("compose-swap", MODE_VIEW);
    numbered_palette();
    set_size(4, 1);
    // TIM2 puts the first pixel of a pair in the low nibble, so 0x21 is pixel 1, then pixel 2. The
    // writers want it in the high nibble, hence the swap to 0x12.
    uint8_t data[2] = {0x21, 0x43};  // pixels 1, 2, 3, 4 as TIM2 stores them
    // The caller's bytes stay as they are: a second visit gives the same picture.
    for (int visit = 0; visit < 2; visit++) {
        ASSERT_EQ(compose_picture(main_worker, picture_in_hand, data, sizeof data, "N", -1, PIXELS_INDEX4, palette_in_hand), 0);
        // If the swap stayed in the caller's bytes, the second visit would swap them back and show
        // 2, 1, 4, 3.
        EXPECT_EQ(data[0], 0x21);
        EXPECT_EQ(data[1], 0x43);
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(screen_pixel(x, 0), palette_bgr(x + 1)) << visit << ": " << x;
    }
}

// A 4-bit picture of odd width is one stream of nibbles: row 1 of a 3-wide picture starts in the
// second half of byte 1, and the last pixel sits alone in the last byte.
TEST(Compose, FourBitRowsOfOddWidthFollowOnNibbleByNibble) {
    picture_setup("compose-odd", MODE_VIEW);
    numbered_palette();
    set_size(3, 3);
    // Nine pixels take five bytes; the last has pixel 9 in its low nibble and nothing in the high
    // one.
    uint8_t data[5] = {0x21, 0x43, 0x65, 0x87, 0x09};  // pixels 1 to 9
    ASSERT_EQ(compose_picture(main_worker, picture_in_hand, data, sizeof data, "N", -1, PIXELS_INDEX4, palette_in_hand), 0);
    EXPECT_EQ(data[4], 0x09);  // swapped apart, the last byte too (pixel 9 is drawn)
    // The pixel at x, y is number 1 + 3y + x. Row 1 starts with pixel 4, the high nibble of 0x43,
    // so no row may be taken to start on a whole byte.
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(screen_pixel(x, y), palette_bgr(1 + 3 * y + x)) << x << "," << y;
    // Right of the picture the screen stays black; pixel 4 would appear here if rows were drawn as
    // whole bytes.
    EXPECT_EQ(screen_pixel(3, 0), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(Compose, ThePreviewIsClippedToTheScreenAndClearedToBlack) {
    std::string folder = picture_setup("compose-clip", MODE_PICTURES, FORMAT_BMP);
    // Larger than the 640 x 448 screen in both directions, so columns and rows are both cut.
    set_size(800, 600);
    std::vector<uint8_t> rgba(800 * 600 * 4);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            uint8_t* p = &rgba[4 * (y * 800 + x)];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x + y);
            p[3] = 255;
        }
    ASSERT_EQ(compose_picture(main_worker, picture_in_hand, rgba.data(), rgba.size(), "C", -1, PIXELS_DIRECT, palette_in_hand), 0);
    // The last visible pixel, blue first: 1,086, 447 and 639 mod 256 are 62, 191 and 127. A row
    // step taken from the screen and not from the picture's 800 columns would bring another pixel
    // here.
    EXPECT_EQ(screen_pixel(639, 447), (std::vector<uint8_t>{static_cast<uint8_t>(639 + 447), 447 & 0xFF, 639 & 0xFF}));
    std::vector<uint8_t> bmp = file_bytes(folder + "C.BMP");
    EXPECT_EQ(le32(bmp, 18), 800u);  // the writer gets the whole picture
    EXPECT_EQ(le32(bmp, 22), 600u);

    // A small picture after it: top-left, on black.
    memset(screen_buffer, 0x55, SCREEN_BUFFER_BYTES);
    // The whole buffer was just filled with 0x55, so black around the small picture can come only
    // from the clearing done for this one.
    set_size(2, 2);
    uint8_t small[16];
    memset(small, 0xFF, sizeof small);
    ASSERT_EQ(compose_picture(main_worker, picture_in_hand, small, sizeof small, "C", -1, PIXELS_DIRECT, palette_in_hand), 0);
    EXPECT_EQ(screen_pixel(1, 1), (std::vector<uint8_t>{255, 255, 255}));
    // The neighbours to the right and below, then the far corner: the clearing covers the whole
    // visible area, not only the picture's surroundings.
    EXPECT_EQ(screen_pixel(2, 0), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(screen_pixel(0, 2), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(screen_pixel(639, 447), (std::vector<uint8_t>{0, 0, 0}));
    // Nothing past the 640 x 448 area is touched.
    EXPECT_EQ(screen_buffer[SCREEN_ROW_BYTES * SCREEN_HEIGHT], 0x55);
}

// A front end without a window (the command line) asks for no preview: the screen is left as it
// was, the files are the same bytes, and the front end is still told of each picture.
TEST(Compose, WithoutAPreviewTheScreenIsUntouchedAndTheFilesTheSame) {
    struct Picture {
        const char* what;
        int kind;
        int width;
        int height;
        // Because 0 stands for no entry, a case cannot make entry 0 translucent.
        uint8_t translucent_entry;  // 0: every colour opaque
    };
    const Picture pictures[] = {
        {"direct, larger than the screen", PIXELS_DIRECT, 700, 3, 0},
        {"8-bit, opaque", PIXELS_INDEX8, 5, 3, 0},
        {"8-bit, expanded", PIXELS_INDEX8, 5, 3, 4},
        {"4-bit of odd width, opaque", PIXELS_INDEX4, 5, 3, 0},
        {"4-bit, expanded", PIXELS_INDEX4, 6, 2, 7},
    };
    for (const Picture& p : pictures) {
        for (int format : {FORMAT_BMP, FORMAT_PNG}) {
            SCOPED_TRACE(std::string(p.what) + (format == FORMAT_BMP ? " BMP" : " PNG"));
            const uint64_t count = static_cast<uint64_t>(p.width) * p.height;
            // Direct pixels come with four bytes each, alpha included. The 5 x 3 picture at 4 bits
            // has 15 pixels in 8 bytes.
            const std::vector<uint8_t> source = counting_bytes(p.kind == PIXELS_DIRECT  ? 4 * count
                                                               : p.kind == PIXELS_INDEX8 ? count
                                                                                         : (count + 1) / 2);
            // Indexed by the preview flag: files[0] is written without a preview, files[1] with
            // one.
            std::vector<uint8_t> files[2];
            for (bool preview : {true, false}) {
                std::string folder = picture_setup("compose-no-preview", MODE_PICTURES, format);
                workspace.show_preview = preview;
                numbered_palette();
                if (p.translucent_entry != 0)
                    palette_in_hand[4 * p.translucent_entry + 3] = 100;
                set_size(p.width, p.height);
                memset(screen_buffer, 0x55, SCREEN_BUFFER_BYTES);
                // A new copy for each round, so both files come from the same bytes whatever the
                // first round did to its own.
                std::vector<uint8_t> pixels = source;
                ASSERT_EQ(compose_picture(main_worker, picture_in_hand, pixels.data(), pixels.size(), "Q", -1, p.kind, palette_in_hand), 0);
                // The front end is told once in either case; the count starts again with each
                // picture_setup.
                EXPECT_EQ(screens_shown(), 1);
                const std::vector<std::string> names = files_in(folder);
                ASSERT_EQ(names.size(), 1u);
                files[preview] = file_bytes(folder + names[0]);
                // The number of bytes that still hold the marker. Without a preview it must be the
                // full size of the buffer, so even one stray byte fails the test.
                const size_t untouched = std::count(screen_buffer,
                                                    screen_buffer + SCREEN_BUFFER_BYTES, 0x55);
                if (preview)  // the last row of the screen is cleared to black
                    EXPECT_EQ(screen_pixel(SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1), (std::vector<uint8_t>{0, 0, 0}));
                else
                    EXPECT_EQ(untouched, SCREEN_BUFFER_BYTES);
            }
            // Two empty files would also be equal, so this check gives the next one its meaning.
            EXPECT_FALSE(files[1].empty());
            EXPECT_EQ(files[0], files[1]);
        }
    }
}

TEST(Compose, ViewingShowsEachPictureAndWritesNothing) {
    std::string folder = picture_setup("compose-view", MODE_VIEW, FORMAT_PNG);
    numbered_palette();
    set_size(2, 2);
    uint8_t direct[16] = {};
    uint8_t indexed[4] = {1, 2, 3, 4};
    // An output format is set, but the viewing mode decides: both calls succeed and reach the
    // screen without a file.
    EXPECT_EQ(compose_picture(main_worker, picture_in_hand, direct, sizeof direct, "V", -1, PIXELS_DIRECT, palette_in_hand), 0);
    EXPECT_EQ(compose_picture(main_worker, picture_in_hand, indexed, sizeof indexed, "V", 0, PIXELS_INDEX8, palette_in_hand), 0);
    EXPECT_EQ(screens_shown(), 2);
    EXPECT_TRUE(files_in(folder).empty());
}

TEST(Compose, PngKeepsTheAlphaWhileTheScreenShowsItBlended) {
    std::string folder = picture_setup("compose-png", MODE_PICTURES, FORMAT_PNG);
    set_size(2, 1);
    uint8_t rgba[8] = {255, 0, 0, 128, 0, 255, 0, 0};
    ASSERT_EQ(compose_picture(main_worker, picture_in_hand, rgba, sizeof rgba, "P", -1, PIXELS_DIRECT, palette_in_hand), 0);
    PngFile png = read_png(folder + "P.PNG");
    // The PNG takes the pixels as they came, red first, with the green of the fully transparent
    // pixel kept.
    EXPECT_EQ(png.rows[0], std::vector<uint8_t>(rgba, rgba + 8));
    // picture_setup leaves a white background: red at alpha 128 gives 127, 127, 255, and the
    // transparent pixel beside it becomes pure white.
    EXPECT_EQ(screen_pixel(0, 0), (std::vector<uint8_t>{127, 127, 255}));
    EXPECT_EQ(screen_pixel(1, 0), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(screens_shown(), 1);
}

TEST(Compose, PixelsShortOfThePictureAreSkipped) {
    std::string folder = picture_setup("compose-short", MODE_PICTURES, FORMAT_BMP);
    set_size(3, 3);
    uint8_t bytes[36] = {};
    // Each size is one byte short of 36, 9 and 5. The result is 0 and not the -1 that write_bmp
    // gives for short pixels, so a damaged picture does not end the caller's run.
    EXPECT_EQ(compose_picture(main_worker, picture_in_hand, bytes, 35, "S", -1, PIXELS_DIRECT, palette_in_hand), 0);
    EXPECT_EQ(compose_picture(main_worker, picture_in_hand, bytes, 8, "S", -1, PIXELS_INDEX8, palette_in_hand), 0);
    EXPECT_EQ(compose_picture(main_worker, picture_in_hand, bytes, 4, "S", -1, PIXELS_INDEX4, palette_in_hand), 0);
    EXPECT_EQ(screens_shown(), 0);
    EXPECT_TRUE(files_in(folder).empty());
    // Each picture passed over leaves an entry of its own, although nothing was shown or written.
    EXPECT_EQ(picture_skips().size(), 3u);
    // Five bytes are just enough for nine 4-bit pixels, so the limit itself is accepted.
    EXPECT_EQ(compose_picture(main_worker, picture_in_hand, bytes, 5, "S", -1, PIXELS_INDEX4, palette_in_hand), 0);
}

TEST(Compose, AFailedWriterFailsThePicture) {
    picture_setup("compose-fail", MODE_PICTURES, FORMAT_BMP);
    // Replaced after picture_setup, so the output path now leads to a folder that does not exist
    // and the writer cannot create its file.
    strcpy(workspace.program_directory, "/nonexistent-folder-for-the-test/");
    set_size(2, 2);
    uint8_t rgba[16] = {};
    EXPECT_EQ(compose_picture(main_worker, picture_in_hand, rgba, sizeof rgba, "F", -1, PIXELS_DIRECT, palette_in_hand), -1);
    // The same again for the other writer. Unlike short pixels, a failed write is passed on as -1.
    workspace.output_format = FORMAT_PNG;
    EXPECT_EQ(compose_picture(main_worker, picture_in_hand, rgba, sizeof rgba, "F", -1, PIXELS_DIRECT, palette_in_hand), -1);
}

// A 4-bit picture shorter than a BMP row's padding: the padding still takes the bytes behind its
// data as they were read, the picture's own byte swapped.
TEST(Compose, FourBitPaddingTakesTheBytesBehindAsRead) {
    std::string folder = picture_setup("compose-pad", MODE_PICTURES, FORMAT_BMP);
    numbered_palette();
    set_size(1, 1);
    // A 1 x 1 picture owns one byte, but a BMP row has four, so three bytes of padding are taken
    // from the start of this buffer and run past the picture's own data.
    uint8_t data[4] = {0x21, 0x77, 0x88, 0x99};  // the picture's byte, then what follows it
    // The size passed covers all four bytes, which is what lets the padding reach the bytes behind
    // the picture.
    ASSERT_EQ(compose_picture(main_worker, picture_in_hand, data, sizeof data, "P", -1, PIXELS_INDEX4, palette_in_hand), 0);
    EXPECT_EQ(data[0], 0x21);
    std::vector<uint8_t> bmp = file_bytes(folder + "P.BMP");
    // The picture's byte is swapped to 0x12. The row keeps pixel 1 and clears the spare nibble,
    // giving 0x10; the padding repeats the buffer from its start, 0x12, 0x77, 0x88. The fourth
    // byte, 0x99, is not needed.
    ASSERT_EQ(bmp.size(), 54u + 64 + 4);
    // The row: pixel 1 and a spare zero nibble, then three bytes of padding.
    EXPECT_EQ(std::vector<uint8_t>(bmp.end() - 4, bmp.end()), (std::vector<uint8_t>{0x10, 0x12, 0x77, 0x88}));
}
