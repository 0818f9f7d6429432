// The members of the built-in sample discs.
#include "sample_disc.h"

#include <string>

#include "picture_builder.h"
#include "sample_pictures.h"
#include "sample_sounds.h"

namespace {

// The member's size is the string's length: no terminating zero is added.
std::vector<uint8_t> text_bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

DiscImage make_sample_picture_disc() {
    DiscImage image;
    image.size_position = 1;
    image.members.push_back({"README.TXT", text_bytes("A sample disc image made by make-disc.\n")});
    image.members.push_back({"DATA/NOTES.TXT", text_bytes("Members that no converter takes are counted and read.\n")});
    add_sample_pictures(image);
    return image;
}

DiscImage make_edge_picture_disc() {
    DiscImage image;
    image.size_position = 1;
    add_edge_pictures(image);
    return image;
}

DiscImage make_sample_sound_disc() {
    DiscImage image;
    image.size_position = 5;
    image.members.push_back({"README.TXT", text_bytes("A sample sound disc image made by make-disc.\n")});
    add_sample_sounds(image);
    return image;
}

DiscImage make_sample_names_disc() {
    DiscImage image;
    image.size_position = 0;  // kind 0 reads directory bytes enough for several folders
    // Each call takes a seed of its own, and the four TITLE members also differ in width (3, 4, 10
    // and 11), so pictures whose names collide can still be told apart.
    auto one = [](int width, unsigned seed) { return build_tim2({make_direct_picture(width, 3, 3, seed, true)}); };
    // Built ahead of the list because it has to be cut first. Its 9 x 3 pixels of 4 bytes take 108
    // bytes with nothing after them, so the cut leaves 107 while the header still states the full
    // size.
    std::vector<uint8_t> broken = one(9, 7);
    broken.resize(broken.size() - 1);  // direct pixels one byte short
    // This assignment replaces the whole list, so a member pushed before it would be lost.
    image.members = {
        {"TITLE.TM2", one(3, 1)},
        {"TITLE.PAK", build_pack({one(4, 2)})},
        {"A.TM2", build_tim2({make_direct_picture(5, 2, 3, 3, false), make_indexed_picture(5, 3, 4, 0x03, 4, true)})},
        {"A001.TM2", one(6, 5)},
        {"D1/BROKEN.TM2", broken},
        {"\x83\x41\x83\x43.TM2", one(7, 6)},   // アイ
        {"\x83\x45\x83\x47.TM2", one(8, 8)},   // ウエ, as long
        {"\xB1\xB2.TM2", one(2, 9)},             // ｱｲ in half-width katakana
        {"\x85\x40Z.TM2", one(3, 10)},           // a pair that is no character
        {"D1/TITLE.TM2", one(10, 11)},
        {"D2/TITLE.TM2", one(11, 12)},
    };
    return image;
}

DiscImage make_sample_music_disc() {
    DiscImage image;
    image.size_position = 5;
    add_sample_music(image);
    return image;
}

DiscImage make_sample_voice_disc() {
    DiscImage image;
    image.size_position = 3;
    add_sample_afs_entries(image);
    return image;
}

DiscImage make_sample_gallery_disc() {
    DiscImage image;
    image.size_position = 0;  // kind 0 reads directory bytes enough for a hundred members
    // Every kind in turn: 32-bit translucent, 24-bit, 16-bit, 8-bit and 4-bit, opaque or translucent.
    auto picture = [](int n) {
        // The remainder applies to the product, so widths run from 8 to 127 and heights from 8 to
        // 97; n = 5 gives 8 + 185 % 120 = 73 by 8 + 265 % 90 = 93.
        const int width = 8 + n * 37 % 120;
        const int height = 8 + n * 53 % 90;
        const unsigned seed = static_cast<unsigned>(n);
        // Twenty numbers in a row reach all six cases, so each numbered member holds every kind.
        // Case 4 sees n = 4, 10, 16 and so on, of which every other one is translucent.
        switch (n % 6) {
        case 0: return make_direct_picture(width, height, 3, seed, true);
        case 1: return make_direct_picture(width, height, 2, seed, false);
        case 2: return make_direct_picture(width, height, 1, seed, false);
        case 3: return make_indexed_picture(width, height, 5, 0x03, seed, false);
        case 4: return make_indexed_picture(width, height, 4, 0x03, seed, n % 4 == 0);
        default: return make_indexed_picture(width, height, 5, 0x83, seed, true);
        }
    };
    for (int m = 0; m < 100; m++) {
        std::vector<Tim2Picture> pictures;
        for (int j = 0; j < 20; j++)
            pictures.push_back(picture(20 * m + j));
        // Adding 100 and dropping the first digit pads to two places: m = 7 gives 107, then 07.
        // The names run from BG/BG00 to BG/BG49 and from CHR/CHR50 to CHR/CHR99.
        const std::string number = std::to_string(100 + m).substr(1);
        image.members.push_back({(m < 50 ? "BG/BG" : "CHR/CHR") + number + ".TM2", build_tim2(pictures)});
    }
    std::vector<uint8_t> broken = build_tim2({make_direct_picture(9, 3, 3, 7, true)});
    broken.resize(broken.size() - 1);  // direct pixels one byte short
    image.members.push_back({"EVENT/BROKEN.TM2", broken});
    image.members.push_back({"EVENT/<script>\"&amp'X.TM2", build_tim2({picture(1)})});
    image.members.push_back({"EVENT/MY PICTURE.TM2", build_tim2({picture(2)})});
    // A hex escape takes in every hex digit that follows it, so the character after the last
    // escape must not be one; here it is a full stop.
    const char* title_screen = "EVENT/\x83\x5E\x83\x43\x83\x67\x83\x8B\x89\xE6\x96\xCA.TM2";  // タイトル画面
    image.members.push_back({title_screen, build_tim2({picture(3)})});
    return image;
}

DiscImage make_sample_variants_disc() {
    DiscImage image;
    image.size_position = 0;  // kind 0 reads directory bytes enough for several folders
    image.members.push_back({"TITLE.TM2", build_tim2({make_indexed_picture(32, 16, 5, 0x03, 20, false)})});
    add_variant_pictures(image);
    return image;
}
