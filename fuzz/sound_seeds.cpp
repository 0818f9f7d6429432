// Writes the sound fuzz target's seeds: ADX streams of one and two channels (also with loops of header
// versions 3 and 4), AHX streams from the encoder and from hand-made frames (with a check word, and
// with pairs of subbands).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sound_builder.h"

namespace {

// The stream, then its member's name, no failure and the name's length.
void write_seed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string member_name = "BGM_01";
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out << member_name;
    out.put(0);
    out.put(static_cast<char>(member_name.size()));
}

// Frames whose every allocation code is 1 (3 steps), under a given header; mode index 4 pairs the
// subbands from the ninth code on.
std::vector<uint8_t> three_step_frames(uint32_t header, int codes, const int* widths, int frames) {
    BitWriter w;
    for (int f = 0; f < frames; f++) {
        w.put(header, 32);
        if ((header & 0x10000) == 0)
            w.put(0x1234, 16);
        for (int c = 0; c < codes; c++)
            w.put(1, widths[c]);
        for (int sb = 0; sb < 30; sb++)
            w.put(static_cast<uint32_t>(sb % 4), 2);
        for (int sb = 0; sb < 30; sb++)
            for (int k = 0; k < 3 - (sb % 4 == 2 ? 2 : sb % 4 == 0 ? 0 : 1); k++)
                w.put(static_cast<uint32_t>(f * 7 + sb) % 63, 6);
        for (int g = 0; g < 12; g++)
            for (int c = 0; c < codes; c++)
                w.put(static_cast<uint32_t>(g * 5 + c) % 27, 5);
        w.align();
    }
    return w.bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: sound_seeds FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    write_seed(folder, "adx-mono", encode_adx(make_music_like_signal(1, 22050, 300, 1, 0.7), 1, 22050));
    write_seed(folder, "adx-stereo", encode_adx(make_music_like_signal(2, 44100, 200, 2, 0.9), 2, 44100));
    write_seed(folder, "adx-loop3",
               with_adx_loop(encode_adx(make_music_like_signal(1, 22050, 300, 4, 0.7), 1, 22050), 3, 40, 250));
    write_seed(folder, "adx-loop4",
               with_adx_loop(encode_adx(make_music_like_signal(2, 22050, 200, 5, 0.7), 2, 22050), 4, 0, 190));
    write_seed(folder, "ahx-encoded", build_ahx_stream(make_music_like_signal(1, 22050, 2400, 3, 0.8), 22050));

    int single[30];
    for (int sb = 0; sb < 30; sb++)
        single[sb] = sb < 4 ? 4 : sb < 11 ? 3 : 2;
    write_seed(folder, "ahx-check-word", wrap_ahx_stream(three_step_frames(0xFFF400C0, 30, single, 2), 24000, 2));
    const int paired[20] = {4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    write_seed(folder, "ahx-pairs", wrap_ahx_stream(three_step_frames(0xFFF50040, 20, paired, 2), 22050, 2));
    return 0;
}
