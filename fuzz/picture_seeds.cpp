// Seeds for the picture fuzz target: TIM2 files of every kind, packs and OOCH packs, each behind
// the flag byte that chooses view, BMP or PNG, and whether every colour table and level is written.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "picture_builder.h"

namespace {

// The flag byte, the name (its length, no failure, the name) and the member.
void write_seed(const std::string& folder, const std::string& name, uint8_t flags, const std::vector<uint8_t>& member) {
    const std::string member_name = "TITLE";
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.put(static_cast<char>(flags));
    out.put(static_cast<char>(member_name.size()));
    out.put(0);
    out << member_name;
    out.write(reinterpret_cast<const char*>(member.data()), static_cast<std::streamsize>(member.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: picture_seeds FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    Tim2Picture stepped = make_direct_picture(5, 3, 3, 9, true);
    stepped.after_zero_header = true;
    // Four colour tables and three levels, the last table cut short.
    Tim2Picture variants = make_indexed_picture(9, 6, 4, 0x03, 17, false);
    add_colour_tables(variants, 4, 17);
    add_mipmap_levels(variants, 3, 17, false);
    variants.clut.resize(variants.clut.size() - 3);
    Tim2Picture levels = make_indexed_picture(5, 7, 5, 0x01, 18, false);
    add_colour_tables(levels, 2, 18);
    add_mipmap_levels(levels, 4, 18, false);
    // Levels stated past 1 x 1: 255 on a 16 x 16 picture, 40 on a 1 x 1 one, 33 on a wide strip.
    Tim2Picture deep = make_indexed_picture(16, 16, 5, 0x03, 19, false);
    add_mipmap_levels(deep, 255, 19, false);
    Tim2Picture dot = make_direct_picture(1, 1, 3, 20, true);
    add_mipmap_levels(dot, 40, 20, true);
    Tim2Picture strip = make_direct_picture(4000, 1, 1, 21, false);
    add_mipmap_levels(strip, 33, 21, false);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> members = {
        {"direct32", build_tim2({make_direct_picture(7, 5, 3, 1, true)})},
        {"direct24", build_tim2({make_direct_picture(6, 4, 2, 2, false)})},
        {"direct16", build_tim2({make_direct_picture(5, 5, 1, 3, false)})},
        {"index8-csm1", build_tim2({make_indexed_picture(9, 4, 5, 0x03, 4, false)})},
        {"index8-translucent", build_tim2({make_indexed_picture(8, 3, 5, 0x83, 5, true)})},
        {"index4-odd", build_tim2({make_indexed_picture(7, 3, 4, 0x03, 6, false)})},
        {"index4-16bit", build_tim2({make_indexed_picture(6, 2, 4, 0x01, 7, true)})},
        {"several", build_tim2({make_direct_picture(3, 3, 3, 8, false), stepped,
                                make_indexed_picture(4, 4, 5, 0x81, 10, false)})},
        {"pack", build_pack({build_tim2({make_direct_picture(4, 4, 3, 11, true)}), {'t', 'e', 'x', 't'},
                             build_tim2({make_indexed_picture(5, 2, 4, 0x03, 12, false),
                                         make_indexed_picture(3, 3, 5, 0x03, 13, true)})},
                            {1, 2})},
        {"ooch-pack", build_ooch(build_pack({build_tim2({make_direct_picture(6, 6, 3, 14, true)}),
                                             build_tim2({make_indexed_picture(9, 3, 4, 0x83, 15, false)})}),
                                 10, 6)},
        {"variants", build_tim2({variants, levels})},
        {"deep-levels", build_tim2({deep, dot, strip})},
        {"ooch-wide", build_ooch(build_pack({build_tim2({make_indexed_picture(16, 16, 5, 0x03, 16, false)})}), 16, 8)},
    };
    for (const auto& [name, member] : members)
        for (uint8_t flags : {0x00, 0x02, 0x01, 0xA6, 0x0E})
            write_seed(folder, name + "-" + std::to_string(flags), flags, member);
    return 0;
}
