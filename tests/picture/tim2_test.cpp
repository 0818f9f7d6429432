// The TIM2 reader: picture counts, the zero-size step, direct pixels and their alpha, indexed
// pictures found from their end, and pictures that do not fit their file.
#include <gtest/gtest.h>

#include <cstring>

#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "picture/picture.h"
#include "picture/picture_fixture.h"
#include "picture/screen.h"
#include "picture_builder.h"

namespace {

int read(std::vector<uint8_t> file, int picture_index = 0, size_t capacity = WORK_BUFFER_BYTES) {
    return read_tim2(main_worker, file.data(), file.size(), main_worker.work_buffer, capacity, "T", picture_index);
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

// A TIM2 file laid out by hand: count pictures of 1 x 1 32-bit pixel each, picture k coloured
// red k & 255, green k >> 8, blue 7, opaque; the count field says stated_count.
std::vector<uint8_t> tiny_pictures(int count, int stated_count) {
    std::vector<uint8_t> file = {'T', 'I', 'M', '2',  // signature
                                 4, 0,                // format version, alignment
                                 static_cast<uint8_t>(stated_count & 0xFF),
                                 static_cast<uint8_t>(stated_count >> 8),  // 6(2): picture count
                                 0, 0, 0, 0, 0, 0, 0, 0};                   // reserved
    for (int k = 0; k < count; k++) {
        const uint8_t header[48] = {
            52, 0, 0, 0,  // 0(4): total size, header and pixel
            0, 0, 0, 0,   // 4(4): no colour table
            4, 0, 0, 0,   // 8(4): image bytes
            48, 0,        // 12(2): header size
            0, 0,         // 14(2): colours
            1, 0,         // mipmaps, clut format
            0, 3,         // 18: clut type, 19: image type 3 (32-bit)
            1, 0, 1, 0};  // 20(2), 22(2): 1 x 1
        file.insert(file.end(), header, header + 48);
        file.insert(file.end(), {static_cast<uint8_t>(k & 0xFF), static_cast<uint8_t>(k >> 8), 7, 128});
    }
    return file;
}

}  // namespace

// The count is the whole 16-bit field; a file of fewer than 256 pictures reads as before.
struct CountCase {
    int count;
    const char* last_name;
};
constexpr CountCase COUNT_CASES[] = {{0, nullptr}, {1, "T000.PNG"}, {255, "T254.PNG"}, {256, "T255.PNG"},
                                     {257, "T256.PNG"}};

TEST(Tim2, ThePictureCountIsSixteenBits) {
    for (const CountCase& c : COUNT_CASES) {
        SCOPED_TRACE(c.count);
        std::string folder = picture_setup("tim2-count", MODE_PICTURES, FORMAT_PNG);
        EXPECT_EQ(read(tiny_pictures(c.count, c.count)), 0);
        std::vector<std::string> names = files_in(folder);
        ASSERT_EQ(names.size(), static_cast<size_t>(c.count));
        if (c.count == 0)
            continue;
        EXPECT_EQ(names.back(), c.last_name);
        // The last file is the last picture.
        int width = 0, height = 0;
        std::vector<uint8_t> rgba = png_rgba(folder + c.last_name, width, height);
        const int last = c.count - 1;
        EXPECT_EQ(rgba, (std::vector<uint8_t>{static_cast<uint8_t>(last & 0xFF), static_cast<uint8_t>(last >> 8), 7,
                                              255}));
    }
    // A file that ends after the count's low byte reads that byte alone.
    std::vector<uint8_t> seven = tiny_pictures(0, 0x0100);
    seven.resize(7);
    EXPECT_EQ(tim2_picture_count(seven.data(), seven.size()), 0);
    EXPECT_EQ(tim2_picture_count(seven.data(), 8), 256);
}

namespace {

// A 16- or 256-colour picture with a 24-bit table laid out by hand: 3 x 2 pixels of indices 1 to 6;
// stored entry i is red 10 + i, green 100 + i, blue 200 - i.
Tim2Picture twenty_four_bit_table(int image_type, int clut_type) {
    Tim2Picture p;
    p.width = 3;
    p.height = 2;
    p.image_type = image_type;
    p.clut_type = clut_type;
    const int colours = image_type == 4 ? 16 : 256;
    if (image_type == 4)
        p.image = {0x21, 0x43, 0x65};  // first pixel of a pair in the low nibble
    else
        p.image = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < colours; i++)
        p.clut.insert(p.clut.end(), {static_cast<uint8_t>(10 + i), static_cast<uint8_t>(100 + i),
                                     static_cast<uint8_t>(200 - i)});
    return p;
}

}  // namespace

// 24-bit tables: CSM1 for 0x02 with 256 colours (stored entries 8 to 15 and 16 to 23 trade places),
// as stored for 0x82 and for 16 colours.
struct Table24Case {
    const char* what;
    int image_type;
    int clut_type;
    int bit_depth;
};
constexpr Table24Case TABLE24_CASES[] = {
    {"16 colours", 4, 0x02, 4},
    {"16 colours, stored order", 4, 0x82, 4},
    {"256 colours, CSM1", 5, 0x02, 8},
    {"256 colours, stored order", 5, 0x82, 8},
};

TEST(Tim2, TwentyFourBitColourTablesGiveThePicturesColours) {
    for (const Table24Case& c : TABLE24_CASES) {
        SCOPED_TRACE(c.what);
        std::string folder = picture_setup("tim2-clut24", MODE_PICTURES, FORMAT_PNG);
        ASSERT_EQ(read(build_tim2({twenty_four_bit_table(c.image_type, c.clut_type)}), -1), 0);
        PngFile png = read_png(folder + "T.PNG");
        ASSERT_TRUE(png.read);
        EXPECT_EQ(png.colour_type, 3);
        EXPECT_EQ(png.bit_depth, c.bit_depth);
        EXPECT_FALSE(png.transparency);
        ASSERT_GE(png.palette.size(), 16u);
        for (int i : {1, 6, 9}) {
            const int stored = c.clut_type == 0x02 && c.image_type == 5 && i >= 8 ? i + 8 : i;
            EXPECT_EQ(png.palette[i], (std::array<uint8_t, 3>{static_cast<uint8_t>(10 + stored),
                                                              static_cast<uint8_t>(100 + stored),
                                                              static_cast<uint8_t>(200 - stored)}))
                << i;
        }
        if (c.image_type == 5) {
            const int i = 16;  // CSM1: stored entry 8
            const int stored = c.clut_type == 0x02 ? 8 : 16;
            EXPECT_EQ(png.palette[i], (std::array<uint8_t, 3>{static_cast<uint8_t>(10 + stored),
                                                              static_cast<uint8_t>(100 + stored),
                                                              static_cast<uint8_t>(200 - stored)}));
        }
        int width = 0, height = 0;
        std::vector<uint8_t> rgba = png_rgba(folder + "T.PNG", width, height);
        ASSERT_EQ(rgba.size(), 24u);
        EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{11, 101, 199, 255}));
    }
}

TEST(Tim2, APictureWhoseColourTableCannotBeDecodedIsSkipped) {
    struct SkipCase {
        const char* what;
        int picture_index;   // the first picture's number in the names
        int first_type;      // clut types of the three pictures
        int second_type;
        std::vector<std::string> names;
        std::vector<std::string> reported;
    };
    const SkipCase cases[] = {
        {"the middle picture", 0, 0x03, 0x04, {"T000.PNG", "T002.PNG"},
         {"picture 2: colour table of type 0x04 cannot be decoded"}},
        {"the first picture, numbered on", 10, 0x43, 0x03, {"T011.PNG", "T012.PNG"},
         {"picture 11: colour table of type 0x43 cannot be decoded"}},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = picture_setup("tim2-skip", MODE_PICTURES, FORMAT_PNG);
        const int skipped_before = workspace.members_skipped;
        Tim2Picture first = make_indexed_picture(4, 2, 5, 0x03, 1, false);
        Tim2Picture second = make_indexed_picture(5, 3, 5, 0x03, 2, false);
        Tim2Picture third = make_indexed_picture(3, 3, 4, 0x03, 3, false);
        first.clut_type = c.first_type;
        second.clut_type = c.second_type;
        ASSERT_EQ(read(build_tim2({first, second, third}), c.picture_index), 0);
        EXPECT_EQ(files_in(folder), c.names);
        EXPECT_EQ(picture_skips(), c.reported);
        EXPECT_EQ(workspace.members_skipped, skipped_before + 1);
        // The pictures after the skipped one keep their own colours.
        int width = 0, height = 0;
        std::vector<uint8_t> rgba = png_rgba(folder + c.names.back(), width, height);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(rgba[3], 255);
    }
    // The one picture of a file that carries no index: the member itself is skipped.
    std::string folder = picture_setup("tim2-skip", MODE_PICTURES, FORMAT_PNG);
    Tim2Picture alone = make_indexed_picture(4, 2, 5, 0x05, 1, false);
    ASSERT_EQ(read(build_tim2({alone}), -1), 0);
    EXPECT_TRUE(files_in(folder).empty());
    EXPECT_EQ(picture_skips(), (std::vector<std::string>{"colour table of type 0x05 cannot be decoded"}));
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
        EXPECT_EQ(read(file), 0);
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
        EXPECT_EQ(read_tim2(main_worker, exact.data(), exact.size(), main_worker.work_buffer, WORK_BUFFER_BYTES, "T", -1), 0);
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
    static int shown;
    shown = 0;
    set_picture_shown_receiver([] {
        shown++;
        workspace.stop_requested = true;
    });
    std::vector<uint8_t> file = build_tim2({make_direct_picture(3, 2, 3, 1, false),
                                            make_direct_picture(4, 2, 3, 2, false),
                                            make_direct_picture(5, 2, 3, 3, false)});
    EXPECT_EQ(read(file), -1);
    EXPECT_EQ(shown, 1);  // the second picture was not read
    workspace.stop_requested = false;
}
