// Seeds for the edited-sound fuzz target: WAV files (plain, with an odd-sized chunk after the data),
// FLAC files of one and two channels, and ADX streams to encode into.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sound_builder.h"

namespace {

void write_seed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: edited_sound_seeds FOLDER\n");
        return 1;
    }
    const std::string folder = argv[1];
    const std::vector<int16_t> stereo = make_music_like_signal(2, 22050, 700, 6, 0.8);
    const std::vector<int16_t> mono = make_music_like_signal(1, 44100, 1500, 7, 0.9);
    write_seed(folder, "wav-mono", build_wav_file(mono, 1, 44100));
    std::vector<uint8_t> wav = build_wav_file(stereo, 2, 22050);
    // An odd-sized LIST chunk and its pad byte after the data; the RIFF size counts them.
    const uint8_t list[] = {'L', 'I', 'S', 'T', 7, 0, 0, 0, 'I', 'N', 'F', 'O', 'a', 'b', 'c', 0};
    wav.insert(wav.end(), list, list + sizeof list);
    const uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
    for (int i = 0; i < 4; i++)
        wav[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    write_seed(folder, "wav-list", wav);
    write_seed(folder, "flac-stereo", build_flac_file(stereo, 2, 22050));
    write_seed(folder, "flac-mono", build_flac_file(mono, 1, 44100));
    // Streams the samples go into: one channel, two with a loop, one cut short.
    write_seed(folder, "adx-mono", encode_adx(mono, 1, 44100));
    write_seed(folder, "adx-loop", with_adx_loop(encode_adx(stereo, 2, 22050), 4, 100, 600));
    std::vector<uint8_t> cut = encode_adx(stereo, 2, 22050);
    cut.resize(cut.size() - 45);
    write_seed(folder, "adx-cut", cut);
    return 0;
}
