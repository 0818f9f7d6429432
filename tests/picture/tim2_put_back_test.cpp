// Edited picture files back into TIM2 members and packs, each checked by extracting the member
// again with the job: the edited file comes back as edited, every other file as it was, and only
// the edited pixels' (or entries') bytes differ in the member.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/worker.h"
#include "common/workspace.h"
#include "disc/disc.h"
#include "disc/picture_put_back.h"
#include "picture/direct_pixels.h"
#include "picture/edited_picture_reader.h"
#include "picture/picture.h"
#include "picture/picture_fixture.h"
#include "picture_builder.h"

namespace {

// The top byte is cast before the shift because a plain byte becomes a signed int, and shifting a
// value of 0x80 or more by 24 bits would run into its sign. The caller must make sure that four
// bytes follow at.
uint32_t le32_at(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A BMP as the job writes it (24, 8 or 4 bits, bottom-up, palette of blue, green, red, reserved),
// as the round trip's reader hands it on: no alpha. Held against ImageMagick's reading where it runs.
EditedPicture load_bmp(const std::string& path) {
    // The fields are read at the places a 40-byte BMP info header gives them: pixel data offset at
    // 10, width at 18, height at 22, bits at 28 and number of colours at 46. Nothing is checked
    // against the file's length, so the function is for files the job wrote.
    const std::vector<uint8_t> bytes = file_bytes(path);
    EditedPicture picture;
    picture.kind = EditedFileKind::BMP;
    picture.width = static_cast<int>(le32_at(bytes, 18));
    picture.height = static_cast<int>(le32_at(bytes, 22));
    const int bits = bytes[28];
    const size_t colours = le32_at(bytes, 46);
    const size_t data = le32_at(bytes, 10);
    // Rows are rounded up to 32 bits: 11 pixels of 24 bits are 264 bits, (264 + 31) / 32 = 9
    // words, so 36 bytes for 33 of pixels. A 4-bit row of 7 pixels takes one word.
    const size_t row_bytes = ((static_cast<size_t>(picture.width) * bits + 31) / 32) * 4;
    picture.indexed = bits != 24;
    for (size_t i = 0; i < colours; i++)
        picture.palette_rgba.insert(picture.palette_rgba.end(),
                                    {bytes[54 + 4 * i + 2], bytes[54 + 4 * i + 1], bytes[54 + 4 * i], 255});
    // The picture in memory has its top row first, so y = 0 is taken from the last row of the
    // file.
    for (int y = 0; y < picture.height; y++) {
        const uint8_t* row = bytes.data() + data + row_bytes * static_cast<size_t>(picture.height - 1 - y);
        for (int x = 0; x < picture.width; x++) {
            if (bits == 24) {
                picture.rgba.insert(picture.rgba.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x], 255});
                continue;
            }
            // A 4-bit BMP has its first pixel in the high nibble. TIM2 data has it in the low one,
            // so this line must not be reused for member bytes.
            const int i = bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
            picture.indices.push_back(static_cast<uint8_t>(i));
            picture.rgba.insert(picture.rgba.end(), picture.palette_rgba.begin() + 4 * i,
                                picture.palette_rgba.begin() + 4 * i + 4);
        }
    }
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    // ImageMagick's rows hold three bytes a pixel and the picture's four, hence the two strides;
    // the alpha of 255 added above is not part of the comparison.
    if (imagemagick_rgb(path, width, height, rgb)) {
        EXPECT_EQ(width, picture.width);
        for (size_t k = 0; k < rgb.size() / 3; k++)
            EXPECT_TRUE(memcmp(&rgb[3 * k], &picture.rgba[4 * k], 3) == 0) << path << " pixel " << k;
    }
    return picture;
}

// A PNG through libpng: its colours by the simplified reader, a palette file's indices and palette
// from its rows.
EditedPicture load_png(const std::string& path) {
    EditedPicture picture;
    picture.kind = EditedFileKind::PNG;
    picture.rgba = png_rgba(path, picture.width, picture.height);
    const PngFile file = read_png(path);
    // Bit 4 of a PNG colour type says that the pixels have alpha. A palette file, type 3, lacks
    // that bit and carries its alpha in a tRNS chunk, so both have to be asked.
    picture.has_alpha = (file.colour_type & 4) != 0 || file.transparency;
    picture.indexed = file.colour_type == 3;
    if (picture.indexed) {
        // Palette entries get alpha 255 here even when the file has a tRNS chunk, because PngFile
        // keeps three channels. The true alpha of the pixels is in picture.rgba, which comes from
        // the other reader.
        for (const auto& entry : file.palette)
            picture.palette_rgba.insert(picture.palette_rgba.end(), {entry[0], entry[1], entry[2], 255});
        for (int y = 0; y < file.height; y++)
            for (int x = 0; x < file.width; x++)
                picture.indices.push_back(file.bit_depth == 8 ? file.rows[y][x]
                                                               : (x % 2 == 0 ? file.rows[y][x / 2] >> 4
                                                                             : file.rows[y][x / 2] & 0x0F));
    }
    return picture;
}

// The job's own upper-case extension decides; a name that does not end in .BMP is read as PNG.
EditedPicture load(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".BMP") == 0 ? load_bmp(path) : load_png(path);
}

// The member extracted with every table and level, as the job does it, into a folder of that name.
std::string extract(std::vector<uint8_t> member, const std::string& name, const PictureFileSettings& settings) {
    // The setup comes first because it empties the folder and resets the background, which is then
    // taken from settings. A BMP must be extracted with the same background that the put back is
    // told, or its blended colours would not match.
    const std::string folder = picture_setup(name, MODE_PICTURES, settings.format);
    workspace.background_colour = settings.background;
    workspace.write_palettes = true;
    workspace.write_mipmaps = true;
    // The first four bytes choose the way in, as the member kinds need different entry points. A
    // compressed member is copied into the worker's member buffer and converted there, so it has
    // to fit into it; packs and TIM2 files are read from where they are.
    if (memcmp(member.data(), "OOCH", 4) == 0) {
        memcpy(main_worker.member_buffer, member.data(), member.size());
        EXPECT_EQ(convert_picture_member(main_worker, main_worker.member_buffer, MEMBER_BUFFER_BYTES,
                                         static_cast<uint32_t>(member.size()), "E"),
                  0);
    } else if (memcmp(member.data(), "pack", 4) == 0) {
        EXPECT_EQ(walk_pack(main_worker, member.data(), member.size(), main_worker.work_buffer, WORK_BUFFER_BYTES, "E"), 0);
    } else {
        // A lone picture gets index -1 and so the plain name E; with several, numbering starts at
        // 0 and gives E000, E001. file_name below has to follow the same rule.
        const int index = tim2_picture_count(member.data(), member.size()) == 1 ? -1 : 0;
        EXPECT_EQ(read_tim2(main_worker, member.data(), member.size(), main_worker.work_buffer, WORK_BUFFER_BYTES, "E", index),
                  0);
    }
    // The workspace is shared by the tests, so the two switches go back to off for whatever runs
    // next. With no skips reported, the caller may take the folder as the member's full set of
    // files.
    workspace.write_palettes = false;
    workspace.write_mipmaps = false;
    EXPECT_TRUE(picture_skips().empty());
    return folder;
}

// Pixel `to` takes the colour (and in a palette file the index) of pixel `from`.
void copy_pixel(EditedPicture& picture, size_t to, size_t from) {
    // Colour and index move together, so a palette file still agrees with itself after the edit.
    memcpy(&picture.rgba[4 * to], &picture.rgba[4 * from], 4);
    if (picture.indexed)
        picture.indices[to] = picture.indices[from];
}

// This changes the colour alone. In a palette file the pixel's index stays behind and no longer
// matches, unless the caller declares the file one of colours, as recolour and paint do.
void set_colour(EditedPicture& picture, size_t k, std::array<uint8_t, 4> colour) {
    memcpy(&picture.rgba[4 * k], colour.data(), 4);
}

// Every pixel of the colour pixel k has takes colour, in a file saved as colours (an editor's RGB
// or RGBA file), not a palette.
void recolour(EditedPicture& picture, size_t k, std::array<uint8_t, 4> colour) {
    // The old colour is copied out first because pixel k is itself repainted in the loop; compared
    // with the live pixel, those after it would no longer match. Alpha is part of the comparison,
    // so the same colour at another alpha is left alone.
    const std::array<uint8_t, 4> was = {picture.rgba[4 * k], picture.rgba[4 * k + 1], picture.rgba[4 * k + 2],
                                        picture.rgba[4 * k + 3]};
    for (size_t i = 0; i < picture.rgba.size() / 4; i++)
        if (memcmp(&picture.rgba[4 * i], was.data(), 4) == 0)
            set_colour(picture, i, colour);
    picture.indexed = false;
    picture.indices.clear();
    picture.palette_rgba.clear();
}

// Palette entries change in a palette file, its indices as they were.
int edit_palette(EditedPicture& picture, std::initializer_list<int> entries, int channel, uint8_t flip) {
    // Returning -1 marks an edit of the table. Channels count from red as 0, and since the bits
    // are flipped, any flip other than 0 gives a new value. An entry listed twice would be flipped
    // back.
    EXPECT_TRUE(picture.indexed);
    if (!picture.indexed)
        return 0;
    for (int i : entries)
        picture.palette_rgba[4 * i + channel] ^= flip;
    // The pixels are rebuilt from the palette so that colours and indices agree. Because load_png
    // and load_bmp give entries alpha 255, this suits opaque pictures; in a translucent one it
    // would also raise the pixels' alpha.
    for (size_t k = 0; k < picture.indices.size(); k++)
        memcpy(&picture.rgba[4 * k], &picture.palette_rgba[4 * picture.indices[k]], 4);
    return -1;
}

// A few pixels across the picture take the colours of others, where those differ.
int copy_some(EditedPicture& picture) {
    // The steps of 131 and 71 scatter the pixels and wrap at the picture's size. With 13 x 7 = 91
    // pixels, the first copy is 11 to 5 and the second 82 to 45. Pairs of equal colour are passed
    // over, since copying them would be no edit, so the result can be less than six.
    const size_t count = picture.rgba.size() / 4;
    int copied = 0;
    for (size_t t = 0; t < 6; t++) {
        const size_t to = (t * 131 + 5) % count;
        const size_t from = (t * 71 + 11) % count;
        if (memcmp(&picture.rgba[4 * to], &picture.rgba[4 * from], 4) == 0)
            continue;
        copy_pixel(picture, to, from);
        copied++;
    }
    return copied;
}

// One edit of one file of a member. A picture of -1 means the member's lone picture, and palette 0
// with level 0 means the picture's own file. The settings serve both the extraction and the put
// back, which must agree.
struct EditCase {
    const char* name;
    std::function<std::vector<uint8_t>()> member;
    int picture;  // as the job numbers it
    int palette;
    int level;
    PictureFileSettings settings;
    // Edits the file; returns -1 for an edit of the colour table.
    std::function<int(EditedPicture&)> edit;
};

std::vector<uint8_t> tim2_of(Tim2Picture picture) {
    return build_tim2({picture});
}

const BackgroundColour GREEN_BACKGROUND = {10, 200, 30};

// Each case builds its member anew, so none sees another's changes. The third argument of the
// picture makers is the TIM2 image type: 1, 2 and 3 are direct colour of 16, 24 and 32 bits, 4 and
// 5 are indices of 4 and 8 bits. The colours painted must be ones the picture can hold exactly, as
// the test expects no rounding.
std::vector<EditCase> edit_cases() {
    const PictureFileSettings png = {FORMAT_PNG, {255, 255, 255}};
    const PictureFileSettings bmp = {FORMAT_BMP, GREEN_BACKGROUND};
    std::vector<EditCase> cases;
    cases.push_back({"32-bit translucent PNG", [] { return tim2_of(make_direct_picture(13, 7, 3, 1, true)); }, -1, 0, 0, png,
                     [](EditedPicture& p) {
                         // Alpha 64 is a value the member can hold, stored as 32. An odd alpha
                         // such as 65 would be stored as a neighbour and fail the check that
                         // nothing was rounded.
                         set_colour(p, 20, {200, 16, 96, 64});
                         set_colour(p, 21, {1, 2, 3, 255});
                         return copy_some(p);
                     }});
    cases.push_back({"32-bit opaque BMP", [] { return tim2_of(make_direct_picture(9, 5, 3, 2, false)); }, -1, 0, 0, bmp,
                     [](EditedPicture& p) {
                         set_colour(p, 3, {7, 77, 177, 255});
                         return copy_some(p);
                     }});
    cases.push_back({"24-bit BMP", [] { return tim2_of(make_direct_picture(11, 6, 2, 3, false)); }, -1, 0, 0, bmp,
                     [](EditedPicture& p) {
                         set_colour(p, 0, {255, 0, 1, 255});
                         return copy_some(p);
                     }});
    cases.push_back({"24-bit PNG", [] { return tim2_of(make_direct_picture(6, 11, 2, 4, false)); }, -1, 0, 0, png,
                     [](EditedPicture& p) { return copy_some(p); }});
    cases.push_back({"16-bit PNG", [] { return tim2_of(make_direct_picture(7, 7, 1, 5, false)); }, -1, 0, 0, png,
                     [](EditedPicture& p) {
                         // 16-bit channels hold multiples of 8: 200, 16 and 96 are 25, 2 and 12
                         // times 8, so this colour goes in and comes out unchanged.
                         set_colour(p, 9, {200, 16, 96, 255});
                         return copy_some(p);
                     }});
    cases.push_back({"16-bit BMP", [] { return tim2_of(make_direct_picture(10, 3, 1, 6, false)); }, -1, 0, 0, bmp,
                     [](EditedPicture& p) {
                         // 248 is 31 x 8, the brightest a 16-bit channel gets, and pixel 29 is the
                         // last of the 10 x 3 picture, so the case touches the upper end of both
                         // ranges.
                         set_colour(p, 29, {248, 248, 0, 255});
                         return copy_some(p);
                     }});
    cases.push_back({"8-bit CSM1 palette PNG", [] { return tim2_of(make_indexed_picture(17, 9, 5, 0x03, 7, false)); }, -1,
                     0, 0, png, [](EditedPicture& p) { return copy_some(p); }});
    cases.push_back({"8-bit translucent PNG", [] { return tim2_of(make_indexed_picture(12, 10, 5, 0x83, 8, true)); }, -1,
                     0, 0, png, [](EditedPicture& p) { return copy_some(p); }});
    cases.push_back({"8-bit translucent BMP", [] { return tim2_of(make_indexed_picture(12, 10, 5, 0x03, 9, true)); }, -1,
                     0, 0, bmp, [](EditedPicture& p) { return copy_some(p); }});
    cases.push_back({"8-bit 16-bit entries BMP", [] { return tim2_of(make_indexed_picture(33, 17, 5, 0x01, 10, false)); },
                     -1, 0, 0, bmp, [](EditedPicture& p) { return copy_some(p); }});
    cases.push_back({"4-bit 16-bit entries BMP", [] { return tim2_of(make_indexed_picture(8, 6, 4, 0x01, 11, false)); }, -1,
                     0, 0, bmp, [](EditedPicture& p) { return copy_some(p); }});
    cases.push_back({"4-bit odd width 24-bit entries PNG",
                     [] { return tim2_of(make_indexed_picture(7, 9, 4, 0x02, 12, false)); }, -1, 0, 0, png,
                     [](EditedPicture& p) { return copy_some(p); }});
    cases.push_back({"4-bit translucent PNG", [] { return tim2_of(make_indexed_picture(9, 5, 4, 0x03, 13, true)); }, -1, 0,
                     0, png, [](EditedPicture& p) { return copy_some(p); }});
    // The colour table: a palette file's palette with the indices as stored (CSM1: entry 9 is
    // stored as entry 17), and every pixel of one colour recoloured in a file of colours.
    cases.push_back({"8-bit CSM1 palette edit PNG", [] { return tim2_of(make_indexed_picture(16, 16, 5, 0x03, 14, false)); },
                     -1, 0, 0, png, [](EditedPicture& p) { return edit_palette(p, {9, 17, 200}, 0, 0x55); }});
    cases.push_back({"4-bit recoloured entry PNG", [] { return tim2_of(make_indexed_picture(9, 7, 4, 0x03, 15, true)); }, -1,
                     0, 0, png, [](EditedPicture& p) {
                         // The new alpha of 100 is stored as 50 and decodes to 100 again. All
                         // pixels of the old colour change together, which is what lets the edit
                         // be taken as one of the table rather than of pixels.
                         recolour(p, 0, {3, 250, 9, 100});
                         return -1;
                     }});
    // Levels and further tables.
    cases.push_back({"8-bit level 1 PNG", [] {
                         // The number of tables and of levels includes the first: two tables are 0
                         // and 1, three levels are 0 to 2. Level 1 of this 20 x 12 picture is 10 x
                         // 6, and its file goes back without touching the full size.
                         Tim2Picture picture = make_indexed_picture(20, 12, 5, 0x83, 16, false);
                         add_colour_tables(picture, 2, 16);
                         add_mipmap_levels(picture, 3, 16, false);
                         return tim2_of(picture);
                     },
                     -1, 0, 1, png, [](EditedPicture& p) { return copy_some(p); }});
    cases.push_back({"32-bit level 2 BMP", [] {
                         // Two halvings make level 2 of this picture 6 x 4, so copy_some wraps at
                         // 24 pixels there.
                         Tim2Picture picture = make_direct_picture(24, 16, 3, 17, false);
                         add_mipmap_levels(picture, 3, 17, false);
                         return tim2_of(picture);
                     },
                     -1, 0, 2, bmp, [](EditedPicture& p) {
                         set_colour(p, 1, {9, 8, 7, 255});
                         return copy_some(p);
                     }});
    // Table 2 is the last of three and has 16-bit entries. The flip of 0xF0 leaves the lowest
    // three bits alone, so a multiple of 8 stays one: green 40 becomes 216, which is 27 x 8, and
    // needs no rounding.
    cases.push_back({"4-bit table 2 palette edit BMP", [] {
                         Tim2Picture picture = make_indexed_picture(10, 6, 4, 0x01, 18, false);
                         add_colour_tables(picture, 3, 18);
                         add_mipmap_levels(picture, 2, 18, false);
                         return tim2_of(picture);
                     },
                     -1, 2, 0, bmp, [](EditedPicture& p) { return edit_palette(p, {3}, 1, 0xF0); }});
    cases.push_back({"8-bit table 1 recoloured PNG", [] {
                         Tim2Picture picture = make_indexed_picture(15, 8, 5, 0x03, 19, true);
                         add_colour_tables(picture, 2, 19);
                         return tim2_of(picture);
                     },
                     -1, 1, 0, png, [](EditedPicture& p) {
                         recolour(p, 10, {128, 64, 32, 255});
                         return -1;
                     }});
    // A pack of 1, 2 and 1 pictures: picture 2 is the second of the second entry.
    cases.push_back({"pack picture 2 PNG", [] {
                         // Pictures are numbered through the whole pack, not within an entry: the
                         // first entry holds picture 0, the second 1 and 2, the third 3.
                         const std::vector<uint8_t> one = build_tim2({make_indexed_picture(8, 8, 5, 0x03, 20, false)});
                         const std::vector<uint8_t> two = build_tim2(
                             {make_direct_picture(5, 4, 3, 21, true), make_indexed_picture(6, 5, 4, 0x03, 22, false)});
                         const std::vector<uint8_t> three = build_tim2({make_direct_picture(3, 3, 2, 23, false)});
                         return build_pack({one, two, three}, {2, 1});
                     },
                     2, 0, 0, png, [](EditedPicture& p) { return copy_some(p); }});
    cases.push_back({"pack picture 1 BMP", [] {
                         const std::vector<uint8_t> one = build_tim2({make_indexed_picture(8, 8, 5, 0x03, 24, false)});
                         const std::vector<uint8_t> two = build_tim2(
                             {make_direct_picture(5, 4, 2, 25, false), make_indexed_picture(6, 5, 4, 0x03, 26, false)});
                         return build_pack({one, two});
                     },
                     1, 0, 0, bmp, [](EditedPicture& p) {
                         set_colour(p, 6, {1, 100, 200, 255});
                         return copy_some(p);
                     }});
    return cases;
}

// The file the job writes for a picture, a table or a level.
std::string file_name(int picture, int palette, int level, int format) {
    // A lone picture has no number, so table 1 gives E.PAL1.PNG; picture 2 of a pack gives
    // E002.PNG. The padding subtracts the number's length from 3, so the number may have three
    // digits at most.
    std::string name = "E";
    if (picture >= 0)
        name += std::string(3 - std::to_string(picture).size(), '0') + std::to_string(picture);
    if (palette > 0)
        name += ".PAL" + std::to_string(palette);
    if (level > 0)
        name += ".MIP" + std::to_string(level);
    return name + (format == FORMAT_BMP ? ".BMP" : ".PNG");
}

}  // namespace

TEST(Tim2PutBack, EditsComeBackAsEditedAndNothingElseChanges) {
    int number = 0;
    for (const EditCase& c : edit_cases()) {
        SCOPED_TRACE(c.name);
        // Each case has its own pair of folders, since a setup empties the folder it is given and
        // the files from before the edit are still needed once the changed member has been
        // extracted.
        const std::string tag = "put-back-" + std::to_string(number++);
        const std::vector<uint8_t> member = c.member();
        const std::string before = extract(member, tag + "-before", c.settings);
        const std::string name = file_name(c.picture, c.palette, c.level, c.settings.format);
        const EditedPicture unedited = load(before + name);
        ASSERT_FALSE(unedited.rgba.empty()) << name;
        int width = 0;
        int height = 0;
        // The size is asked for the same picture, table and level as the put back, so for a
        // level's file it must be the level's size and not the picture's.
        PutBackResult sized;
        EXPECT_EQ(tim2_put_back_size(member.data(), member.size(), c.picture, c.palette, c.level, width, height, sized), 0);
        EXPECT_EQ(width, unedited.width);
        EXPECT_EQ(height, unedited.height);

        // The project's own reader of edited files gives the picture this test reads.
        const std::vector<uint8_t> written = file_bytes(before + name);
        EditedPicture read;
        std::string reason;
        ASSERT_EQ(read_edited_picture(written.data(), written.size(), 1u << 24, read, reason), 0) << reason;
        EXPECT_EQ(read.rgba, unedited.rgba);
        EXPECT_EQ(read.indexed, unedited.indexed);
        EXPECT_EQ(read.indices, unedited.indices);
        EXPECT_EQ(read.has_alpha, unedited.has_alpha);

        // The file as written changes no byte.
        std::vector<uint8_t> same = member;
        PutBackResult result;
        // This is the hard case for translucent pictures in a BMP: the file shows colours blended
        // with the background, so they must be compared with the same blend. Compared with the
        // stored colours, untouched pixels would count as edited.
        ASSERT_EQ(tim2_put_back(same.data(), same.size(), c.picture, c.palette, c.level, c.settings, unedited, result), 0)
            << result.reason;
        EXPECT_EQ(same, member);
        EXPECT_EQ(result.pixels_changed, 0u);
        EXPECT_FALSE(result.table_changed);

        EditedPicture edited = unedited;
        // The sign alone of the result is used. It decides below whether pixels or the colour
        // table are expected to have changed.
        const bool table_edit = c.edit(edited) < 0;
        // The changed pixels are counted from the pictures themselves, not taken from the edit's
        // result: an edit may name a pixel twice, and a table edit changes many pixels through a
        // few entries.
        int pixels = 0;
        for (size_t k = 0; k < edited.rgba.size() / 4; k++)
            pixels += memcmp(&edited.rgba[4 * k], &unedited.rgba[4 * k], 4) != 0;
        ASSERT_GT(pixels, 0);
        std::vector<uint8_t> changed = member;
        ASSERT_EQ(tim2_put_back(changed.data(), changed.size(), c.picture, c.palette, c.level, c.settings, edited, result),
                  0)
            << result.reason;
        // No edit may have been rounded. A case that paints a colour its format cannot hold fails
        // here, before the comparison of colours further down.
        EXPECT_EQ(result.nearest, 0u);
        if (!table_edit) {
            EXPECT_EQ(result.pixels_changed, static_cast<uint64_t>(pixels));
            EXPECT_FALSE(result.table_changed);
        } else {
            EXPECT_EQ(result.pixels_changed, 0u);
            EXPECT_TRUE(result.table_changed);
        }
        // Only the edited pixels' bytes (or entries') differ, at most 4 a pixel or entry.
        size_t differing = 0;
        for (size_t i = 0; i < member.size(); i++)
            differing += member[i] != changed[i];
        // The upper bound is loose on purpose of size: an entry or pixel takes four bytes at most,
        // and with 4-bit indices two edited pixels may share one byte. At least one byte has to
        // differ, or the edit was lost.
        EXPECT_GT(differing, 0u);
        EXPECT_LE(differing, 4 * (result.pixels_changed + static_cast<uint64_t>(result.entries_changed)));

        // Extracted again: the edited file shows the edited colours, every other file is as it was.
        const std::string after = extract(changed, tag + "-after", c.settings);
        EXPECT_EQ(files_in(after), files_in(before));
        // The edited file is compared as decoded colours, because a palette file may show the same
        // edit through other indices than the edited picture had. The remaining files are compared
        // byte by byte.
        EXPECT_EQ(load(after + name).rgba, edited.rgba);
        // (No case edits pixels that a further table's file shows, or a table that a level shows.)
        for (const std::string& other : files_in(before)) {
            if (other != name) {
                EXPECT_EQ(file_bytes(after + other), file_bytes(before + other)) << other;
            }
        }
    }
}

namespace {

// One edit that must be refused, with the full account of the refusal. Refusals that do not count
// pixels expect 0 for pixels and -1 for both coordinates.
struct RefusalCase {
    const char* name;
    std::function<std::vector<uint8_t>()> member;
    int picture;
    int palette;
    int level;
    const char* file;  // the file edited, as extracted
    std::function<void(EditedPicture&)> edit;
    PutBackRefusal refusal;
    const char* reason;
    uint64_t pixels;  // refused pixels, and the first
    int first_x;
    int first_y;
};

// A 9 x 5 picture with tables 0 and 1, so that a request for table 2 is the first one past the
// end.
std::vector<uint8_t> four_bit_with_tables() {
    Tim2Picture picture = make_indexed_picture(9, 5, 4, 0x03, 30, false);
    add_colour_tables(picture, 2, 30);
    return tim2_of(picture);
}

// A 20 x 12 picture with levels 1 (10 x 6) and 2; level 3 is the first that does not exist.
std::vector<uint8_t> with_levels() {
    Tim2Picture picture = make_indexed_picture(20, 12, 5, 0x83, 31, false);
    add_mipmap_levels(picture, 3, 31, false);
    return tim2_of(picture);
}

// A 4-bit picture of 8 x 2 pixels whose image size states 4 bytes: its second row is read from
// its colour table's first bytes.
std::vector<uint8_t> rows_in_the_table() {
    Tim2Picture picture = make_indexed_picture(8, 2, 4, 0x03, 33, false);
    // Sixteen 4-bit pixels need eight bytes. Cutting the image to four keeps the first row, and
    // the second falls on what follows in the member. Pixel 9, edited in the case that uses this,
    // is x 1, y 1.
    picture.image.resize(4);
    return tim2_of(picture);
}

// Direct colour has no colour table at all, so table 1 must be refused although the picture does
// have a further level.
std::vector<uint8_t> direct_with_levels() {
    Tim2Picture picture = make_direct_picture(16, 8, 3, 32, false);
    add_mipmap_levels(picture, 2, 32, false);
    return tim2_of(picture);
}

// The position is turned into a running pixel number: in a picture 9 wide, (8, 4) is 4 x 9 + 8 =
// 44. Dropping the indexed mark makes the colours count, so the old indices left in the picture do
// not matter.
void paint(EditedPicture& p, int x, int y, std::array<uint8_t, 4> colour) {
    set_colour(p, static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x), colour);
    p.indexed = false;  // saved as colours
}

// The reasons are compared letter by letter, so a change of wording in the put back has to be made
// here too. Positions in them count from 0, as in (7, 0) for pixel 7 of a picture 9 wide.
const RefusalCase REFUSALS[] = {
    {"wider", four_bit_with_tables, -1, 0, 0, "E.PNG",
     [](EditedPicture& p) {
         // The pixels are resized together with the width, so the picture is consistent in itself
         // and its size is the one thing to object to.
         p.width++;
         p.rgba.resize(4 * static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
     },
     PutBackRefusal::SIZE, "the file is 10 × 5 pixels, the picture 9 × 5", 0, -1, -1},
    {"level at the picture's size", with_levels, -1, 0, 1, "E.PNG", [](EditedPicture&) {}, PutBackRefusal::SIZE,
     "the file is 20 × 12 pixels, the level 10 × 6", 0, -1, -1},
    {"colours outside the table", four_bit_with_tables, -1, 0, 0, "E.PNG",
     [](EditedPicture& p) {
         // The pixels are painted out of reading order on purpose of the check: the first one
         // reported must be (3, 1), the topmost, and not (0, 4), which was painted first and lies
         // further left.
         paint(p, 0, 4, {1, 2, 3, 255});
         paint(p, 3, 1, {1, 2, 3, 255});
         paint(p, 8, 4, {1, 2, 3, 255});
     },
     PutBackRefusal::OUTSIDE_TABLE,
     "3 pixels have colours the picture's colour table does not hold (the first at 3, 1)", 3, 3, 1},
    {"a table's pixels moved", four_bit_with_tables, -1, 1, 0, "E.PAL1.PNG",
     [](EditedPicture& p) { copy_pixel(p, 7, 30); },
     PutBackRefusal::TABLE_PIXELS,
     "1 pixel differs from the other pixels of its colour-table entry (the first at 7, 0): a colour table's file "
     "changes its colours, the picture's own file which pixel has which",
     1, 7, 0},
    {"pixel stored in the colour table", rows_in_the_table, -1, 0, 0, "E.PNG", [](EditedPicture& p) { copy_pixel(p, 9, 2); },
     PutBackRefusal::OVERLAP,
     "pixel (1, 1) is stored in bytes that are also the picture's header or colour table, or lie past its end", 0, -1, -1},
    {"no such picture", four_bit_with_tables, 1, 0, 0, "E.PNG", [](EditedPicture&) {}, PutBackRefusal::NO_PICTURE,
     "the member has no picture 1", 0, -1, -1},
    {"no such table", four_bit_with_tables, -1, 2, 0, "E.PNG", [](EditedPicture&) {}, PutBackRefusal::NO_VARIANT,
     "the picture has no colour table 2", 0, -1, -1},
    {"no such level", with_levels, -1, 0, 3, "E.PNG", [](EditedPicture&) {}, PutBackRefusal::NO_VARIANT,
     "the picture has no mipmap level 3", 0, -1, -1},
    {"a table of direct colour", direct_with_levels, -1, 1, 0, "E.PNG", [](EditedPicture&) {}, PutBackRefusal::NO_VARIANT,
     "the picture has no colour table 1", 0, -1, -1},
    {"a pack's picture past its last", [] { return build_pack({four_bit_with_tables(), four_bit_with_tables()}); }, 2, 0, 0,
     "E000.PNG", [](EditedPicture&) {}, PutBackRefusal::NO_PICTURE, "the member has no picture 2", 0, -1, -1},
};

}  // namespace

TEST(Tim2PutBack, RefusalsSayWhyAndChangeNothing) {
    const PictureFileSettings png = {FORMAT_PNG, {255, 255, 255}};
    for (const RefusalCase& c : REFUSALS) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> member = c.member();
        const std::string folder = extract(member, "put-back-refused", png);
        EditedPicture edited = load(folder + c.file);
        c.edit(edited);
        // The put back works on this copy, so that the member can be compared afterwards. A
        // refusal must leave all bytes as they were, including when some pixels of the same file
        // could have been stored.
        std::vector<uint8_t> changed = member;
        PutBackResult result;
        EXPECT_EQ(tim2_put_back(changed.data(), changed.size(), c.picture, c.palette, c.level, png, edited, result), -1);
        EXPECT_EQ(result.refusal, c.refusal);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.refused_pixels, c.pixels);
        EXPECT_EQ(result.first_x, c.first_x);
        EXPECT_EQ(result.first_y, c.first_y);
        EXPECT_EQ(result.pixels_changed, 0u);
        EXPECT_EQ(changed, member);
    }
    // A compressed member is not unpacked by the put back; the caller has to decompress it first,
    // as the OOCH test at the end does. The picture handed in is empty, and the reason still names
    // the member.
    std::vector<uint8_t> ooch = {'O', 'O', 'C', 'H', 0, 0, 0, 0};
    PutBackResult result;
    EXPECT_EQ(tim2_put_back(ooch.data(), ooch.size(), -1, 0, 0, png, EditedPicture{}, result), -1);
    EXPECT_EQ(result.reason, "the member is neither a TIM2 file nor a pack");
}

namespace {

// One picture of three stored 32-bit pixels a row, for checks of single stored bytes.
struct StoredDirect {
    std::vector<uint8_t> member;
    size_t pixels;  // where its pixels stand in member
};
// The height follows from the bytes: 24 bytes are six pixels, two rows of three. The bytes must
// fill whole rows, or the height is cut short.
StoredDirect stored_direct(const std::vector<uint8_t>& rgba, int width) {
    Tim2Picture picture;
    picture.width = width;
    picture.height = static_cast<int>(rgba.size() / 4) / width;
    picture.image_type = 3;
    picture.image = rgba;
    // The pixels stand behind a 16-byte file header and a 48-byte picture header, so at byte 64.
    // The check below confirms this place before tests rely on it for single bytes.
    StoredDirect stored{tim2_of(picture), 16 + 48};
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), stored.member.begin() + 64));
    return stored;
}

}  // namespace

TEST(Tim2PutBack, StoredAlphaSurvivesWhereItsDecodedAlphaDidNotChange) {
    // Alphas 127 and 128 both decode to 255: a pixel whose red alone changed keeps its 127; an alpha
    // set to 254 is stored as 0x80 (its nearest, 255: the pixel's bytes stay), one set to 100 as 50.
    StoredDirect stored = stored_direct({10, 20, 30, 127, 10, 20, 30, 128, 40, 50, 60, 127,  //
                                         1, 2, 3, 64, 4, 5, 6, 0, 7, 8, 9, 127},
                                        3);
    const PictureFileSettings png = {FORMAT_PNG, {255, 255, 255}};
    const EditedPicture written = load(extract(stored.member, "put-back-alpha", png) + "E.PNG");
    EditedPicture edited = written;
    edited.rgba[0] = 11;                // pixel 0: red only
    edited.rgba[4 + 3] = 254;           // pixel 1: alpha only
    edited.rgba[12 + 3] = 100;          // pixel 3: 128 -> 100
    edited.rgba[20 + 1] = 88;           // pixel 5: green only
    PutBackResult result;
    std::vector<uint8_t> changed = stored.member;
    ASSERT_EQ(tim2_put_back(changed.data(), changed.size(), -1, 0, 0, png, edited, result), 0) << result.reason;
    // Four pixels were edited, but three count. Around 254 the alphas that can be held are 252 and
    // 255; 255 is nearer and is what pixel 1 already shows, so its stored 128 stays and the pixel
    // is reported under nearest alone.
    EXPECT_EQ(result.pixels_changed, 3u);
    EXPECT_EQ(result.nearest, 1u);  // 254 is not an alpha the picture can hold
    const std::vector<uint8_t> expected = {11, 20, 30, 127, 10, 20, 30, 128, 40, 50, 60, 127,  //
                                           1, 2, 3, 50, 4, 5, 6, 0, 7, 88, 9, 127};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), changed.begin() + static_cast<long>(stored.pixels)));
}

TEST(Tim2PutBack, AlphaIsStoredAsTheNearestTheDecodingGives) {
    // For every alpha a file can say, the stored alpha is one whose decoding (the reader's, through
    // direct_to_rgba and decode_clut) is nearest; exact when one decodes to it.
    for (int a = 0; a < 256; a++) {
        SCOPED_TRACE(a);
        const uint8_t want[4] = {1, 2, 3, static_cast<uint8_t>(a)};
        uint8_t pixel[4] = {};
        const bool exact = direct_store_pixel(DIRECT_TIM2_32BIT, want, true, pixel);
        uint8_t decoded[4];
        // 256 is more than two alphas can differ by, so the first candidate replaces it. Trying
        // all 256 stored bytes through the decoder finds the best possible distance without
        // repeating the rule that is under test.
        int best = 256;
        for (int s = 0; s < 256; s++) {
            const uint8_t candidate[4] = {1, 2, 3, static_cast<uint8_t>(s)};
            direct_to_rgba(candidate, 1, DIRECT_TIM2_32BIT, decoded);
            best = std::min(best, std::abs(decoded[3] - a));
        }
        direct_to_rgba(pixel, 1, DIRECT_TIM2_32BIT, decoded);
        // Distances are compared, not bytes, because the nearest is not always a single one: alpha
        // 1 lies between 0 and 2, and both are accepted.
        EXPECT_EQ(std::abs(decoded[3] - a), best);
        EXPECT_EQ(exact, best == 0);
        // Bytes above 128 decode to 255 as well and would pass the distance check, so the upper
        // limit of stored alpha is demanded separately.
        EXPECT_LE(pixel[3], 128);

        // The same for a 32-bit colour-table entry.
        const ClutLayout layout = clut_layout(0x03 << 8 | 4);
        // The 64 bytes are a complete table of 16 entries of four bytes. The entry under test is
        // the first, with its alpha in byte 3.
        std::vector<uint8_t> table(64, 0);
        const bool entry_exact = clut_store_entry(layout, want, true, table.data());
        Palette palette;
        best = 256;
        for (int s = 0; s < 256; s++) {
            table[3] = static_cast<uint8_t>(s);
            decode_clut(table.data(), table.size(), palette, 0x03 << 8 | 4);
            best = std::min(best, std::abs(palette[3] - a));
        }
        // The search above wrote each candidate over byte 3, so the entry has to be stored again
        // before its own alpha can be decoded and measured.
        clut_store_entry(layout, want, true, table.data());
        decode_clut(table.data(), table.size(), palette, 0x03 << 8 | 4);
        EXPECT_EQ(std::abs(palette[3] - a), best);
        EXPECT_EQ(entry_exact, best == 0);
        EXPECT_LE(table[3], 128);
    }
    // 255 is stored as 0x80, as the game's own pictures store it.
    uint8_t pixel[4] = {};
    const uint8_t opaque[4] = {0, 0, 0, 255};
    direct_store_pixel(DIRECT_TIM2_32BIT, opaque, true, pixel);
    // Since 127 and 128 both decode to 255, decoding cannot tell which was stored; the byte itself
    // is looked at here.
    EXPECT_EQ(pixel[3], 0x80);
}

TEST(Tim2PutBack, BmpEditOfSemiTransparentPixelStoresTheColourUnderItsAlpha) {
    // The BMP shows the pixel blended against the background; the new colour goes in as the pixel's
    // colour, its alpha as it was: a PNG extraction shows the new colour at the old alpha.
    StoredDirect stored = stored_direct({10, 20, 30, 33, 200, 100, 50, 128, 0, 0, 0, 0}, 3);
    const PictureFileSettings bmp = {FORMAT_BMP, GREEN_BACKGROUND};
    EditedPicture edited = load(extract(stored.member, "put-back-blend", bmp) + "E.BMP");
    // All three pixels get the same red, one over a partial alpha, one over full alpha and one
    // over alpha 0. The BMP has no alpha of its own, so the stored ones have to be kept.
    for (int k = 0; k < 3; k++)
        set_colour(edited, static_cast<size_t>(k), {255, 0, 0, 255});
    PutBackResult result;
    std::vector<uint8_t> changed = stored.member;
    ASSERT_EQ(tim2_put_back(changed.data(), changed.size(), -1, 0, 0, bmp, edited, result), 0) << result.reason;
    EXPECT_EQ(result.pixels_changed, 3u);
    // The pixels stored with alpha 33 and 0 count as painted under their alpha, the opaque one
    // does not. In the PNG below, 33 shows as 66, 128 as 255 and 0 stays 0, with the red present
    // even where it cannot be seen.
    EXPECT_EQ(result.under_alpha, 2u);
    const PictureFileSettings png = {FORMAT_PNG, {255, 255, 255}};
    EXPECT_EQ(load(extract(changed, "put-back-blend-png", png) + "E.PNG").rgba,
              (std::vector<uint8_t>{255, 0, 0, 66, 255, 0, 0, 255, 255, 0, 0, 0}));
}

TEST(Tim2PutBack, SixteenBitColoursGoInAsTheNearestTheyHold) {
    const PictureFileSettings png = {FORMAT_PNG, {255, 255, 255}};
    const std::vector<uint8_t> member = tim2_of(make_direct_picture(5, 4, 1, 40, false));
    EditedPicture edited = load(extract(member, "put-back-16", png) + "E.PNG");
    set_colour(edited, 7, {13, 250, 100, 255});
    PutBackResult result;
    std::vector<uint8_t> changed = member;
    ASSERT_EQ(tim2_put_back(changed.data(), changed.size(), -1, 0, 0, png, edited, result), 0) << result.reason;
    EXPECT_EQ(result.nearest, 1u);
    // Each channel went to a multiple of 8: 13 is nearer to 16 than to 8, 250 is above the
    // highest, 248, and 100 lies halfway between 96 and 104 and went up.
    set_colour(edited, 7, {16, 248, 104, 255});
    EXPECT_EQ(load(extract(changed, "put-back-16-again", png) + "E.PNG").rgba, edited.rgba);
}

TEST(Tim2PutBack, AColourOfSeveralEntriesTakesTheOneOfThePixelsAlphaThenTheLowest) {
    // 16 entries: 1 and 2 the same opaque colour, 3 that colour at half alpha, 5 another colour at
    // half alpha; every other entry a colour of its own. Pixels 0-5 name entries 0-5.
    Tim2Picture picture;
    picture.width = 6;
    picture.height = 1;
    picture.image_type = 4;
    picture.clut_type = 0x03;
    // Stored alpha 128 decodes to 255 and 64 to 128. The other entries take 9 x i as red, up to
    // 135, and none of them meets the 50 of the shared colour, so entries 1 to 3 are the one
    // ambiguous group.
    for (int i = 0; i < 16; i++) {
        const uint8_t alpha = i == 3 || i == 5 ? 64 : 128;
        const std::array<uint8_t, 4> entry = i >= 1 && i <= 3 ? std::array<uint8_t, 4>{50, 60, 70, alpha}
                                                              : std::array<uint8_t, 4>{static_cast<uint8_t>(9 * i), 1, 2, alpha};
        picture.clut.insert(picture.clut.end(), entry.begin(), entry.end());
    }
    // The low nibble comes first, so 0x10 holds pixels 0 and 1, 0x32 pixels 2 and 3, and 0x54
    // pixels 4 and 5.
    picture.image = {0x10, 0x32, 0x54};
    const std::vector<uint8_t> member = tim2_of(picture);
    const size_t indices = 16 + 48;
    for (const bool alpha_in_file : {true, false}) {
        SCOPED_TRACE(alpha_in_file ? "alpha in the file" : "no alpha in the file");
        const PictureFileSettings png = {FORMAT_PNG, {255, 255, 255}};
        EditedPicture edited = load(extract(member, "put-back-ambiguous", png) + "E.PNG");
        // The same file is tried with and without its alpha counting. Without it, the file cannot
        // say which of the equal colours is meant, and the alpha of the entry the pixel had before
        // decides.
        edited.has_alpha = alpha_in_file;
        set_colour(edited, 0, {50, 60, 70, 255});                          // entry 0 (opaque) -> 1
        set_colour(edited, 4, {50, 60, 70, 255});                          // entry 4 (opaque) -> 1
        set_colour(edited, 5, {50, 60, 70, alpha_in_file ? uint8_t{128} : uint8_t{255}});  // entry 5 (half) -> 3
        PutBackResult result;
        std::vector<uint8_t> changed = member;
        ASSERT_EQ(tim2_put_back(changed.data(), changed.size(), -1, 0, 0, png, edited, result), 0) << result.reason;
        // Pixels 0 and 4 take entry 1, the lower of the two opaque equals, and pixel 5 takes entry
        // 3 for its half alpha. Read low nibble first that is 1 1, 3 at the top of the last byte
        // and 1 below it; the middle byte was not edited.
        EXPECT_EQ(changed[indices], 0x11);
        EXPECT_EQ(changed[indices + 1], 0x32);
        EXPECT_EQ(changed[indices + 2], 0x31);
    }
}

TEST(Tim2PutBack, EachFileOfAMemberComparesWithWhatWasExtracted) {
    // The picture's own file changes pixels, its further table's file a colour: whichever goes back
    // first, both come back as edited, each table showing the new indices.
    Tim2Picture picture = make_indexed_picture(11, 7, 5, 0x81, 41, false);
    add_colour_tables(picture, 2, 41);
    const std::vector<uint8_t> member = tim2_of(picture);
    const PictureFileSettings png = {FORMAT_PNG, {255, 255, 255}};
    const std::string folder = extract(member, "put-back-two-files", png);
    EditedPicture own = load(folder + "E.PNG");
    copy_some(own);
    EditedPicture table = load(folder + "E.PAL1.PNG");
    // The edited entries include the one pixel 5 uses after the own file's edit, so the table's
    // new colour must show up at an index the other file may have set. The flip of 0x38 keeps
    // multiples of 8, which the 16-bit entries hold exactly.
    edit_palette(table, {static_cast<int>(own.indices[5]), 7}, 2, 0x38);
    // What the table's file should show once both are back: the own file's new indices looked up
    // in the table's new colours. Neither of the two edited files shows this by itself.
    EditedPicture table_shown = own;
    for (size_t k = 0; k < own.indices.size(); k++)
        memcpy(&table_shown.rgba[4 * k], &table.palette_rgba[4 * own.indices[k]], 4);
    for (const bool own_first : {true, false}) {
        SCOPED_TRACE(own_first ? "own file first" : "table's file first");
        std::vector<uint8_t> changed = member;
        PutBackResult result;
        for (int file = 0; file < 2; file++) {
            // True when it is the own file's turn: in the first round if own_first is set, in the
            // second if it is not.
            const bool the_own = (file == 0) == own_first;
            // Edits are found by comparing with the untouched member and written into changed.
            // Compared with changed instead, the second file would meet the first one's edits and
            // take them for differences of its own, such as a table's file whose pixels seem to
            // have moved.
            ASSERT_EQ(tim2_put_back_over(member.data(), changed.data(), changed.size(), -1, the_own ? 0 : 1, 0, png,
                                         the_own ? own : table, result),
                      0)
                << result.reason;
        }
        const std::string after = extract(changed, "put-back-two-files-after", png);
        EXPECT_EQ(load(after + "E.PNG").rgba, own.rgba);
        EXPECT_EQ(load(after + "E.PAL1.PNG").rgba, table_shown.rgba);
    }
}

TEST(Tim2PutBack, APaletteFileAnEditorReorderedGoesBackByItsColours) {
    // The editor wrote the palette backwards (and the indices with it); one pixel was painted with
    // another pixel's colour: only that pixel's index changes.
    const std::vector<uint8_t> member = tim2_of(make_indexed_picture(14, 9, 5, 0x03, 42, false));
    const PictureFileSettings png = {FORMAT_PNG, {255, 255, 255}};
    EditedPicture edited = load(extract(member, "put-back-reordered", png) + "E.PNG");
    std::vector<uint8_t> reversed(edited.palette_rgba.size());
    // Entry i moves to 255 - i, and the indices below are turned the same way, so each pixel keeps
    // its colour while its index is another. This counts on a palette of all 256 entries.
    for (size_t i = 0; i < 256; i++)
        memcpy(&reversed[4 * (255 - i)], &edited.palette_rgba[4 * i], 4);
    edited.palette_rgba = reversed;
    for (uint8_t& i : edited.indices)
        i = static_cast<uint8_t>(255 - i);
    // This looks for the first pixel of another colour than pixel 0, so that the copy is a true
    // edit. It relies on the picture having at least two colours.
    size_t other = 1;
    while (memcmp(&edited.rgba[4 * other], &edited.rgba[0], 4) == 0)
        other++;
    copy_pixel(edited, 0, other);
    PutBackResult result;
    std::vector<uint8_t> changed = member;
    ASSERT_EQ(tim2_put_back(changed.data(), changed.size(), -1, 0, 0, png, edited, result), 0) << result.reason;
    // Indices taken from the file as they are would change nearly every pixel. Matching by colour
    // leaves one, and with 8-bit indices that is one byte of the member.
    EXPECT_EQ(result.pixels_changed, 1u);
    size_t differing = 0;
    for (size_t i = 0; i < member.size(); i++)
        differing += member[i] != changed[i];
    EXPECT_EQ(differing, 1u);
    EXPECT_EQ(load(extract(changed, "put-back-reordered-after", png) + "E.PNG").rgba, edited.rgba);
}

namespace {

// One file as an editor might save it again. The name in saved_as goes before the output path as
// ImageMagick's format prefix.
struct EditorCase {
    const char* name;
    std::function<std::vector<uint8_t>()> member;
    PictureFileSettings settings;
    const char* saved_as;  // ImageMagick's output format
    bool new_colour;       // a colour of no pixel (direct colour), or another pixel's (indexed)
};

}  // namespace

TEST(Tim2PutBack, FilesAnEditorSavedInOtherKindsGoBack) {
    // ImageMagick paints two pixels and saves the file in another kind than the job wrote; the
    // project's own reader reads it; extracted again, the picture shows what ImageMagick wrote.
    if (!imagemagick_available())
        GTEST_SKIP() << "ImageMagick is the editor and cannot be run here";
    const PictureFileSettings png = {FORMAT_PNG, {255, 255, 255}};
    const PictureFileSettings bmp = {FORMAT_BMP, GREEN_BACKGROUND};
    const EditorCase cases[] = {
        {"8-bit palette PNG as RGB", [] { return tim2_of(make_indexed_picture(17, 9, 5, 0x03, 50, false)); }, png, "PNG24",
         false},
        {"4-bit palette PNG as a palette of its own order", [] { return tim2_of(make_indexed_picture(7, 5, 4, 0x03, 51, false)); },
         png, "PNG8", false},
        {"8-bit translucent PNG as RGBA", [] { return tim2_of(make_indexed_picture(12, 10, 5, 0x83, 52, true)); }, png,
         "PNG32", false},
        {"4-bit palette BMP as a plain BMP", [] { return tim2_of(make_indexed_picture(10, 6, 4, 0x01, 53, false)); }, bmp,
         "BMP3", false},
        {"24-bit BMP with a V5 header", [] { return tim2_of(make_direct_picture(11, 6, 2, 54, false)); }, bmp, "BMP", true},
        {"16-bit PNG as RGB", [] { return tim2_of(make_direct_picture(9, 4, 1, 55, false)); }, png, "PNG24", true},
    };
    int number = 0;
    for (const EditorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> member = c.member();
        const std::string folder = extract(member, "put-back-editor-" + std::to_string(number++), c.settings);
        const std::string name = c.settings.format == FORMAT_BMP ? "E.BMP" : "E.PNG";
        const EditedPicture written = load(folder + name);
        // Two pixels take an opaque colour of another pixel, or one of their own.
        std::string draw;
        // The two edited pixels are the first and the last but one, so both ends of the picture
        // are covered, and in rows more than one pixel wide the second is not at the right edge.
        for (size_t to : {size_t{0}, written.rgba.size() / 4 - 2}) {
            // 24, 200 and 64 are multiples of 8, so the same colour is exact in the 16-bit case
            // too.
            uint8_t colour[3] = {24, 200, 64};
            if (!c.new_colour) {
                // An indexed picture can take colours from its table alone, so the colour comes
                // from another pixel. That pixel must be opaque, because the drawing below paints
                // with full alpha, and of a different colour, or the pixel would not count as
                // changed.
                size_t from = 1;
                while (written.rgba[4 * from + 3] != 255 || memcmp(&written.rgba[4 * from], &written.rgba[4 * to], 3) == 0)
                    from++;
                memcpy(colour, &written.rgba[4 * from], 3);
            }
            char point[96];
            // The running number becomes x and y: in the 17 x 9 picture, pixel 151 is drawn at 15,
            // 8.
            snprintf(point, sizeof point, " -fill '#%02X%02X%02XFF' -draw 'point %d,%d'", colour[0], colour[1], colour[2],
                     static_cast<int>(to % static_cast<size_t>(written.width)),
                     static_cast<int>(to / static_cast<size_t>(written.width)));
            draw += point;
        }
        // The saved file has no extension, so the format comes from the prefix in the command, and
        // the reader is given the bytes without a name to go by.
        const std::string saved = folder + "saved";
        const std::string command =
            "/usr/bin/convert '" + folder + name + "'" + draw + " " + c.saved_as + ":'" + saved + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<uint8_t> bytes = file_bytes(saved);
        EditedPicture edited;
        std::string reason;
        ASSERT_EQ(read_edited_picture(bytes.data(), bytes.size(), 1u << 24, edited, reason), 0) << reason;
        PutBackResult result;
        std::vector<uint8_t> changed = member;
        ASSERT_EQ(tim2_put_back(changed.data(), changed.size(), -1, 0, 0, c.settings, edited, result), 0) << result.reason;
        // Exactly the two painted pixels may count. The change of file kind, with a new palette
        // order or none at all, must not show up as edits.
        EXPECT_EQ(result.pixels_changed, 2u);
        const std::vector<uint8_t> again = load(extract(changed, "put-back-editor-after", c.settings) + name).rgba;
        ASSERT_EQ(again.size(), edited.rgba.size());
        // Alpha is compared if the saved file has any; otherwise the picture keeps its own and
        // three bytes a pixel are all that can agree.
        for (size_t k = 0; k < again.size() / 4; k++)
            EXPECT_TRUE(memcmp(&again[4 * k], &edited.rgba[4 * k], edited.has_alpha ? 4 : 3) == 0) << "pixel " << k;
    }
}

TEST(Tim2PutBack, APictureOfAnOochPackGoesBackIntoTheDecompressedPack) {
    // The member is decompressed, the file goes back into the pack, and the pack compressed again
    // (here by the fixtures' compressor) extracts as edited.
    const std::vector<uint8_t> pack =
        build_pack({build_tim2({make_direct_picture(6, 6, 3, 60, true)}),
                    build_tim2({make_indexed_picture(9, 3, 4, 0x83, 61, false), make_indexed_picture(5, 5, 5, 0x03, 62, true)})});
    const std::vector<uint8_t> member = build_ooch(pack, 10, 6);
    const PictureFileSettings bmp = {FORMAT_BMP, GREEN_BACKGROUND};
    const std::string before = extract(member, "put-back-ooch", bmp);
    // The pictures are numbered across the pack's entries, so E001 is the first picture of the
    // second entry, the 9 x 3 one with 4-bit indices.
    EditedPicture edited = load(before + "E001.BMP");
    ASSERT_GT(copy_some(edited), 0);
    // The buffer is larger than the pack and is then cut to the length the decompressor returns,
    // so the comparison with pack checks the length as well as the bytes.
    std::vector<uint8_t> unpacked(pack.size() + 64);
    unpacked.resize(decompress_ooch(member.data(), member.size(), unpacked.data(), unpacked.size()));
    ASSERT_EQ(unpacked, pack);
    PutBackResult result;
    // The put back takes the decompressed pack and edits it in place, leaving its length as it
    // was. Compressing it again is the caller's part, done in the next step.
    ASSERT_EQ(tim2_put_back(unpacked.data(), unpacked.size(), 1, 0, 0, bmp, edited, result), 0) << result.reason;
    EXPECT_GT(result.pixels_changed, 0u);
    const std::string after = extract(build_ooch(unpacked, 10, 6), "put-back-ooch-after", bmp);
    EXPECT_EQ(load(after + "E001.BMP").rgba, edited.rgba);
    // The neighbours lie in the same pack, E002 even in the same TIM2 file as the edited picture,
    // and must come out byte for byte as before.
    for (const char* other : {"E000.BMP", "E002.BMP"})
        EXPECT_EQ(file_bytes(after + other), file_bytes(before + other)) << other;
}
