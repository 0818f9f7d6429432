// Sample pictures: direct 24- and 32-bit colour with alpha, 8-bit and 4-bit indexed, a pack, an OOCH pack.
#include "sample_pictures.h"

#include <string>

#include "picture_builder.h"

void add_sample_pictures(DiscImage& image) {
    // One translucent 32-bit picture: TITLE.BMP / TITLE.PNG.
    image.members.push_back({"TITLE.TM2", build_tim2({make_direct_picture(320, 224, 3, 1, true)})});
    image.members.push_back({"DATA/SKY.TM2", build_tim2({make_direct_picture(256, 128, 2, 2, false)})});
    // Three pictures in one file: ICONS000 to ICONS002.
    Tim2Picture icons[] = {
        make_indexed_picture(128, 96, 5, 0x03, 3, false),  // 8-bit, CSM1 table, stays indexed
        make_indexed_picture(45, 30, 4, 0x03, 4, false),   // 4-bit of odd width
        make_indexed_picture(64, 64, 5, 0x83, 5, true),    // translucent table: expanded and blended
    };
    image.members.push_back({"DATA/ICONS.TM2", build_tim2({icons[0], icons[1], icons[2]})});
    // A pack of two TIM2 files and a text, numbered across its entries: MENU000 to MENU002.
    std::string note = "not a picture";
    std::vector<uint8_t> menu = build_pack({
        build_tim2({make_indexed_picture(96, 32, 4, 0x01, 6, false), make_direct_picture(40, 40, 1, 7, false)}),
        std::vector<uint8_t>(note.begin(), note.end()),
        build_tim2({make_direct_picture(200, 60, 3, 8, true)}),
    });
    image.members.push_back({"DATA/MENU.PAK", menu});
    // The same kind of pack compressed: FONT000 and FONT001.
    std::vector<uint8_t> font = build_pack({
        build_tim2({make_indexed_picture(160, 80, 5, 0x81, 9, false)}),
        build_tim2({make_indexed_picture(33, 17, 4, 0x03, 10, true)}),
    });
    image.members.push_back({"DATA/FONT.OCH", build_ooch(font)});
}

void add_edge_pictures(DiscImage& image) {
    // Picture counts around 256: COUNT255000 to COUNT255254, and so on.
    for (int count : {255, 256, 257}) {
        std::vector<Tim2Picture> pictures;
        for (int k = 0; k < count; k++)
            pictures.push_back(make_direct_picture(1 + k % 3, 2, 3, static_cast<unsigned>(k), k % 5 == 0));
        image.members.push_back({"COUNT/COUNT" + std::to_string(count) + ".TM2", build_tim2(pictures)});
    }
    // 24-bit colour tables, and between them a picture whose table type 0x04 is skipped: TABLES000
    // to TABLES005 without TABLES003.
    Tim2Picture undecodable = make_indexed_picture(8, 8, 5, 0x03, 15, false);
    undecodable.clut_type = 0x04;
    image.members.push_back({"TABLES.TM2", build_tim2({
                                               make_indexed_picture(13, 7, 4, 0x02, 11, false),
                                               make_indexed_picture(13, 7, 4, 0x82, 12, false),
                                               make_indexed_picture(40, 20, 5, 0x02, 13, false),
                                               undecodable,
                                               make_indexed_picture(40, 20, 5, 0x82, 14, false),
                                               make_indexed_picture(9, 5, 4, 0x03, 16, false),
                                           })});
    // One 4-bit file of odd width listed twice: TWICE000 and TWICE001, the same picture.
    image.members.push_back(
        {"TWICE.PAK", build_pack_repeating(build_tim2({make_indexed_picture(45, 30, 4, 0x03, 17, false)}), 2)});
}

namespace {

Tim2Picture with_variants(Tim2Picture picture, int tables, int levels, unsigned seed) {
    add_colour_tables(picture, tables, seed);
    add_mipmap_levels(picture, levels, seed, false);
    return picture;
}

}  // namespace

void add_variant_pictures(DiscImage& image) {
    // 64 x 64 4-bit, 4 colour tables, 3 levels: FACE.BMP, FACE.PAL1.BMP to FACE.PAL3.BMP, FACE.MIP1.BMP, FACE.MIP2.BMP.
    image.members.push_back({"VARIANTS/FACE.TM2", build_tim2({with_variants(make_indexed_picture(64, 64, 4, 0x03, 21, false), 4, 3, 21)})});
    // Every arrangement and entry size: CAST000 to CAST005.
    Tim2Picture cut = with_variants(make_indexed_picture(12, 10, 5, 0x83, 27, false), 3, 1, 27);
    cut.clut.resize(cut.clut.size() - 5);  // the last table five bytes short
    image.members.push_back({"VARIANTS/CAST.TM2", build_tim2({
                                                      with_variants(make_indexed_picture(40, 24, 5, 0x03, 22, false), 2, 4, 22),
                                                      with_variants(make_indexed_picture(33, 17, 5, 0x81, 23, false), 3, 2, 23),
                                                      with_variants(make_indexed_picture(5, 3, 4, 0x02, 24, false), 4, 3, 24),
                                                      make_indexed_picture(16, 16, 4, 0x01, 25, false),
                                                      with_variants(make_indexed_picture(7, 9, 4, 0x83, 26, true), 1, 4, 26),
                                                      cut,
                                                  })});
    // A picture of the same name in another folder: FACE~2.BMP and FACE~2.PAL1.BMP beside the first's.
    image.members.push_back({"EXTRA/FACE.TM2", build_tim2({with_variants(make_indexed_picture(16, 16, 4, 0x03, 30, false), 2, 1, 30)})});
    // A pack whose second entry holds three tables: MENU000 and MENU001.
    image.members.push_back({"VARIANTS/MENU.PAK", build_pack({
                                                      build_tim2({make_indexed_picture(24, 8, 5, 0x03, 28, false)}),
                                                      build_tim2({with_variants(make_indexed_picture(20, 12, 4, 0x03, 29, false), 3, 2, 29)}),
                                                  })});
}
