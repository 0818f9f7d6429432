// The TIM2 reader: picture counts, the zero-size step, direct pixels and their alpha, indexed
// pictures found from their end, and pictures that do not fit their file.
#include <gtest/gtest.h>

#include <cstring>

#include "common/platform.h"
#include "common/workspace.h"
#include "picture/picture.h"
#include "picture/picture_fixture.h"
#include "picture_builder.h"

namespace {

int read(std::vector<uint8_t> file, int picture_index = 0, size_t capacity = WORK_BUFFER_BYTES) {
    return read_tim2(file.data(), file.size(), workspace.work_buffer, capacity, "T", picture_index);
}

// A 6 x 1 picture of 32-bit pixels whose alphas are given, colours told apart by position.
Tim2Picture alpha_row(const std::vector<uint8_t>& alphas) {
    Tim2Picture p;
    p.width = static_cast<int>(alphas.size());
    p.height = 1;
    p.image_type = 3;
    for (size_t i = 0; i < alphas.size(); i++)
        p.image.insert(p.image.end(), {static_cast<uint8_t>(10 + i), static_cast<uint8_t>(20 + i),
                                       static_cast<uint8_t>(30 + i), alphas[i]});
    return p;
}

// The first picture header of a built file stands at 16: its fields, for patching.
constexpr size_t H = 16;

}  // namespace

TEST(Tim2, ThePictureCountIsOneByte) {
    std::string folder = picture_setup("tim2-count", MODE_PICTURES, FORMAT_PNG);
    std::vector<uint8_t> file = build_tim2({make_direct_picture(4, 3, 3, 1, false)});
    file[6] = 0;
    EXPECT_EQ(read(file), 0);
    file[7] = 1;  // a 16-bit count of 256 is read as none
    EXPECT_EQ(read(file), 0);
    EXPECT_TRUE(files_in(folder).empty());
    EXPECT_EQ(screens_shown(), 0);
}

TEST(Tim2, PicturesAreNumberedFromTheIndexGiven) {
    std::string folder = picture_setup("tim2-index", MODE_PICTURES, FORMAT_PNG);
    std::vector<uint8_t> three = build_tim2({make_direct_picture(4, 3, 3, 1, false),
                                             make_indexed_picture(5, 2, 5, 0x03, 2, false),
                                             make_indexed_picture(3, 3, 4, 0x01, 3, false)});
    EXPECT_EQ(read(three, 0), 0);
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"T000.PNG", "T001.PNG", "T002.PNG"}));
    EXPECT_EQ(read_png(folder + "T001.PNG").width, 5);
    EXPECT_EQ(read_png(folder + "T002.PNG").bit_depth, 4);

    folder = picture_setup("tim2-index", MODE_PICTURES, FORMAT_PNG);
    EXPECT_EQ(read(build_tim2({make_direct_picture(4, 3, 3, 1, false)}), -1), 0);
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"T.PNG"}));
    folder = picture_setup("tim2-index", MODE_PICTURES, FORMAT_PNG);
    EXPECT_EQ(read(three, 12), 0);
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"T012.PNG", "T013.PNG", "T014.PNG"}));
}

TEST(Tim2, AHeaderOfTotalSizeZeroIsReadAHundredAndTwelveBytesOn) {
    std::string folder = picture_setup("tim2-step", MODE_PICTURES, FORMAT_PNG);
    Tim2Picture first = make_direct_picture(3, 2, 3, 1, false);
    Tim2Picture second = make_indexed_picture(7, 5, 5, 0x83, 2, false);
    first.after_zero_header = true;
    second.after_zero_header = true;
    std::vector<uint8_t> file = build_tim2({first, second});
    ASSERT_EQ(file[16] | file[17] | file[18] | file[127], 0);  // bytes 16 to 127 are zero
    EXPECT_EQ(read(file), 0);
    ASSERT_EQ(files_in(folder), (std::vector<std::string>{"T000.PNG", "T001.PNG"}));
    EXPECT_EQ(read_png(folder + "T000.PNG").width, 3);
    EXPECT_EQ(read_png(folder + "T001.PNG").width, 7);
}

TEST(Tim2, TwentyFourBitPixelsAreOpaque) {
    std::string folder = picture_setup("tim2-24", MODE_PICTURES, FORMAT_PNG);
    Tim2Picture p = make_direct_picture(5, 3, 2, 4, false);
    ASSERT_EQ(read(build_tim2({p}), -1), 0);
    int w, h;
    std::vector<uint8_t> rgba = png_rgba(folder + "T.PNG", w, h);
    ASSERT_EQ(rgba.size(), 5u * 3 * 4);
    for (size_t k = 0; k < 15; k++) {
        EXPECT_EQ(rgba[4 * k], p.image[3 * k]);
        EXPECT_EQ(rgba[4 * k + 1], p.image[3 * k + 1]);
        EXPECT_EQ(rgba[4 * k + 2], p.image[3 * k + 2]);
        EXPECT_EQ(rgba[4 * k + 3], 255);
    }
}

TEST(Tim2, ThirtyTwoBitAlphaRunsToOneHundredAndTwentySeven) {
    std::string folder = picture_setup("tim2-32", MODE_PICTURES, FORMAT_PNG);
    const std::vector<uint8_t> alphas = {0, 64, 126, 127, 128, 255};
    const uint8_t expected[] = {0, 128, 252, 255, 255, 255};
    ASSERT_EQ(read(build_tim2({alpha_row(alphas)}), -1), 0);
    int w, h;
    std::vector<uint8_t> rgba = png_rgba(folder + "T.PNG", w, h);
    ASSERT_EQ(rgba.size(), 6u * 4);
    for (size_t i = 0; i < 6; i++) {
        SCOPED_TRACE(alphas[i]);
        EXPECT_EQ(rgba[4 * i], 10 + i);
        EXPECT_EQ(rgba[4 * i + 1], 20 + i);
        EXPECT_EQ(rgba[4 * i + 2], 30 + i);
        EXPECT_EQ(rgba[4 * i + 3], expected[i]);
    }
}

// Image type 1 holds 16-bit pixels; they are converted as 16-bit colour tables are.
TEST(Tim2, SixteenBitPixelsAreConverted) {
    std::string folder = picture_setup("tim2-16", MODE_PICTURES, FORMAT_PNG);
    Tim2Picture p;
    p.width = 5;
    p.height = 1;
    p.image_type = 1;
    p.image = {0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0x00, 0x80, 0xFF, 0x7F};
    ASSERT_EQ(read(build_tim2({p}), -1), 0);
    int w, h;
    std::vector<uint8_t> rgba = png_rgba(folder + "T.PNG", w, h);
    const std::vector<uint8_t> expected = {248, 0, 0, 255, 0, 248, 0, 255, 0, 0, 248, 255,
                                           0, 0, 0, 255, 248, 248, 248, 255};
    EXPECT_EQ(rgba, expected);
}

TEST(Tim2, HeaderSizeAndTheFourthByteOfEachSizeAreNotRead) {
    std::string folder = picture_setup("tim2-fields", MODE_PICTURES, FORMAT_PNG);
    Tim2Picture direct = make_direct_picture(6, 4, 3, 5, true);
    Tim2Picture indexed = make_indexed_picture(6, 4, 5, 0x03, 6, false);
    std::vector<uint8_t> plain = build_tim2({direct, indexed});
    ASSERT_EQ(read(plain), 0);
    std::vector<uint8_t> direct_png = file_bytes(folder + "T000.PNG");
    std::vector<uint8_t> indexed_png = file_bytes(folder + "T001.PNG");

    std::vector<uint8_t> patched = plain;
    size_t second = H + le32(plain, H);
    for (size_t header : {H, second}) {
        patched[header + 12] = 64;   // header size
        patched[header + 3] = 0x01;  // fourth byte of the total size: 0x01000000 + T is T
        patched[header + 7] = 0x02;  // of the CLUT size
        patched[header + 11] = 0x03; // of the image size
    }
    folder = picture_setup("tim2-fields", MODE_PICTURES, FORMAT_PNG);
    ASSERT_EQ(read(patched), 0);
    EXPECT_EQ(file_bytes(folder + "T000.PNG"), direct_png);
    EXPECT_EQ(file_bytes(folder + "T001.PNG"), indexed_png);
}

TEST(Tim2, EveryIndexedTypeButFourIsEightBit) {
    for (int image_type : {5, 3, 6, 0}) {
        SCOPED_TRACE(image_type);
        std::string folder = picture_setup("tim2-types", MODE_PICTURES, FORMAT_PNG);
        Tim2Picture p = make_indexed_picture(4, 2, 5, 0x83, 1, false);
        p.image_type = image_type;
        ASSERT_EQ(read(build_tim2({p}), -1), 0);
        PngFile png = read_png(folder + "T.PNG");
        EXPECT_EQ(png.bit_depth, 8);
        EXPECT_EQ(png.colour_type, 3);
        EXPECT_EQ(png.palette.size(), 256u);
    }
}

TEST(Tim2, AZeroWidthOrHeightSkipsThePictureBeforeItsColourTable) {
    for (size_t field : {H + 20, H + 22}) {
        std::string folder = picture_setup("tim2-zero", MODE_PICTURES, FORMAT_PNG);
        Tim2Picture first = make_direct_picture(3, 3, 3, 1, false);
        Tim2Picture second = make_indexed_picture(4, 4, 5, 0x03, 2, false);
        std::vector<uint8_t> file = build_tim2({second, first, first});
        file[field] = file[field + 1] = 0;
        workspace.palette.fill(9);
        EXPECT_EQ(read(file), 0);
        Palette untouched;
        untouched.fill(9);
        EXPECT_EQ(workspace.palette, untouched);
        // The pictures after it are found by its total size and written under their own numbers.
        EXPECT_EQ(files_in(folder), (std::vector<std::string>{"T001.PNG", "T002.PNG"}));
        EXPECT_EQ(picture_skips(), std::vector<std::string>{field == H + 20 ? "picture 1: picture of 0 × 4 pixels has none"
                                                                             : "picture 1: picture of 4 × 0 pixels has none"});
    }
    // The pictures before it are written.
    std::string folder = picture_setup("tim2-zero", MODE_PICTURES, FORMAT_PNG);
    Tim2Picture small = make_direct_picture(3, 3, 3, 1, false);
    std::vector<uint8_t> file = build_tim2({small, small});
    size_t second = H + le32(file, H);
    file[second + 20] = file[second + 21] = 0;
    EXPECT_EQ(read(file), 0);
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"T000.PNG"}));
    EXPECT_EQ(picture_skips(), std::vector<std::string>{"picture 2: picture of 0 × 3 pixels has none"});
}

// Pictures whose fields point outside their file, or whose pixels do not fit the pixel buffer.
struct MalformedCase {
    const char* what;
    int kind;          // 0 direct 32-bit, 5 indexed 8-bit, 4 indexed 4-bit
    int cut;           // bytes cut off the end of the file
    size_t at;         // a 3-byte field of the header to set (0: none)
    uint32_t value;
    const char* skip;  // the reason given
};
const MalformedCase MALFORMED_CASES[] = {
    {"direct pixels one byte short", 0, 1, 0, 0, "picture of 6 × 4 pixels does not fit its data"},
    {"header cut in its fields", 0, 6 * 4 * 4 + 48 - 20, 0, 0, "picture header lies past the end of the file"},
    {"file of 6 bytes", 0, 6 * 4 * 4 + 48 + 10, 0, 0, "too short for a TIM2 header (6 bytes)"},
    {"8-bit colour table one byte short", 5, 1, 0, 0, "colour table cut short"},
    {"4-bit colour table one byte short", 4, 1, 0, 0, "colour table cut short"},
    {"total size past the end", 5, 0, H + 0, 0xFFFFFF, "colour table lies past the end of the file"},
    {"colour table before the picture's start", 5, 0, H + 4, 0xFFFFF0,
     "colour table and index data are larger than the picture"},
    {"index data before the file's start", 5, 0, H + 8, 0xFFFFF0,
     "colour table and index data are larger than the picture"},
    {"CLUT size past the end of the file", 5, 0, H + 4, 2, "colour table cut short"},
};

TEST(Tim2, PicturesThatDoNotFitTheirFileAreSkippedAndNamed) {
    for (const MalformedCase& c : MALFORMED_CASES) {
        SCOPED_TRACE(c.what);
        std::string folder = picture_setup("tim2-malformed", MODE_PICTURES, FORMAT_PNG);
        Tim2Picture p = c.kind == 0 ? make_direct_picture(6, 4, 3, 1, false)
                                    : make_indexed_picture(6, 4, c.kind, 0x03, 1, false);
        std::vector<uint8_t> file = build_tim2({p});
        if (c.at != 0) {
            file[c.at] = static_cast<uint8_t>(c.value);
            file[c.at + 1] = static_cast<uint8_t>(c.value >> 8);
            file[c.at + 2] = static_cast<uint8_t>(c.value >> 16);
        }
        file.resize(file.size() - static_cast<size_t>(c.cut));
        // The file alone in a block of its own, so a read past it is seen by the sanitizers.
        std::vector<uint8_t> exact(file);
        EXPECT_EQ(read_tim2(exact.data(), exact.size(), workspace.work_buffer, WORK_BUFFER_BYTES, "T", -1), 0);
        EXPECT_TRUE(files_in(folder).empty());
        EXPECT_EQ(picture_skips(), std::vector<std::string>{c.skip});
    }
}

TEST(Tim2, DirectPixelsLargerThanThePixelBufferGetMemoryOfTheirOwn) {
    std::string folder = picture_setup("tim2-capacity", MODE_PICTURES, FORMAT_PNG);
    std::vector<uint8_t> file = build_tim2({make_direct_picture(6, 4, 2, 1, false)});
    EXPECT_EQ(read(file, -1, 6 * 4 * 4), 0);
    std::vector<uint8_t> fitting = file_bytes(folder + "T.PNG");
    folder = picture_setup("tim2-capacity", MODE_PICTURES, FORMAT_PNG);
    EXPECT_EQ(read(file, -1, 6 * 4 * 4 - 1), 0);
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"T.PNG"}));
    EXPECT_EQ(file_bytes(folder + "T.PNG"), fitting);
    EXPECT_TRUE(picture_skips().empty());
}

TEST(Tim2, AStopEndsTheWalkBetweenPictures) {
    picture_setup("tim2-stop", MODE_VIEW);
    platform_set_message_receiver([](void*, unsigned message, uint32_t) {
        if (message == MSG_SHOW_SCREEN)
            workspace.stop_requested = true;
    });
    std::vector<uint8_t> file = build_tim2({make_direct_picture(3, 2, 3, 1, false),
                                            make_direct_picture(4, 2, 3, 2, false),
                                            make_direct_picture(5, 2, 3, 3, false)});
    EXPECT_EQ(read(file), -1);
    EXPECT_EQ(workspace.picture_width, 3);  // the second picture was not read
    workspace.stop_requested = false;
}
