// The further colour tables and mipmap levels of TIM2 pictures, indexed and direct: each written under its own name with
// the pixels that a reading of the file done apart (tim2_variants_oracle.py, ImageMagick) gives, one
// that does not fit skipped alone, and nothing more than today when they are not asked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/worker.h"
#include "common/workspace.h"
#include "picture/picture.h"
#include "picture/picture_fixture.h"
#include "picture_builder.h"

namespace {

struct VariantCase {
    int width;
    int height;
    int image_type;  // 4 or 5
    int clut_type;
    int tables;
    int levels;
    int cut;  // bytes taken off the end of the last colour table
    bool translucent;
    const char* skip;  // the one skip expected, or nullptr
};

// 4-bit and 8-bit; CSM1 and stored arrangements; 16-, 24- and 32-bit entries; 1 to 4 tables and
// levels; odd sizes whose levels end at 1 x 1; a last table cut short.
constexpr VariantCase CASES[] = {
    {64, 64, 4, 0x03, 4, 3, 0, false, nullptr},
    {5, 3, 4, 0x01, 2, 3, 0, false, nullptr},
    {7, 9, 4, 0x02, 3, 4, 0, false, nullptr},
    {7, 9, 4, 0x83, 1, 4, 0, true, nullptr},
    {40, 24, 5, 0x03, 2, 4, 0, false, nullptr},
    {33, 17, 5, 0x01, 3, 2, 0, false, nullptr},
    {12, 10, 5, 0x83, 4, 1, 0, true, nullptr},
    {3, 1, 5, 0x81, 1, 2, 0, false, nullptr},
    {9, 5, 5, 0x82, 3, 2, 1, false, "colour table 2 does not fit the picture (3 stated, 2 fit)"},
    {6, 6, 4, 0x03, 4, 1, 65, false, "colour tables 2 to 3 do not fit the picture (4 stated, 2 fit)"},
};

std::vector<uint8_t> case_file(const VariantCase& c, unsigned seed) {
    Tim2Picture picture = make_indexed_picture(c.width, c.height, c.image_type, c.clut_type, seed, c.translucent);
    add_colour_tables(picture, c.tables, seed);
    add_mipmap_levels(picture, c.levels, seed, false);
    picture.clut.resize(picture.clut.size() - static_cast<size_t>(c.cut));
    return build_tim2({picture});
}

struct DirectCase {
    int width;
    int height;
    int image_type;  // 2 or 3
    int levels;
    bool translucent;
};

// Direct colour: level 0 after the mipmap header when there are several levels, 48 bytes on with one.
constexpr DirectCase DIRECT_CASES[] = {
    {9, 5, 3, 2, false},
    {13, 7, 3, 3, true},
    {6, 4, 2, 2, false},
    {5, 3, 3, 1, true},
};

int read_all(std::vector<uint8_t> file) {
    return read_tim2(main_worker, file.data(), file.size(), main_worker.work_buffer, WORK_BUFFER_BYTES, "V", -1);
}

// The file written as PNG and as BMP with every table and level, each into a folder of its own;
// the oracle's arguments for them added to command.
void write_every_variant(const std::vector<uint8_t>& file, const std::string& name, const char* skip,
                         std::string& command) {
    const std::string source = picture_setup(name + "-source") + "V.TM2";
    write_file(source, file);
    for (const char* form : {"png", "bmp"}) {
        const std::string folder = picture_setup(name + "-" + form, MODE_PICTURES, form[0] == 'p' ? FORMAT_PNG : FORMAT_BMP);
        workspace.background_colour = BackgroundColour{10, 200, 30};
        workspace.write_palettes = true;
        workspace.write_mipmaps = true;
        EXPECT_EQ(read_all(file), 0);
        workspace.write_palettes = false;
        workspace.write_mipmaps = false;
        EXPECT_EQ(picture_skips(), skip ? std::vector<std::string>{skip} : std::vector<std::string>{});
        command += " '" + source + "' '" + folder + "' " + form;
    }
}

}  // namespace

TEST(Tim2Variants, EveryTableAndLevelHasTheColoursAndPixelsOfTheFile) {
    if (!imagemagick_available())
        GTEST_SKIP() << "ImageMagick is the oracle and cannot be run here";
    const std::string oracle = std::string(VESSARYN_SOURCE_ROOT) + "/tests/picture/tim2_variants_oracle.py";
    // Every case is written first, then the oracle reads them all at once.
    std::string command = "python3 '" + oracle + "' 10,200,30 V";
    unsigned seed = 40;
    int number = 0;
    for (const VariantCase& c : CASES) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " type " + std::to_string(c.image_type) +
                     " clut " + std::to_string(c.clut_type));
        write_every_variant(case_file(c, seed++), "variants-" + std::to_string(number++), c.skip, command);
    }
    for (const DirectCase& c : DIRECT_CASES) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " type " + std::to_string(c.image_type) +
                     ", " + std::to_string(c.levels) + " levels");
        Tim2Picture picture = make_direct_picture(c.width, c.height, c.image_type, seed, c.translucent);
        add_mipmap_levels(picture, c.levels, seed++, c.translucent);
        write_every_variant(build_tim2({picture}), "variants-" + std::to_string(number++), nullptr, command);
    }
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(Tim2Variants, UnaskedTheyLeaveTheFirstAsToday) {
    // The picture of four tables and three levels gives one file, the same bytes as the picture made
    // with one table and one level gives.
    for (int format : {FORMAT_BMP, FORMAT_PNG}) {
        Tim2Picture plain = make_indexed_picture(45, 30, 4, 0x03, 7, false);
        Tim2Picture full = plain;
        add_colour_tables(full, 4, 7);
        add_mipmap_levels(full, 3, 7, false);
        const std::string name = format == FORMAT_BMP ? "V.BMP" : "V.PNG";
        std::string folder = picture_setup("variants-plain", MODE_PICTURES, format);
        ASSERT_EQ(read_all(build_tim2({plain})), 0);
        const std::vector<uint8_t> today = file_bytes(folder + name);
        folder = picture_setup("variants-unasked", MODE_PICTURES, format);
        ASSERT_EQ(read_all(build_tim2({full})), 0);
        EXPECT_EQ(files_in(folder), std::vector<std::string>{name});
        EXPECT_EQ(file_bytes(folder + name), today);
        EXPECT_TRUE(picture_skips().empty());
    }
}

TEST(Tim2Variants, LevelsStopAtOnePixel) {
    // Stated levels past the 1 x 1 one are one skip naming how many were stated and how many exist.
    struct LevelCase {
        int width, height, levels;
        std::vector<std::string> files;
        const char* skip;
    };
    const LevelCase cases[] = {
        {16, 16, 255, {"V.BMP", "V.MIP1.BMP", "V.MIP2.BMP", "V.MIP3.BMP", "V.MIP4.BMP"},
         "mipmap levels 5 to 254 go past 1 × 1 (255 stated, 5 exist)"},
        {2, 1, 3, {"V.BMP", "V.MIP1.BMP"}, "mipmap level 2 goes past 1 × 1 (3 stated, 2 exist)"},
        {1, 1, 40, {"V.BMP"}, "mipmap levels 1 to 39 go past 1 × 1 (40 stated, 1 exists)"},
        {5, 3, 3, {"V.BMP", "V.MIP1.BMP", "V.MIP2.BMP"}, nullptr},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.levels));
        Tim2Picture picture = make_indexed_picture(c.width, c.height, 5, 0x03, 9, false);
        add_mipmap_levels(picture, c.levels, 9, false);
        const std::string folder = picture_setup("variants-deep", MODE_PICTURES, FORMAT_BMP);
        workspace.write_mipmaps = true;
        EXPECT_EQ(read_all(build_tim2({picture})), 0);
        workspace.write_mipmaps = false;
        EXPECT_EQ(files_in(folder), c.files);
        EXPECT_EQ(picture_skips(), c.skip ? std::vector<std::string>{c.skip} : std::vector<std::string>{});
    }
}
