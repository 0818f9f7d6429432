// Writes the sound fuzz target's seeds: ADX streams of one and two channels (also with loops of header
// versions 3 and 4), AHX streams from the encoder and from hand-made frames (with a check word, and
// with pairs of subbands).
#include <algorithm>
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

// The stream with a new header of the given version whose loop runs from start to end: the fields
// before the version kept, "(c)CRI" at the end of a header long enough for version 4's loop fields.
std::vector<uint8_t> with_loop(const std::vector<uint8_t>& stream, int version, uint32_t start, uint32_t end) {
    const size_t old_text = static_cast<size_t>(stream[2]) << 8 | stream[3];
    constexpr size_t TEXT = 0x3C;
    std::vector<uint8_t> header(TEXT + 4);
    std::copy(stream.begin(), stream.begin() + 0x12, header.begin());
    header[2] = 0;
    header[3] = TEXT;
    header[0x12] = static_cast<uint8_t>(version);
    const size_t base = version == 3 ? 0x18 : 0x24;
    const uint32_t fields[3] = {1, start, end};
    const size_t offsets[3] = {base, base + 4, base + 12};
    for (int f = 0; f < 3; f++)
        for (int b = 0; b < 4; b++)
            header[offsets[f] + b] = static_cast<uint8_t>(fields[f] >> (24 - 8 * b));
    const char text[] = "(c)CRI";
    std::copy(text, text + 6, header.begin() + TEXT - 2);
    header.insert(header.end(), stream.begin() + static_cast<std::ptrdiff_t>(old_text + 4), stream.end());
    return header;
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
               with_loop(encode_adx(make_music_like_signal(1, 22050, 300, 4, 0.7), 1, 22050), 3, 40, 250));
    write_seed(folder, "adx-loop4",
               with_loop(encode_adx(make_music_like_signal(2, 22050, 200, 5, 0.7), 2, 22050), 4, 0, 190));
    write_seed(folder, "ahx-encoded", build_ahx_stream(make_music_like_signal(1, 22050, 2400, 3, 0.8), 22050));

    int single[30];
    for (int sb = 0; sb < 30; sb++)
        single[sb] = sb < 4 ? 4 : sb < 11 ? 3 : 2;
    write_seed(folder, "ahx-check-word", wrap_ahx_stream(three_step_frames(0xFFF400C0, 30, single, 2), 24000, 2));
    const int paired[20] = {4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    write_seed(folder, "ahx-pairs", wrap_ahx_stream(three_step_frames(0xFFF50040, 20, paired, 2), 22050, 2));
    return 0;
}
