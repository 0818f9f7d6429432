// make-disc: writes a CVM disc image for tests, benchmarks and the sample run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "disc_builder.h"
#include "picture_builder.h"
#include "sample_disc.h"

namespace {

constexpr const char* USAGE =
    "usage: make-disc [options] OUT.CVM\n"
    "  --sample NAME              a built-in sample disc: pictures, sounds, music (looping\n"
    "                             streams), voice (an AFS\n"
    "                             archive, position 3), names (colliding and Japanese member\n"
    "                             names), edge-pictures (the picture cases that once came out\n"
    "                             wrong), gallery (2,000 pictures, names with HTML's characters),\n"
    "                             variants (pictures of several colour tables and mipmap levels)\n"
    "  --position N               which of the six known sizes (0-5; default 1)\n"
    "  --size BYTES               another exact size (a file that is not a disc image)\n"
    "  --no-signature             leave out \"CVMH\"\n"
    "  --member PATH=FILE         a member of the ISO 9660 volume (PATH like DIR/NAME.EXT or A/B/NAME.EXT)\n"
    "  --packed-folders           each folder's records right behind the one before, not at a sector of\n"
    "                             its own: a chain of more folders than the directory bytes hold sectors\n"
    "  --declare PATH=BYTES       state another data length for a member\n"
    "  --afs NAME=FILE            an entry of the AFS archive (position 3)\n"
    "  --picture-flood PATH=N     a pack member of N copies of a TIM2 file of 255 one-pixel pictures\n"
    "  --listing-flood PATH       an OOCH member of about 1.6 KB: a pack of 65,025 entries that all name\n"
    "                             one TIM2 file of 65,535 one-pixel pictures\n"
    "  --skip-flood PATH=N        an OOCH member of a pack of N entries (1 to 65,025) that all name one\n"
    "                             TIM2 file of 65,535 pictures of 0 x 0 pixels: N x 65,535 skips\n"
    "  --size-flood PATH=N        N OOCH members PATH1, PATH2, ... of a few hundred bytes: a pack of 255\n"
    "                             entries that all name one 2,000 x 2,000 picture (3 GB of BMP files each)\n";

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Cuts at the first '=', so the left part cannot hold one but the right can: A=b=c gives A and
// b=c. Without '=' both strings stay untouched, and main falls through to the usage text.
bool split(const char* text, std::string& left, std::string& right) {
    const char* equals = strchr(text, '=');
    if (equals == nullptr)
        return false;
    left.assign(text, equals);
    right.assign(equals + 1);
    return true;
}

// A pack of that many entries, each the same TIM2 file of 255 pictures of one pixel: a small member
// that asks for entries x 255 files.
std::vector<uint8_t> picture_flood(int entries) {
    std::vector<Tim2Picture> pictures;
    for (int i = 0; i < 255; i++)
        pictures.push_back(make_direct_picture(1, 1, 3, static_cast<unsigned>(i), false));
    const std::vector<uint8_t> tim2 = build_tim2(pictures);
    std::vector<int> groups;
    // A group holds at most 255 entries: 600 make groups of 255, 255 and 90.
    for (int left = entries; left > 0; left -= 255)
        groups.push_back(left < 255 ? left : 255);
    return build_pack(std::vector<std::vector<uint8_t>>(static_cast<size_t>(entries), tim2), groups);
}

// A pack of entries (at most 255 x 255) that all name the one TIM2 file, OOCH-compressed: a member
// of a few hundred bytes that unfolds into every picture of that file once for each entry.
std::vector<uint8_t> ooch_flood(const std::vector<uint8_t>& tim2, size_t entries) {
    const size_t groups = (entries + 254) / 255;
    const size_t table = ((8 + groups + 3) & ~static_cast<size_t>(3)) + 4 * groups;
    const size_t at = (table + 4 * entries + 15) & ~static_cast<size_t>(15);
    std::vector<uint8_t> pack(at, 0);
    memcpy(pack.data(), "pack", 4);
    pack[4] = static_cast<uint8_t>(groups);
    for (size_t g = 0; g < groups; g++)
        pack[8 + g] = static_cast<uint8_t>(g + 1 < groups ? 255 : entries - 255 * g);
    for (size_t e = 0; e < entries; e++)
        for (size_t b = 0; b < 4; b++)
            pack[table + 4 * e + b] = static_cast<uint8_t>(at >> (8 * b));
    pack.insert(pack.end(), tim2.begin(), tim2.end());
    return build_ooch(pack, 13, 24);
}

std::vector<uint8_t> listing_flood() {
    const std::vector<Tim2Picture> pictures(65535, make_direct_picture(1, 1, 3, 0, false));
    return ooch_flood(build_tim2(pictures), 255 * 255);
}

// A pack of entries that all name one TIM2 file of 65,535 pictures of 0 x 0 pixels, OOCH-compressed:
// a member of a few hundred bytes (100 entries) to 1.6 KB (65,025) whose every picture is a skip.
std::vector<uint8_t> skip_flood(size_t entries) {
    const std::vector<Tim2Picture> pictures(65535, make_direct_picture(0, 0, 3, 0, false));
    return ooch_flood(build_tim2(pictures), entries);
}

std::vector<uint8_t> size_flood() {
    Tim2Picture picture;
    picture.width = 2000;
    picture.height = 2000;
    picture.image_type = 2;  // 24-bit direct
    picture.image.assign(2000 * 2000 * 3, 0x40);
    return ooch_flood(build_tim2({picture}), 255);
}

}  // namespace

int main(int argc, char** argv) {
    DiscImage image;
    std::string out;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        std::string left, right;
        if (arg == "--sample" && value) {
            std::string which = value;
            image = which == "sounds"          ? make_sample_sound_disc()
                    : which == "music"         ? make_sample_music_disc()
                    : which == "voice"         ? make_sample_voice_disc()
                    : which == "names"         ? make_sample_names_disc()
                    : which == "edge-pictures" ? make_edge_picture_disc()
                    : which == "gallery"       ? make_sample_gallery_disc()
                    : which == "variants"      ? make_sample_variants_disc()
                                               : make_sample_picture_disc();
            i++;
        } else if (arg == "--position" && value) {
            image.size_position = atoi(value) % 6;
            i++;
        } else if (arg == "--size" && value) {
            image.exact_size = atoll(value);
            i++;
        } else if (arg == "--packed-folders") {
            image.packed_folders = true;
        } else if (arg == "--no-signature") {
            image.signature = false;
        } else if (arg == "--member" && value && split(value, left, right)) {
            DiscMember m{left, {}};
            if (!read_file(right, m.bytes)) {
                fprintf(stderr, "make-disc: cannot read %s\n", right.c_str());
                return 1;
            }
            image.members.push_back(m);
            i++;
        } else if (arg == "--declare" && value && split(value, left, right)) {
            for (DiscMember& m : image.members)
                if (m.path == left)
                    m.declared_size = static_cast<uint32_t>(strtoul(right.c_str(), nullptr, 10));
            i++;
        } else if (arg == "--afs" && value && split(value, left, right)) {
            AfsEntry e{left, {}};
            if (!read_file(right, e.bytes)) {
                fprintf(stderr, "make-disc: cannot read %s\n", right.c_str());
                return 1;
            }
            image.afs_entries.push_back(e);
            i++;
        } else if (arg == "--picture-flood" && value && split(value, left, right)) {
            image.members.push_back({left, picture_flood(atoi(right.c_str()))});
            i++;
        } else if (arg == "--listing-flood" && value) {
            image.members.push_back({value, listing_flood()});
            i++;
        } else if (arg == "--skip-flood" && value && split(value, left, right)) {
            const long entries = atol(right.c_str());
            if (entries < 1 || entries > 255 * 255) {
                fprintf(stderr, "make-disc: --skip-flood takes 1 to 65,025 entries\n");
                return 1;
            }
            image.members.push_back({left, skip_flood(static_cast<size_t>(entries))});
            i++;
        } else if (arg == "--size-flood" && value && split(value, left, right)) {
            const std::vector<uint8_t> member = size_flood();
            for (int n = 1; n <= atoi(right.c_str()); n++) {
                const size_t dot = left.find('.');
                const std::string path = dot == std::string::npos ? left + std::to_string(n)
                                                                  : left.substr(0, dot) + std::to_string(n) + left.substr(dot);
                image.members.push_back({path, member});
            }
            i++;
        } else if (arg[0] != '-' && out.empty()) {
            out = arg;
        } else {
            fputs(USAGE, stderr);
            return 1;
        }
    }
    if (out.empty()) {
        fputs(USAGE, stderr);
        return 1;
    }
    std::string problem = write_disc_image(out, image);
    if (!problem.empty()) {
        fprintf(stderr, "make-disc: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
