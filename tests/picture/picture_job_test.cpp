// Whole jobs on a generated disc image: TIM2 members, a pack and an OOCH pack, in the root and in a
// subdirectory, written as BMP and PNG and read back by libpng and ImageMagick; view writes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "common/worker.h"
#include "common/platform.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc_builder.h"
#include "picture/picture_fixture.h"
#include "picture/screen.h"
#include "picture_builder.h"

namespace {

// A disc image together with the pictures its files are checked against. The keys carry no
// extension, so the same map serves the PNG and the BMP jobs.
struct PictureDisc {
    DiscImage image;
    std::map<std::string, Tim2Picture> pictures;  // by the name of the file each becomes
};

// Puts nine pictures on the disc, covering direct pixels of 16, 24 and 32 bits and indexed ones
// that stay indexed or are expanded. The names and counts in the tests below follow from this
// list, so a change here has to be carried into them.
PictureDisc make_disc() {
    PictureDisc disc;
    disc.image.size_position = 1;
    Tim2Picture title = make_direct_picture(37, 23, 3, 1, true);  // 32-bit, alpha 0 to 128
    Tim2Picture sky = make_direct_picture(16, 9, 2, 2, false);
    Tim2Picture board = make_indexed_picture(13, 7, 5, 0x03, 3, false);  // CSM1, stays indexed
    Tim2Picture icon = make_indexed_picture(9, 5, 4, 0x01, 4, false);    // 4-bit, odd width, 16-bit table
    Tim2Picture glass = make_indexed_picture(11, 6, 5, 0x83, 5, true);   // translucent table: expanded
    Tim2Picture glyph = make_direct_picture(10, 10, 1, 6, false);        // 16-bit direct
    Tim2Picture badge = make_indexed_picture(7, 3, 4, 0x03, 7, true);    // 4-bit expanded
    // A file with one picture gives its plain name, TITLE; the two pictures of the next one become
    // MULTI000 and MULTI001.
    disc.image.members.push_back({"TITLE.TM2", build_tim2({title})});
    disc.image.members.push_back({"MULTI.TM2", build_tim2({sky, board})});
    // Not a picture: no file is expected for it, neither here nor for the text inside the pack
    // below.
    disc.image.members.push_back({"DATA/NOTES.TXT", {'n', 'o', 't', 'e'}});
    // Placed between two pictures in the pack to show that it uses up no number: icon is ICONS000
    // and glass is ICONS001.
    std::string text = "not a picture";
    disc.image.members.push_back(
        {"DATA/ICONS.PAK", build_pack({build_tim2({icon}), std::vector<uint8_t>(text.begin(), text.end()),
                                       build_tim2({glass})})});
    // The pack holds a single TIM2 file with two pictures, which are numbered FONT000 and FONT001.
    disc.image.members.push_back({"DATA/FONT.OCH", build_ooch(build_pack({build_tim2({glyph, badge})}))});
    // Names that try to leave the output folder or name a device.
    disc.image.members.push_back({"C:EVIL.TM2", build_tim2({make_direct_picture(2, 2, 3, 8, false)})});
    disc.image.members.push_back({"UP\\..\\X.TM2", build_tim2({make_direct_picture(2, 2, 3, 9, false)})});
    // The two pictures with hostile names are left out: the tests check that their files exist
    // under the expected names, not what is in them.
    disc.pictures = {{"TITLE", title}, {"MULTI000", sky},   {"MULTI001", board}, {"ICONS000", icon},
                     {"ICONS001", glass}, {"FONT000", glyph}, {"FONT001", badge}};
    return disc;
}

// The job's result code and the folder it wrote to, with the separator at its end so that a file
// name can be appended.
struct JobOutput {
    int result;
    std::string folder;
};

// Writes the disc image to a scratch folder, runs one whole job on it and returns where the output
// went. Each call empties the same "job" folder, so a test that runs two jobs must read the first
// one's files before starting the second.
JobOutput run_picture_job(const DiscImage& image, ConversionMode mode, int format, BackgroundColour background) {
    std::string base = picture_setup("job", mode, format);
    std::string disc_file = base + "TEX.CVM";
    EXPECT_EQ(write_disc_image(disc_file, image), "");
    // The output gets a folder of its own below the disc file's, so a file that escaped it would
    // show up in the parent, which the PNG test lists.
    std::string folder = base + "out" + static_cast<char>(std::filesystem::path::preferred_separator);
    std::filesystem::create_directories(folder);
    // Has to come after picture_setup, which pointed the program directory at the base folder.
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", folder.c_str());
    workspace.background_colour = background;
    workspace.source_file = platform_open_source(disc_file.c_str());
    EXPECT_NE(workspace.source_file, INVALID_FILE);
    int result = run_conversion_job();
    // Closed before the image is removed, since Windows does not delete a file that is open in the
    // ordinary way.
    platform_close_file(workspace.source_file);
    workspace.source_file = INVALID_FILE;
    std::filesystem::remove(disc_file);
    return {result, folder};
}

// The nine names expected from make_disc, in sorted order because they are compared with the
// listing as a whole. C:EVIL.TM2 is expected as C_EVIL and UP\..\X.TM2 as UP_.
std::vector<std::string> with_extension(const char* extension) {
    std::vector<std::string> names = {"C_EVIL", "FONT000", "FONT001", "ICONS000", "ICONS001",
                                      "MULTI000", "MULTI001", "TITLE", "UP_"};
    for (std::string& n : names)
        n += extension;
    return names;
}

// What a direct picture's pixels are, as red, green, blue, alpha, from its stored bytes.
std::vector<uint8_t> direct_rgba(const Tim2Picture& p) {
    std::vector<uint8_t> rgba;
    const size_t count = static_cast<size_t>(p.width) * p.height;
    for (size_t k = 0; k < count; k++) {
        // Type 2 is stored as red, green and blue bytes with no alpha, so the pixel counts as
        // opaque.
        if (p.image_type == 2) {
            rgba.insert(rgba.end(), {p.image[3 * k], p.image[3 * k + 1], p.image[3 * k + 2], 255});
        } else if (p.image_type == 1) {
            // Five bits a colour with red lowest; the top bit is ignored. The shift by 3 leaves
            // the low bits zero, so a full 31 becomes 248, not 255.
            unsigned v = p.image[2 * k] | p.image[2 * k + 1] << 8;
            rgba.insert(rgba.end(), {static_cast<uint8_t>((v & 31) << 3), static_cast<uint8_t>((v >> 5 & 31) << 3),
                                     static_cast<uint8_t>((v >> 10 & 31) << 3), 255});
        } else {
            // Stored alpha is full at 128, so it is doubled and capped: 64 gives 128, 126 gives
            // 252, and from 127 on the result is 255.
            uint8_t a = p.image[4 * k + 3];
            rgba.insert(rgba.end(), {p.image[4 * k], p.image[4 * k + 1], p.image[4 * k + 2],
                                     static_cast<uint8_t>(a >= 127 ? 255 : 2 * a)});
        }
    }
    return rgba;
}

// The stored indices of an indexed picture, one per pixel.
std::vector<uint8_t> stored_indices(const Tim2Picture& p) {
    std::vector<uint8_t> indices;
    const size_t count = static_cast<size_t>(p.width) * p.height;
    // In 4-bit data the first pixel of a pair is the low nibble: 0x21 gives 1, then 2. k runs
    // through the whole picture because rows are not padded, so with a width of 9 the second row
    // starts in the high nibble of byte 4.
    for (size_t k = 0; k < count; k++)
        indices.push_back(p.image_type == 4 ? (k % 2 == 0 ? p.image[k / 2] & 15 : p.image[k / 2] >> 4) : p.image[k]);
    return indices;
}

// The indices of a palette PNG's raw rows, one per pixel.
std::vector<uint8_t> png_indices(const PngFile& png) {
    // PNG differs from the stored form in two ways: the first pixel of a pair is the high nibble,
    // and every row starts on a new byte. Unpacking both to one index per pixel makes them
    // comparable.
    std::vector<uint8_t> indices;
    for (const std::vector<uint8_t>& row : png.rows)
        for (int x = 0; x < png.width; x++)
            indices.push_back(png.bit_depth == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15));
    return indices;
}

// Weighs each colour against the background by alpha and drops the fraction: colour 100 at alpha
// 128 over 40 is (12800 + 5080) / 255, which gives 70. The comparison with the BMP pixels allows
// no tolerance, so the rounding matters. Alpha 255 returns the colour unchanged and alpha 0 the
// background.
std::vector<uint8_t> blend(const std::vector<uint8_t>& rgba, BackgroundColour bg) {
    std::vector<uint8_t> rgb;
    for (size_t k = 0; k < rgba.size(); k += 4) {
        int a = rgba[k + 3];
        rgb.push_back(static_cast<uint8_t>((rgba[k] * a + (255 - a) * bg.red) / 255));
        rgb.push_back(static_cast<uint8_t>((rgba[k + 1] * a + (255 - a) * bg.green) / 255));
        rgb.push_back(static_cast<uint8_t>((rgba[k + 2] * a + (255 - a) * bg.blue) / 255));
    }
    return rgb;
}

// Three different values, so a mix-up of the channels changes the blended pixels, and none of them
// is the 255 that picture_setup puts in.
constexpr BackgroundColour BACKGROUND = {40, 180, 220};

}  // namespace

// Checks each file against the stored bytes of its source picture, choosing the check by whether
// the picture has a colour table and whether the file kept it.
TEST(PictureJob, PngFilesHoldThePicturesOfEveryKind) {
    PictureDisc disc = make_disc();
    JobOutput out = run_picture_job(disc.image, MODE_PICTURES, FORMAT_PNG, BACKGROUND);
    ASSERT_EQ(out.result, JOB_DONE);
    EXPECT_EQ(files_in(out.folder), with_extension(".PNG"));
    // Nothing is written beside the output folder.
    EXPECT_EQ(files_in(out.folder + ".."), (std::vector<std::string>{"out"}));

    for (const auto& [name, picture] : disc.pictures) {
        SCOPED_TRACE(name);
        PngFile png = read_png(out.folder + name + ".PNG");
        ASSERT_TRUE(png.read);
        EXPECT_EQ(png.width, picture.width);
        EXPECT_EQ(png.height, picture.height);
        // Transparency is expected in an alpha channel, never as a tRNS chunk beside a palette.
        EXPECT_FALSE(png.transparency);
        int w, h;
        std::vector<uint8_t> rgba = png_rgba(out.folder + name + ".PNG", w, h);
        // Without a colour table the picture is direct. Even the opaque 16-bit and 24-bit ones are
        // expected as RGBA, colour type 6.
        if (picture.clut.empty()) {
            EXPECT_EQ(png.colour_type, 6);
            EXPECT_EQ(rgba, direct_rgba(picture));
        } else if (png.colour_type == 3) {
            // Stayed indexed: the indices as stored, at 8 or 4 bits.
            EXPECT_EQ(png.bit_depth, picture.image_type == 4 ? 4 : 8);
            EXPECT_EQ(png_indices(png), stored_indices(picture));
        } else {
            // Expanded: the alpha of the colour table reaches the file.
            EXPECT_EQ(png.colour_type, 6);
            // One pixel below 255 is enough here; the exact colours of expanded pictures are not
            // compared in this test.
            bool translucent = false;
            for (size_t k = 3; k < rgba.size(); k += 4)
                translucent |= rgba[k] < 255;
            EXPECT_TRUE(translucent);
        }
    }
    // The loop takes its branch from the file's own colour type and so would accept either form.
    // These four lines pin down which pictures stay indexed and which are expanded.
    EXPECT_EQ(read_png(out.folder + "MULTI001.PNG").colour_type, 3);
    EXPECT_EQ(read_png(out.folder + "ICONS000.PNG").colour_type, 3);
    EXPECT_EQ(read_png(out.folder + "ICONS001.PNG").colour_type, 6);
    EXPECT_EQ(read_png(out.folder + "FONT001.PNG").colour_type, 6);
}

// The BMP files show the PNG files' pixels blended against the background: two writers, two readers.
TEST(PictureJob, BmpFilesShowThePicturesBlended) {
    // Runs the same disc twice, first as PNG and then as BMP, and expects the BMP pixels to equal
    // the PNG pixels after blend.
    PictureDisc disc = make_disc();
    JobOutput png_out = run_picture_job(disc.image, MODE_PICTURES, FORMAT_PNG, BACKGROUND);
    ASSERT_EQ(png_out.result, JOB_DONE);
    // Filled before the second job starts, because that job deletes the PNG files.
    std::map<std::string, std::vector<uint8_t>> png_pixels;
    for (const auto& [name, picture] : disc.pictures) {
        int w, h;
        png_pixels[name] = png_rgba(png_out.folder + name + ".PNG", w, h);
    }

    JobOutput out = run_picture_job(disc.image, MODE_PICTURES, FORMAT_BMP, BACKGROUND);
    ASSERT_EQ(out.result, JOB_DONE);
    EXPECT_EQ(files_in(out.folder), with_extension(".BMP"));
    EXPECT_EQ(workspace.files_written, 9);
    // Offset 28 of a BMP holds its bits per pixel: 4 and 8 for pictures that stay indexed, 24 for
    // one whose translucent table was expanded.
    EXPECT_EQ(le16(file_bytes(out.folder + "ICONS000.BMP"), 28), 4u);
    EXPECT_EQ(le16(file_bytes(out.folder + "MULTI001.BMP"), 28), 8u);
    EXPECT_EQ(le16(file_bytes(out.folder + "ICONS001.BMP"), 28), 24u);
    // Skips only the pixel comparison; the checks above have already run on every platform.
    if (!imagemagick_available())
        GTEST_SKIP() << "ImageMagick is the BMP oracle of the native build";
    for (const auto& [name, picture] : disc.pictures) {
        SCOPED_TRACE(name);
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(imagemagick_rgb(out.folder + name + ".BMP", width, height, rgb));
        EXPECT_EQ(width, picture.width);
        EXPECT_EQ(height, picture.height);
        EXPECT_EQ(rgb, blend(png_pixels[name], BACKGROUND));
    }
}

TEST(PictureJob, ViewingWritesNothing) {
    PictureDisc disc = make_disc();
    JobOutput out = run_picture_job(disc.image, MODE_VIEW, FORMAT_PNG, BACKGROUND);
    EXPECT_EQ(out.result, JOB_DONE);
    EXPECT_TRUE(files_in(out.folder).empty());
    // All nine pictures were shown, so the empty folder is not the result of a job that found
    // nothing.
    EXPECT_EQ(screens_shown(), 9);
    EXPECT_EQ(workspace.files_written, 0);
}

// The broken member stands between two good ones, so C.BMP can only appear if the job went on
// after the skip.
TEST(PictureJob, AMalformedPictureIsSkippedAndTheJobGoesOn) {
    DiscImage image;
    image.size_position = 1;
    std::vector<uint8_t> cut = build_tim2({make_direct_picture(8, 8, 3, 1, false)});
    // The 8 × 8 picture at 32 bits needs 256 bytes of pixels; dropping the last byte leaves 255,
    // one too few.
    cut.resize(cut.size() - 1);
    image.members.push_back({"A.TM2", build_tim2({make_direct_picture(2, 2, 3, 1, false)})});
    image.members.push_back({"B.TM2", cut});
    image.members.push_back({"C.TM2", build_tim2({make_direct_picture(2, 2, 3, 1, false)})});
    JobOutput out = run_picture_job(image, MODE_PICTURES, FORMAT_BMP, BACKGROUND);
    EXPECT_EQ(out.result, JOB_DONE);
    EXPECT_EQ(files_in(out.folder), (std::vector<std::string>{"A.BMP", "C.BMP"}));
    // Exactly one skip, with no "picture N: " in front, so it was reported without a picture
    // number above 0.
    EXPECT_EQ(picture_skips(), std::vector<std::string>{"picture of 8 × 8 pixels does not fit its data"});
}

// The job is run by hand because run_picture_job calls picture_setup, which would replace the
// receiver that requests the stop.
TEST(PictureJob, AStopDuringAPictureEndsTheJobAsStopped) {
    PictureDisc disc = make_disc();
    std::string base = picture_setup("job-stop", MODE_PICTURES, FORMAT_PNG);
    // The preview of the first picture asks for the stop; its file is then not written.
    set_picture_shown_receiver([] { workspace.stop_requested = true; });
    std::string disc_file = base + "TEX.CVM";
    ASSERT_EQ(write_disc_image(disc_file, disc.image), "");
    workspace.source_file = platform_open_source(disc_file.c_str());
    int result = run_conversion_job();
    platform_close_file(workspace.source_file);
    workspace.source_file = INVALID_FILE;
    // The flag is shared by all tests, and one that does not call picture_setup would otherwise
    // start with the stop still requested.
    workspace.stop_requested = false;
    // Here the disc file lies in the output folder itself, so it must be gone before the folder is
    // expected to be empty.
    std::filesystem::remove(disc_file);
    EXPECT_EQ(result, JOB_STOPPED);
    EXPECT_TRUE(files_in(base).empty());
}

// Whether a file's names carry an index is decided on its whole 16-bit picture count: 257 pictures
// are numbered, 1 is not.
TEST(PictureJob, FilesOfTwoHundredAndFiftySevenPicturesAreNumbered) {
    // 257 is 0x0101: its low byte alone reads as 1, which would make the file look like a single
    // picture without an index.
    DiscImage image;
    std::vector<Tim2Picture> many;
    for (unsigned k = 0; k < 257; k++)
        many.push_back(make_direct_picture(1, 1, 3, k, false));
    image.members.push_back({"TEX/MANY.TM2", build_tim2(many)});
    image.members.push_back({"TEX/ONE.TM2", build_tim2({make_direct_picture(2, 2, 3, 1, false)})});
    JobOutput out = run_picture_job(image, MODE_PICTURES, FORMAT_BMP, {255, 255, 255});
    EXPECT_EQ(out.result, JOB_DONE);
    std::vector<std::string> names = files_in(out.folder);
    // Stops the test on a wrong count, since the lines below index the list up to 257. The listing
    // is sorted, so the last numbered file is at 256 and ONE follows it.
    ASSERT_EQ(names.size(), 258u);
    EXPECT_EQ(names[0], "MANY000.BMP");
    EXPECT_EQ(names[256], "MANY256.BMP");
    EXPECT_EQ(names[257], "ONE.BMP");
}
