// TIM2 files laid out by hand, apart from the fixture builder: the zero-size step taken once per
// picture, indexed data found from the picture's end across a longer header, and previews of
// indexed pictures wider and taller than the screen.
#include <gtest/gtest.h>

#include <cstring>

#include "common/worker.h"
#include "common/workspace.h"
#include "picture/picture.h"
#include "picture/picture_fixture.h"
#include "picture/screen.h"

namespace {

void put_le(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; i++)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 16-byte file header: "TIM2", version 4, the picture count at 6.
std::vector<uint8_t> tim2_header(int pictures) {
    std::vector<uint8_t> file(16, 0);
    memcpy(file.data(), "TIM2", 4);
    file[4] = 4;
    file[6] = static_cast<uint8_t>(pictures);
    return file;
}

// A picture header at `at` (the file grown to hold it): 0(4) total, 4(4) CLUT size, 8(4) image
// size, 12(2) header size, 18 CLUT type, 19 image type, 20(2) width, 22(2) height.
void picture_header(std::vector<uint8_t>& file, size_t at, uint32_t total, uint32_t clut_size, uint32_t image_size,
                    int header_size, int clut_type, int image_type, int width, int height) {
    if (file.size() < at + 48)
        file.resize(at + 48, 0);
    put_le(file, at + 0, total, 4);
    put_le(file, at + 4, clut_size, 4);
    put_le(file, at + 8, image_size, 4);
    put_le(file, at + 12, static_cast<uint32_t>(header_size), 2);
    file[at + 18] = static_cast<uint8_t>(clut_type);
    file[at + 19] = static_cast<uint8_t>(image_type);
    put_le(file, at + 20, static_cast<uint32_t>(width), 2);
    put_le(file, at + 22, static_cast<uint32_t>(height), 2);
}

int read(std::vector<uint8_t>& file, int picture_index) {
    return read_tim2(main_worker, file.data(), file.size(), main_worker.work_buffer, WORK_BUFFER_BYTES, "H", picture_index);
}

// Palette entry i: blue i, green 3i, red 255 - i, opaque.
void numbered_palette() {
    for (int i = 0; i < 256; i++) {
        palette_in_hand[4 * i] = static_cast<uint8_t>(i);
        palette_in_hand[4 * i + 1] = static_cast<uint8_t>(3 * i);
        palette_in_hand[4 * i + 2] = static_cast<uint8_t>(255 - i);
        palette_in_hand[4 * i + 3] = 255;
    }
}

}  // namespace

// Bytes 16 to 127 are zero and the header at 128 states a total size of 0 as well: the first picture
// is read at 128 all the same, and the second, found from there, steps once more to 240.
TEST(Tim2Conformance, TheZeroSizeStepIsTakenOncePerPicture) {
    std::string folder = picture_setup("conformance-step", MODE_PICTURES, FORMAT_PNG);
    std::vector<uint8_t> file = tim2_header(2);
    picture_header(file, 128, 0, 0, 4, 48, 0, 3, 1, 1);
    file.resize(176 + 4, 0);
    put_le(file, 176, 0x801E140A, 4);  // red 10, green 20, blue 30, alpha 128
    picture_header(file, 240, 52, 0, 4, 48, 0, 3, 1, 1);
    file.resize(288 + 4, 0);
    put_le(file, 288, 0x403C3228, 4);  // red 40, green 50, blue 60, alpha 64
    ASSERT_EQ(read(file, 0), 0);
    ASSERT_EQ(files_in(folder), (std::vector<std::string>{"H000.PNG", "H001.PNG"}));
    int w, h;
    EXPECT_EQ(png_rgba(folder + "H000.PNG", w, h), (std::vector<uint8_t>{10, 20, 30, 255}));
    EXPECT_EQ(png_rgba(folder + "H001.PNG", w, h), (std::vector<uint8_t>{40, 50, 60, 128}));
}

// A header of 64 bytes and 16 bytes of other data before the index data: the colour table is the
// last S bytes of the picture and the index data the I bytes before it.
TEST(Tim2Conformance, IndexedDataAreFoundFromThePicturesEnd) {
    struct Case {
        int image_type;
        int clut_type;
        int width;
        std::vector<uint8_t> indices;  // as stored
        uint32_t clut_size;
        std::vector<std::vector<uint8_t>> rows;  // of the PNG
    };
    const Case cases[] = {
        {5, 0x83, 3, {7, 1, 250, 0, 9, 33}, 1024, {{7, 1, 250}, {0, 9, 33}}},
        {4, 0x01, 4, {0x21, 0x43, 0xF0, 0x5E}, 32, {{0x12, 0x34}, {0x0F, 0xE5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image_type);
        std::string folder = picture_setup("conformance-end", MODE_PICTURES, FORMAT_PNG);
        const uint32_t image_size = static_cast<uint32_t>(c.indices.size());
        const uint32_t total = 64 + 16 + image_size + c.clut_size;
        std::vector<uint8_t> file = tim2_header(1);
        picture_header(file, 16, total, c.clut_size, image_size, 64, c.clut_type, c.image_type, c.width, 2);
        file.resize(16 + 64 + 16, 0xFF);  // the rest of the header, then data that are not the picture's
        file.insert(file.end(), c.indices.begin(), c.indices.end());
        for (uint32_t i = 0; i < c.clut_size; i++)  // every colour opaque: the picture stays indexed
            file.push_back(c.clut_type == 0x01 ? (i % 2 == 0 ? static_cast<uint8_t>(i) : 0x80)
                                               : (i % 4 == 3 ? 128 : static_cast<uint8_t>(i / 4)));
        ASSERT_EQ(read(file, -1), 0);
        PngFile png = read_png(folder + "H.PNG");
        ASSERT_TRUE(png.read);
        EXPECT_EQ(png.colour_type, 3);
        EXPECT_EQ(png.rows, c.rows);
    }
}

// A 4-bit picture 700 pixels wide: row y of the preview starts at byte 350 y, and 320 bytes give the
// 640 columns shown; the file holds all 700.
TEST(ComposeConformance, WideFourBitPicturesArePreviewedRowByRow) {
    std::string folder = picture_setup("conformance-wide4", MODE_PICTURES, FORMAT_PNG);
    numbered_palette();
    const int width = 700, height = 3;
    auto index_of = [](int k) { return (k * 5 + k / 700) & 15; };
    std::vector<uint8_t> data(width * height / 2);
    for (size_t m = 0; m < data.size(); m++)  // first pixel of a pair in the low nibble, as stored
        data[m] = static_cast<uint8_t>(index_of(2 * static_cast<int>(m)) | index_of(2 * static_cast<int>(m) + 1) << 4);
    picture_in_hand.width = width;
    picture_in_hand.height = height;
    ASSERT_EQ(compose_picture(main_worker, picture_in_hand, data.data(), data.size(), "W", -1, PIXELS_INDEX4, palette_in_hand), 0);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++)
            ASSERT_EQ(screen_pixel(x, y), palette_bgr(index_of(width * y + x))) << x << "," << y;
    EXPECT_EQ(screen_pixel(0, height), (std::vector<uint8_t>{0, 0, 0}));
    PngFile png = read_png(folder + "W.PNG");
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.bit_depth, 4);
    ASSERT_EQ(png.rows.size(), 3u);
    EXPECT_EQ(png.rows[2].front(), index_of(1400) << 4 | index_of(1401));
}

// An 8-bit picture of 650 x 450: the preview shows its top-left 640 x 448 pixels, the BMP all of it.
TEST(ComposeConformance, LargeEightBitPicturesAreClippedToTheScreen) {
    std::string folder = picture_setup("conformance-large8", MODE_PICTURES, FORMAT_BMP);
    numbered_palette();
    const int width = 650, height = 450;
    auto index_of = [](int k) { return (k * 3 + k / 650) & 255; };
    std::vector<uint8_t> data(width * height);
    for (size_t k = 0; k < data.size(); k++)
        data[k] = static_cast<uint8_t>(index_of(static_cast<int>(k)));
    picture_in_hand.width = width;
    picture_in_hand.height = height;
    ASSERT_EQ(compose_picture(main_worker, picture_in_hand, data.data(), data.size(), "L", -1, PIXELS_INDEX8, palette_in_hand), 0);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++)
            ASSERT_EQ(screen_pixel(x, y), palette_bgr(index_of(width * y + x))) << x << "," << y;
    std::vector<uint8_t> bmp = file_bytes(folder + "L.BMP");
    EXPECT_EQ(bmp.size(), 1078u + 450u * 652u);
    EXPECT_EQ(le32(bmp, 18), 650u);
    EXPECT_EQ(le32(bmp, 22), 450u);
}
