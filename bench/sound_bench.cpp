// sound_bench: decodes one ADX or AHX stream file into memory, for the benchmark script.
//   sound_bench adx|ahx STREAM [baseline|avx2]   prints the samples decoded, the time taken and a
//                                                checksum; AHX on the windowing path named (default:
//                                                the one the processor is given)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "common/worker.h"
#include "common/bit_reader.h"
#include "sound/ahx_tables.h"
#include "sound/sound.h"

namespace {

uint32_t be(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v = v << 8 | b[at + i];
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (strcmp(argv[1], "adx") != 0 && strcmp(argv[1], "ahx") != 0)) {
        fprintf(stderr, "usage: sound_bench adx|ahx STREAM [baseline|avx2]\n");
        return 1;
    }
    if (argc == 4) {
        const AhxWindowPath path = strcmp(argv[3], "avx2") == 0 ? AHX_WINDOW_AVX2 : AHX_WINDOW_BASELINE;
        if (!ahx_use_window_path(path)) {
            fprintf(stderr, "sound_bench: the %s path is not available here\n", argv[3]);
            return 1;
        }
    }
    // Read in one piece, so the per-sample counts are the decoder's own.
    FILE* file = fopen(argv[2], "rb");
    if (file == nullptr) {
        fprintf(stderr, "sound_bench: cannot open %s\n", argv[2]);
        return 1;
    }
    fseek(file, 0, SEEK_END);
    std::vector<uint8_t> stream(static_cast<size_t>(ftell(file)));
    fseek(file, 0, SEEK_SET);
    size_t got = fread(stream.data(), 1, stream.size(), file);
    fclose(file);
    stream.resize(got);
    if (stream.size() < 16 || stream[0] != 0x80) {
        fprintf(stderr, "sound_bench: %s is not a sound stream\n", argv[2]);
        return 1;
    }
    const uint32_t data = be(stream, 2, 2) + 4;
    const int channels = stream[7];
    const int32_t total = static_cast<int32_t>(be(stream, 12, 4));
    const bool ahx = strcmp(argv[1], "ahx") == 0;
    // Room for what the stream can hold: 32 samples of 2 bytes per 18-byte ADX frame; for AHX at
    // least 1,152 samples per 14 bytes.
    const size_t room = ahx ? (stream.size() / 14 + 1) * 2304 : (stream.size() / 18 + 1) * 64;
    // Each page touched before the clock starts, as the converter's work buffer is after its first
    // member: the time is the decoder's, not the first touch of fresh pages.
    std::unique_ptr<uint8_t[]> pcm_block(new uint8_t[room]);
    uint8_t* pcm = pcm_block.get();
    for (size_t at = 0; at < room; at += 4096)
        pcm[at] = 0;
    init_ahx_tables();

    auto start = std::chrono::steady_clock::now();
    int samples = 0;
    if (ahx) {
        BitReader reader;
        bit_reader_init(reader, stream.data() + data, stream.size() - data);
        AhxFrameHeader header;
        samples = decode_ahx(reader, header, pcm, room);
    } else {
        samples = decode_adx(stream.data() + data, stream.size() - data, pcm, room, total, channels);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A sparse checksum keeps the work from being optimised away and costs next to nothing.
    uint32_t sum = 0;
    for (size_t i = 0; i < 2 * static_cast<size_t>(samples); i += 997)
        sum = sum * 31 + pcm[i];
    printf("%d samples %.6f s %08x\n", samples, seconds, sum);
    return 0;
}
