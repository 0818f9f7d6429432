// The PNG writer: colour types, bit depths and palettes as libpng's reader sees them, 4-bit rows
// of odd width, and writes that fail.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "picture/picture.h"
#include "picture/picture_fixture.h"

namespace {

// Entry i: blue i, green 2i, red 255 - i, alpha 255.
void numbered_palette() {
    // Green wraps from entry 128 on (256 is stored as 0), but blue alone keeps the 256 entries
    // distinct. Red and blue run in opposite directions, so a writer that left the blue-first
    // order of memory in the PNG would be noticed.
    for (int i = 0; i < 256; i++) {
        palette_in_hand[4 * i] = static_cast<uint8_t>(i);
        palette_in_hand[4 * i + 1] = static_cast<uint8_t>(2 * i);
        palette_in_hand[4 * i + 2] = static_cast<uint8_t>(255 - i);
        palette_in_hand[4 * i + 3] = 255;
    }
}

// The setup empties the scratch folder, so the first file found is the one just written, whatever
// name it was given; at(0) throws if there is none. The setup also resets the workspace, so
// settings a test wants for the write belong here or after it.
PngFile write(int kind, int width, int height, const std::vector<uint8_t>& pixels, const char* name = "W",
              int index = -1) {
    std::string folder = picture_setup("png", MODE_PICTURES, FORMAT_PNG);
    set_size(width, height);
    EXPECT_EQ(write_png(main_worker, picture_in_hand, pixels.data(), pixels.size(), name, index, kind, palette_in_hand), 0);
    return read_png(folder + files_in(folder).at(0));
}

// The tests compare the whole list in order, so an extra chunk such as tRNS fails as surely as a
// missing one.
const std::vector<std::string> PLAIN_CHUNKS = {"IHDR", "IDAT", "IEND"};
const std::vector<std::string> PALETTE_CHUNKS = {"IHDR", "PLTE", "IDAT", "IEND"};

}  // namespace

TEST(PngWriter, DirectPicturesKeepTheirAlpha) {
    workspace.background_colour = {1, 2, 3};
    // The first row holds alphas 0, 128 and 255 over full colours. Red at alpha 0 must come back
    // as 255, 0, 0, 0: neither blended with a background nor cleared because it cannot be seen.
    std::vector<uint8_t> rgba = {255, 0, 0, 0,  0,  255, 0,  128, 0,  0,   255, 255,
                                 10,  20, 30, 40, 50, 60,  70, 80,  90, 100, 110, 120};
    PngFile png = write(PIXELS_DIRECT, 3, 2, rgba);
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.bit_depth, 8);
    // Type 6 in a PNG is red, green, blue and alpha, here at 8 bits each, so a row of three pixels
    // is the 12 bytes compared below.
    EXPECT_EQ(png.colour_type, 6);
    EXPECT_EQ(png.chunks, PLAIN_CHUNKS);
    EXPECT_EQ(png.rows[0], std::vector<uint8_t>(rgba.begin(), rgba.begin() + 12));
    EXPECT_EQ(png.rows[1], std::vector<uint8_t>(rgba.begin() + 12, rgba.end()));
}

TEST(PngWriter, TwoHundredAndFiftySixColours) {
    numbered_palette();
    // The 15 indices are 1, 8, 15 and so on up to 99, all different, so a row that starts at the
    // wrong offset or a pixel out of place cannot match by chance.
    std::vector<uint8_t> indices = counting_bytes(5 * 3);
    PngFile png = write(PIXELS_INDEX8, 5, 3, indices);
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, 3);
    EXPECT_FALSE(png.transparency);
    EXPECT_EQ(png.chunks, PALETTE_CHUNKS);
    // A PNG palette holds red first and no alpha, so entry i is expected as 255 - i, 2i, i, the
    // reverse of the order in palette_in_hand.
    ASSERT_EQ(png.palette.size(), 256u);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(png.palette[i], (std::array<uint8_t, 3>{static_cast<uint8_t>(255 - i), static_cast<uint8_t>(2 * i),
                                                          static_cast<uint8_t>(i)})) << i;
    for (int r = 0; r < 3; r++)
        EXPECT_EQ(png.rows[r], std::vector<uint8_t>(indices.begin() + 5 * r, indices.begin() + 5 * r + 5));
}

TEST(PngWriter, SixteenColours) {
    numbered_palette();
    // Eight pixels fill exactly four bytes, so with an even width the rows go into the file
    // unshifted. The odd widths are tested separately below.
    std::vector<uint8_t> nibbles = counting_bytes(4 * 3);
    PngFile png = write(PIXELS_INDEX4, 8, 3, nibbles);
    ASSERT_TRUE(png.read);
    EXPECT_EQ(png.bit_depth, 4);
    EXPECT_EQ(png.colour_type, 3);
    EXPECT_FALSE(png.transparency);
    EXPECT_EQ(png.palette.size(), 16u);
    // The table in hand has 256 entries, yet a 4-bit file gets the first 16. The last of them is
    // red 255 - 15 = 240, green 30, blue 15.
    EXPECT_EQ(png.palette[15], (std::array<uint8_t, 3>{240, 30, 15}));
    for (int r = 0; r < 3; r++)
        EXPECT_EQ(png.rows[r], std::vector<uint8_t>(nibbles.begin() + 4 * r, nibbles.begin() + 4 * r + 4));
}

// The nibble stream of an odd width: each PNG row starts on a whole byte, its spare nibble zero.
TEST(PngWriter, FourBitRowsOfOddWidthKeepEveryPixel) {
    numbered_palette();
    // The stream is nine pixels, 1 to 9, and a spare nibble. Row 1 starts in the low half of 0x34,
    // so 4, 5, 6 must move up by a nibble to give 45 60; row 2 starts on a whole byte again.
    PngFile png = write(PIXELS_INDEX4, 3, 3, {0x12, 0x34, 0x56, 0x78, 0x90});
    ASSERT_TRUE(png.read);
    ASSERT_EQ(png.rows.size(), 3u);
    EXPECT_EQ(png.rows[0], (std::vector<uint8_t>{0x12, 0x30}));
    EXPECT_EQ(png.rows[1], (std::vector<uint8_t>{0x45, 0x60}));
    EXPECT_EQ(png.rows[2], (std::vector<uint8_t>{0x78, 0x90}));
    // Ten nibbles split after the fifth: A to E, then 1 to 5. The second row starts in the low
    // half of 0xE1, and the last byte of each row ends in a zero nibble.
    png = write(PIXELS_INDEX4, 5, 2, {0xAB, 0xCD, 0xE1, 0x23, 0x45});
    EXPECT_EQ(png.rows[0], (std::vector<uint8_t>{0xAB, 0xCD, 0xE0}));
    EXPECT_EQ(png.rows[1], (std::vector<uint8_t>{0x12, 0x34, 0x50}));
}

TEST(PngWriter, NamesFollowTheOutputRule) {
    std::string folder = picture_setup("png-names", MODE_PICTURES, FORMAT_PNG);
    set_size(1, 1);
    std::vector<uint8_t> pixel = {1, 2, 3, 4};
    // An index of -1 adds no number, and 5 is written as 005. The third name differs from the
    // second in case alone and still counts as taken, since some file systems would treat the two
    // as one file; it gets ~2.
    ASSERT_EQ(write_png(main_worker, picture_in_hand, pixel.data(), 4, "TITLE", -1, PIXELS_DIRECT, palette_in_hand), 0);
    ASSERT_EQ(write_png(main_worker, picture_in_hand, pixel.data(), 4, "TITLE", 5, PIXELS_DIRECT, palette_in_hand), 0);
    ASSERT_EQ(write_png(main_worker, picture_in_hand, pixel.data(), 4, "title", 5, PIXELS_DIRECT, palette_in_hand), 0);  // taken in this job
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"TITLE.PNG", "TITLE005.PNG", "title005~2.PNG"}));
    EXPECT_EQ(workspace.files_written, 3);
}

TEST(PngWriter, FailuresLeaveNoFile) {
    std::string folder = picture_setup("png-fail", MODE_PICTURES, FORMAT_PNG);
    set_size(2, 2);
    std::vector<uint8_t> rgba = counting_bytes(16);
    // Four pixels of four bytes need 16, so 15 is one byte short and the write is refused before
    // any file remains.
    EXPECT_EQ(write_png(main_worker, picture_in_hand, rgba.data(), 15, "F", -1, PIXELS_DIRECT, palette_in_hand), -1);  // pixels short of the picture
    workspace.stop_requested = true;
    EXPECT_EQ(write_png(main_worker, picture_in_hand, rgba.data(), rgba.size(), "F", -1, PIXELS_DIRECT, palette_in_hand), -1);
    workspace.stop_requested = false;
    EXPECT_TRUE(files_in(folder).empty());
    // Pointing the program's folder at one that does not exist makes the opening of the file fail.
    // This comes after the check for an empty folder, and the handle must still read as closed
    // afterwards.
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", (folder + "missing/").c_str());
    EXPECT_EQ(write_png(main_worker, picture_in_hand, rgba.data(), rgba.size(), "F", -1, PIXELS_DIRECT, palette_in_hand), -1);
    EXPECT_EQ(main_worker.output_file, INVALID_FILE);
}

// A file that cannot take the data (the disc full at the first write): small ones fail when the file
// is flushed, large ones inside libpng, whose error is caught; either way -1, the file closed, the
// temporary file removed and the earlier F.PNG as it was.
TEST(PngWriter, AFailedWriteFailsAndKeepsTheEarlierFile) {
    for (int width : {2, 400}) {
        std::string folder = picture_setup("png-full", MODE_PICTURES, FORMAT_PNG);
        // This F.PNG was not written by the job, so its name does not count as taken and the write
        // aims at that very name. Its three bytes show whether a failed write touched it.
        write_file(folder + "F.PNG", {'o', 'l', 'd'});
        set_size(width, 300);
        std::vector<uint8_t> rgba = counting_bytes(static_cast<size_t>(width) * 300 * 4);
        for (size_t i = 0; i < rgba.size(); i++)
            rgba[i] = static_cast<uint8_t>(rgba[i] ^ (i * 2654435761u >> 13));  // hard to compress
        // The fault is armed after the old file is in place and cleared before the folder is read
        // back, so it strikes within write_png. Left armed, it would spoil later writes.
        platform_inject_fault(FAULT_WRITE, 0);
        EXPECT_EQ(write_png(main_worker, picture_in_hand, rgba.data(), rgba.size(), "F", -1, PIXELS_DIRECT, palette_in_hand), -1) << width;
        platform_clear_faults();
        EXPECT_EQ(main_worker.output_file, INVALID_FILE);
        EXPECT_EQ(file_bytes(folder + "F.PNG"), (std::vector<uint8_t>{'o', 'l', 'd'})) << width;
        EXPECT_EQ(files_in(folder), std::vector<std::string>{"F.PNG"}) << width;
        EXPECT_EQ(workspace.files_written, 0);
    }
}
