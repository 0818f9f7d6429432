// The BMP writer: header fields, row order and padding, colour tables, 4-bit rows of odd width,
// files read back by ImageMagick, and writes that fail.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "picture/picture.h"
#include "common/output_name.h"
#include "picture/picture_fixture.h"

namespace {

// Writes one picture into the folder from picture_setup and returns the file's bytes. It uses
// palette_in_hand as the calling test left it. The check is an EXPECT because an ASSERT returns
// without a value and cannot stand in a function that returns one. An index of -1 leaves the name
// without a number: W.BMP.
std::vector<uint8_t> write(int kind, int width, int height, const std::vector<uint8_t>& pixels) {
    std::string folder = picture_setup("bmp", MODE_PICTURES, FORMAT_BMP);
    set_size(width, height);
    EXPECT_EQ(write_bmp(main_worker, picture_in_hand, pixels.data(), pixels.size(), "W", -1, kind, palette_in_hand), 0);
    return file_bytes(folder + "W.BMP");
}

}  // namespace

struct SizeCase {
    int kind;
    int width;
    int height;
    uint32_t file_size;
    // The headers' 54 bytes plus 4 for each colour: 54 + 16 x 4 = 118, and 54 + 256 x 4 = 1078.
    uint32_t data_offset;
    int bits;
    uint32_t colours;
    // Pixel bytes rounded up to a multiple of 4: five direct pixels take 15 bytes and fill 16, ten
    // 4-bit pixels take 5 and fill 8.
    size_t row_bytes;  // with padding
};
// The direct widths 4, 5, 6 and 7 need 0, 1, 2 and 3 bytes of padding, so each possible remainder
// is met. The file size is the data offset plus height times row bytes: 1078 + 10 x 32 = 1398.
constexpr SizeCase SIZE_CASES[] = {
    {PIXELS_DIRECT, 2, 2, 70, 54, 24, 0, 8},
    {PIXELS_DIRECT, 4, 3, 54 + 3 * 12, 54, 24, 0, 12},
    {PIXELS_DIRECT, 5, 3, 54 + 3 * 16, 54, 24, 0, 16},
    {PIXELS_DIRECT, 6, 3, 54 + 3 * 20, 54, 24, 0, 20},
    {PIXELS_DIRECT, 7, 3, 54 + 3 * 24, 54, 24, 0, 24},
    {PIXELS_INDEX8, 30, 10, 1398, 1078, 8, 256, 32},
    {PIXELS_INDEX8, 1, 1, 1082, 1078, 8, 256, 4},
    {PIXELS_INDEX4, 10, 4, 150, 118, 4, 16, 8},
    {PIXELS_INDEX4, 8, 3, 118 + 12, 118, 4, 16, 4},
    {PIXELS_INDEX4, 7, 3, 118 + 12, 118, 4, 16, 4},  // rows of 4 bytes: 3 and a half, then padding
    {PIXELS_INDEX4, 9, 2, 118 + 16, 118, 4, 16, 8},
};

TEST(BmpWriter, HeaderFieldsAndFileSizes) {
    for (const SizeCase& c : SIZE_CASES) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.width << " x " << c.height);
        // Three bytes for each pixel are enough for the direct kind and more than the indexed
        // kinds need; the surplus must not lengthen the file.
        std::vector<uint8_t> pixels = counting_bytes(static_cast<size_t>(c.width) * c.height * 3);
        std::vector<uint8_t> bmp = write(c.kind, c.width, c.height, pixels);
        // Stops here on a wrong size, since the checks below index into the bytes.
        ASSERT_EQ(bmp.size(), c.file_size);
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        EXPECT_EQ(le32(bmp, 2), c.file_size);
        EXPECT_EQ(le32(bmp, 6), 0u);
        EXPECT_EQ(le32(bmp, 10), c.data_offset);
        EXPECT_EQ(le32(bmp, 14), 40u);
        EXPECT_EQ(le32(bmp, 18), static_cast<uint32_t>(c.width));
        // A positive height tells readers of a BMP that the bottom row comes first.
        EXPECT_EQ(le32(bmp, 22), static_cast<uint32_t>(c.height));
        EXPECT_EQ(le16(bmp, 26), 1u);
        EXPECT_EQ(le16(bmp, 28), static_cast<uint32_t>(c.bits));
        // Compression, image size, the two resolutions and the count of important colours. Zero is
        // valid for the size because the pixels are not compressed.
        for (size_t at : {30, 34, 38, 42, 50})
            EXPECT_EQ(le32(bmp, at), 0u) << at;
        // Zero for 24-bit files, which carry no colour table.
        EXPECT_EQ(le32(bmp, 46), c.colours);
        EXPECT_EQ((c.file_size - c.data_offset) / c.height, c.row_bytes);
    }
}

TEST(BmpWriter, RowsGoBottomUpPaddedWithTheFirstBytesOfThePicture) {
    // 2 x 2: bottom row, two bytes from the start of the top row, top row, the same two bytes.
    const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Two pixels make 6 bytes, so each row needs 2 more to reach 8. Direct pixels arrive as blue,
    // green, red with the top row first, and their bytes go into the file unchanged.
    std::vector<uint8_t> bmp = write(PIXELS_DIRECT, 2, 2, pixels);
    const std::vector<uint8_t> rows = {7, 8, 9, 10, 11, 12, 1, 2, 1, 2, 3, 4, 5, 6, 1, 2};
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.end()), rows);

    // 256 colours, 3 x 2: rows of 3 index bytes and one padding byte.
    bmp = write(PIXELS_INDEX8, 3, 2, {21, 22, 23, 24, 25, 26});
    // The pixel data start behind the headers and a full table of 256 entries.
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 1078, bmp.end()),
              (std::vector<uint8_t>{24, 25, 26, 21, 21, 22, 23, 21}));
}

TEST(BmpWriter, TheColourTableIsThePaletteAsStored) {
    // The four bytes of entry i are i, i + 60, i + 120 and i + 180 (mod 256), so exchanged bytes
    // within an entry or a table shifted by one would both show.
    for (int i = 0; i < 256; i++)
        for (int b = 0; b < 4; b++)
            palette_in_hand[4 * i + b] = static_cast<uint8_t>(i + 60 * b);
    std::vector<uint8_t> bmp = write(PIXELS_INDEX4, 8, 1, {0x01, 0x23, 0x45, 0x67});
    ASSERT_EQ(bmp.size(), 118u + 4);
    // A 4-bit file takes only the first 16 entries, 64 bytes, of the 256 in the palette.
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.begin() + 118),
              std::vector<uint8_t>(palette_in_hand.begin(), palette_in_hand.begin() + 64));
    bmp = write(PIXELS_INDEX8, 4, 1, {0, 1, 2, 3});
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.begin() + 1078),
              std::vector<uint8_t>(palette_in_hand.begin(), palette_in_hand.end()));
}

// 4-bit pictures of odd width come as one nibble stream; each file row starts on a whole byte and
// ends in a zero nibble.
TEST(BmpWriter, FourBitRowsOfOddWidthKeepEveryPixel) {
    // 3 x 3, pixels 1 to 9, first of a pair in the high nibble.
    std::vector<uint8_t> bmp = write(PIXELS_INDEX4, 3, 3, {0x12, 0x34, 0x56, 0x78, 0x90});
    // Three pixels take 2 bytes, and padding brings the row to 4. The middle row starts with pixel
    // 4, the low nibble of 0x34, so its nibbles all move by half a byte: 4, 5, 6 become 0x45 0x60.
    // The bottom row starts at a whole byte and is copied as 0x78 0x90.
    ASSERT_EQ(bmp.size(), 118u + 3 * 4);
    // Padding: the first 2 bytes of the picture.
    const std::vector<uint8_t> rows = {0x78, 0x90, 0x12, 0x34, 0x45, 0x60, 0x12, 0x34, 0x12, 0x30, 0x12, 0x34};
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 118, bmp.end()), rows);
}

TEST(BmpWriter, ANameTakenInTheJobGetsASuffixAndTheNextJobReplacesTheFile) {
    std::string folder = picture_setup("bmp-again", MODE_PICTURES, FORMAT_BMP);
    set_size(3, 1);
    std::vector<uint8_t> first = counting_bytes(9), second(9, 0xEE), third(9, 0x11);
    // The index 3 becomes three digits behind the name: A003.
    ASSERT_EQ(write_bmp(main_worker, picture_in_hand, first.data(), first.size(), "A", 3, PIXELS_DIRECT, palette_in_hand), 0);
    ASSERT_EQ(write_bmp(main_worker, picture_in_hand, second.data(), second.size(), "A", 3, PIXELS_DIRECT, palette_in_hand), 0);
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"A003.BMP", "A003~2.BMP"}));
    // Byte 54 is the first of the pixel data; it tells which of the two pictures each file holds,
    // and so that the later one took the suffix.
    EXPECT_EQ(file_bytes(folder + "A003.BMP")[54], first[0]);
    EXPECT_EQ(file_bytes(folder + "A003~2.BMP")[54], 0xEE);
    EXPECT_EQ(workspace.files_written, 2);
    // Forgets the names given out but leaves the files on the disc. Without this call the name
    // A003 would still count as taken, and the third picture would not replace the file.
    output_names_clear();  // the next job
    ASSERT_EQ(write_bmp(main_worker, picture_in_hand, third.data(), third.size(), "A", 3, PIXELS_DIRECT, palette_in_hand), 0);
    std::vector<uint8_t> bmp = file_bytes(folder + "A003.BMP");
    // Nine bytes of pixels padded to 12: the old file was replaced, not extended.
    EXPECT_EQ(bmp.size(), 54u + 12);
    EXPECT_EQ(bmp[54], 0x11);
}

TEST(BmpWriter, PixelsShortOfThePictureWriteNothing) {
    std::string folder = picture_setup("bmp-short", MODE_PICTURES, FORMAT_BMP);
    set_size(3, 3);
    std::vector<uint8_t> pixels(27);
    // Each size is one byte short. The 3 x 3 picture needs 27 bytes direct, 9 at 8 bits and 5 at 4
    // bits, where nine nibbles round up to five bytes. Only the size passed counts; the buffer
    // behind it is longer.
    EXPECT_EQ(write_bmp(main_worker, picture_in_hand, pixels.data(), 26, "S", -1, PIXELS_DIRECT, palette_in_hand), -1);
    EXPECT_EQ(write_bmp(main_worker, picture_in_hand, pixels.data(), 8, "S", -1, PIXELS_INDEX8, palette_in_hand), -1);
    EXPECT_EQ(write_bmp(main_worker, picture_in_hand, pixels.data(), 4, "S", -1, PIXELS_INDEX4, palette_in_hand), -1);
    EXPECT_TRUE(files_in(folder).empty());
}

TEST(BmpWriter, AStopBeforeTheFileWritesNothing) {
    std::string folder = picture_setup("bmp-stop", MODE_PICTURES, FORMAT_BMP);
    set_size(2, 2);
    std::vector<uint8_t> pixels = counting_bytes(12);
    workspace.stop_requested = true;
    // The pixels are complete, so the -1 comes from the stop request alone; the caller sees the
    // same result as for a failed write.
    EXPECT_EQ(write_bmp(main_worker, picture_in_hand, pixels.data(), pixels.size(), "S", -1, PIXELS_DIRECT, palette_in_hand), -1);
    // The flag lives in the workspace, outside this test, so the test puts it back itself.
    workspace.stop_requested = false;
    EXPECT_TRUE(files_in(folder).empty());
}

// A file that cannot take the data (the disc full at the first write: at the close for a small one,
// within the rows for a large one) fails; the temporary file goes, the earlier F.BMP stays as it was.
TEST(BmpWriter, AFailedWriteFailsAndKeepsTheEarlierFile) {
    // The files would be 54 + 100 x 12 = 1,254 and 54 + 100 x 3,000 = 300,054 bytes long.
    for (int width : {4, 1000}) {
        std::string folder = picture_setup("bmp-full", MODE_PICTURES, FORMAT_BMP);
        write_file(folder + "F.BMP", {'o', 'l', 'd'});
        set_size(width, 100);
        std::vector<uint8_t> pixels = counting_bytes(static_cast<size_t>(width) * 100 * 3);
        // Set only after the earlier file is in place, so that the fault meets write_bmp and not
        // the preparation.
        platform_inject_fault(FAULT_WRITE, 0);
        EXPECT_EQ(write_bmp(main_worker, picture_in_hand, pixels.data(), pixels.size(), "F", -1, PIXELS_DIRECT, palette_in_hand), -1) << width;
        // Cleared before the results are looked at and before the next width sets up its folder.
        platform_clear_faults();
        EXPECT_EQ(file_bytes(folder + "F.BMP"), (std::vector<uint8_t>{'o', 'l', 'd'})) << width;
        // The only name left is the old one, so no temporary file remains beside it.
        EXPECT_EQ(files_in(folder), std::vector<std::string>{"F.BMP"}) << width;
        EXPECT_EQ(workspace.files_written, 0);
    }
}

// ImageMagick reads the files back: every pixel where it belongs.
struct ReadBackCase {
    int kind;
    int width;
    int height;
};
// The 4-bit pictures of widths 7 and 1 have rows that start in the middle of a byte. At 1 x 5 the
// rows start by turns in the high and the low nibble.
constexpr ReadBackCase READ_BACK_CASES[] = {
    {PIXELS_DIRECT, 7, 5}, {PIXELS_DIRECT, 6, 1}, {PIXELS_INDEX8, 5, 3}, {PIXELS_INDEX8, 9, 4},
    {PIXELS_INDEX4, 8, 3}, {PIXELS_INDEX4, 7, 3}, {PIXELS_INDEX4, 1, 5},
};

TEST(BmpWriter, ImageMagickReadsThePixelsBack) {
    if (!imagemagick_available())
        GTEST_SKIP() << "ImageMagick is the oracle of the native build";
    // Each channel follows a different rule, taken mod 256, so exchanged channels or a wrong index
    // give a different colour.
    for (int i = 0; i < 256; i++) {
        palette_in_hand[4 * i] = static_cast<uint8_t>(3 * i);        // blue
        palette_in_hand[4 * i + 1] = static_cast<uint8_t>(255 - i);  // green
        palette_in_hand[4 * i + 2] = static_cast<uint8_t>(i * i);    // red
        palette_in_hand[4 * i + 3] = 255;
    }
    for (const ReadBackCase& c : READ_BACK_CASES) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.width << " x " << c.height);
        const size_t count = static_cast<size_t>(c.width) * c.height;
        std::vector<uint8_t> pixels = counting_bytes(c.kind == PIXELS_DIRECT ? 3 * count : count);
        // Each pixel's red, green, blue as the file should show it, top row first.
        std::vector<uint8_t> expected;
        for (size_t k = 0; k < count; k++) {
            const uint8_t* bgr = &pixels[3 * k];
            if (c.kind != PIXELS_DIRECT) {
                // The writer expects the first pixel of a pair in the high nibble: pixel 2 is the
                // high half of byte 1, pixel 3 its low half. TIM2 data have it the other way round
                // and are swapped by compose_picture before they get here.
                int index = c.kind == PIXELS_INDEX8 ? pixels[k]
                            : k % 2 == 0            ? pixels[k / 2] >> 4
                                                    : pixels[k / 2] & 15;
                bgr = palette_in_hand.data() + 4 * index;
            }
            // Both the direct pixels and the palette hold blue first, while the pixels read back
            // come red first.
            expected.insert(expected.end(), {bgr[2], bgr[1], bgr[0]});
        }
        // Cuts the data to what a 4-bit picture really has: 7 x 3 = 21 pixels take 11 bytes. The
        // writer then has to manage without spare bytes at the end.
        if (c.kind == PIXELS_INDEX4)
            pixels.resize((count + 1) / 2);
        std::string folder = picture_setup("bmp-read-back", MODE_PICTURES, FORMAT_BMP);
        set_size(c.width, c.height);
        ASSERT_EQ(write_bmp(main_worker, picture_in_hand, pixels.data(), pixels.size(), "R", -1, c.kind, palette_in_hand), 0);
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(imagemagick_rgb(folder + "R.BMP", width, height, rgb));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(rgb, expected);
    }
}
