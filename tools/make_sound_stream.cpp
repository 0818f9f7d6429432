// make-sound-stream: writes an ADX or AHX stream file, for make-disc and the scripts.
//   make-sound-stream adx CHANNELS RATE SECONDS OUT   a music-like signal as ADX
//   make-sound-stream ahx RATE SECONDS OUT            the same, one channel, as AHX
//   make-sound-stream repack IN.MP2 OUT               a Layer II single-channel stream as AHX
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "sound_builder.h"

namespace {

// Turns one command line into one sound stream file. main picks the form by argument count and
// first word, builds the whole stream in memory and notes the output path; all three forms then
// meet in a single write_file call. Wrong arguments print the usage text and a refused input or
// output prints a message, each with exit status 1, so the output path is not touched until a
// stream has been built.
constexpr const char* USAGE =
    "usage: make-sound-stream adx CHANNELS RATE SECONDS OUT\n"
    "       make-sound-stream ahx RATE SECONDS OUT\n"
    "       make-sound-stream repack IN.MP2 OUT\n";

bool write_file(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A path that cannot be opened is caught here too: the failed open marks the stream, write
    // leaves it marked, and the result is false.
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<uint8_t> stream;
    const char* out = nullptr;
    if (argc == 6 && strcmp(argv[1], "adx") == 0) {
        int channels = atoi(argv[2]);
        uint32_t rate = static_cast<uint32_t>(atoi(argv[3]));
        double seconds = atof(argv[4]);
        // atoi and atof give 0 for text that holds no number, so such arguments are turned away
        // here together with real zeros.
        if (channels < 1 || channels > 2 || rate == 0 || seconds <= 0) {
            fputs(USAGE, stderr);
            return 1;
        }
        // The length is seconds times rate with the fraction cut off: 0.5 seconds at 22050 gives
        // 11025.
        stream = encode_adx(make_music_like_signal(channels, rate, static_cast<uint32_t>(seconds * rate), 1, 0.7),
                            channels, rate);
        out = argv[5];
    } else if (argc == 5 && strcmp(argv[1], "ahx") == 0) {
        uint32_t rate = static_cast<uint32_t>(atoi(argv[2]));
        double seconds = atof(argv[3]);
        if (rate == 0 || seconds <= 0) {
            fputs(USAGE, stderr);
            return 1;
        }
        stream = build_ahx_stream(make_music_like_signal(1, rate, static_cast<uint32_t>(seconds * rate), 2, 0.7), rate);
        out = argv[4];
    } else if (argc == 4 && strcmp(argv[1], "repack") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        std::vector<uint8_t> mp2((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        uint32_t frames = 0;
        uint32_t rate = 0;
        std::vector<uint8_t> packed = repack_layer2_as_ahx(mp2, frames, rate);
        if (frames == 0) {
            fprintf(stderr, "make-sound-stream: %s is not a single-channel MPEG-2 Layer II stream\n", argv[2]);
            return 1;
        }
        stream = wrap_ahx_stream(packed, rate, frames);
        out = argv[3];
    } else {
        fputs(USAGE, stderr);
        return 1;
    }
    if (!write_file(out, stream)) {
        fprintf(stderr, "make-sound-stream: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
