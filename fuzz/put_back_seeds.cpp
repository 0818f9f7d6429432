// Seeds for the put-back fuzz target: TIM2 files of every depth, with tables and levels, and packs,
// each behind flag bytes that choose the file (format, table, level, palette file or colours).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "picture_builder.h"

namespace {

// The flag byte, the picture's number + 1, the background, and the member.
void write_seed(const std::string& folder, const std::string& name, uint8_t flags, uint8_t picture,
                const std::vector<uint8_t>& member) {
    // Binary mode keeps a 0x0A byte in the member from becoming two bytes on Windows. The target
    // takes the member from byte 3 on, so exactly three bytes must come before it.
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.put(static_cast<char>(flags));
    // Stored one too high, because the target subtracts 1: 0 arrives as picture number -1, and 3
    // as 2.
    out.put(static_cast<char>(picture));
    // The target spreads this one byte over the three background values: 0x40 gives 64, 255 - 64 =
    // 191 and 64 / 2 = 32.
    out.put(static_cast<char>(0x40));
    out.write(reinterpret_cast<const char*>(member.data()), static_cast<std::streamsize>(member.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: put_back_seeds FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    // Serves two seeds, "table-2" and "level-1", so it needs at least three colour tables and two
    // levels for the numbers in their flags to exist.
    Tim2Picture variants = make_indexed_picture(9, 6, 4, 0x03, 17, false);
    add_colour_tables(variants, 3, 17);
    add_mipmap_levels(variants, 3, 17, false);
    Tim2Picture direct_levels = make_direct_picture(8, 6, 3, 18, true);
    add_mipmap_levels(direct_levels, 3, 18, true);
    struct Seed {
        const char* name;
        uint8_t flags;
        uint8_t picture;
        std::vector<uint8_t> member;
    };
    // The flags must agree with the member beside them. 0x25 is PNG (bit 0), table 2 (bits 1-2)
    // and a palette file (bit 5); 0x51 is PNG, level 2 (bits 3-4) and alpha (bit 6). 0x80 and 0xA0
    // set bit 7, so the edit repeats the member's own bytes without the background byte.
    const std::vector<Seed> seeds = {
        {"direct32-png", 0x41, 0, build_tim2({make_direct_picture(7, 5, 3, 1, true)})},
        {"direct32-bmp", 0x80, 0, build_tim2({make_direct_picture(7, 5, 3, 1, true)})},
        {"direct24", 0x01, 0, build_tim2({make_direct_picture(6, 4, 2, 2, false)})},
        {"direct16", 0x00, 0, build_tim2({make_direct_picture(5, 5, 1, 3, false)})},
        {"index8-palette", 0x21, 0, build_tim2({make_indexed_picture(9, 4, 5, 0x03, 4, false)})},
        {"index8-translucent", 0x41, 0, build_tim2({make_indexed_picture(8, 3, 5, 0x83, 5, true)})},
        {"index4-odd", 0xA0, 0, build_tim2({make_indexed_picture(7, 3, 4, 0x03, 6, false)})},
        {"index4-16bit", 0x20, 0, build_tim2({make_indexed_picture(6, 2, 4, 0x01, 7, true)})},
        {"table-2", 0x25, 0, build_tim2({variants})},
        {"level-1", 0x09, 0, build_tim2({variants})},
        {"direct-level-2", 0x51, 0, build_tim2({direct_levels})},
        {"pack", 0x01, 3, build_pack({build_tim2({make_direct_picture(4, 4, 3, 11, true)}), {'t', 'e', 'x', 't'},
                                      build_tim2({make_indexed_picture(5, 2, 4, 0x03, 12, false),
                                                  make_indexed_picture(3, 3, 5, 0x03, 13, true)})},
                                     {1, 2})},
    };
    for (const Seed& seed : seeds)
        write_seed(folder, seed.name, seed.flags, seed.picture, seed.member);
    return 0;
}
