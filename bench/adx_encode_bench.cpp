// adx_encode_bench: the ADX encoder on raw samples, for the benchmark script.
//   adx_encode_bench encode IN.s16 RATE CHANNELS OUT.adx   a stream of version 3 with a 500 Hz high-pass
//                                                         and an end frame; prints the seconds taken
//   adx_encode_bench decode IN.adx OUT.s16                 the stream through our decoder
//   adx_encode_bench snr REFERENCE.s16 DECODED.s16         signal-to-noise ratio in dB over the
//                                                         reference's length
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sound/adx_encoder.h"
#include "sound/sound.h"
#include "sound_builder.h"

namespace {

std::vector<uint8_t> read_file(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return bytes;
    uint8_t chunk[1 << 16];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}

bool write_file(const char* path, const void* data, size_t size) {
    FILE* file = fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool whole = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && whole;
}

std::vector<int16_t> samples_in(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), 2 * samples.size());
    return samples;
}

int encode(const char* in, uint32_t rate, int channels, const char* out) {
    std::vector<int16_t> pcm = samples_in(read_file(in));
    const uint64_t frames = pcm.size() / static_cast<size_t>(channels);
    // The stream's frames hold whole frames of 32: the rest of the last is silence.
    const uint64_t padded = (frames + 31) / 32 * 32;
    pcm.resize(padded * static_cast<size_t>(channels), 0);
    std::vector<uint8_t> stream = build_stream_header(channels, rate, static_cast<uint32_t>(frames), false);
    stream.resize(stream.size() + padded / 32 * ADX_FRAME_BYTES * static_cast<size_t>(channels), 0);
    // The end frame: the top bit of its scale set, as the format's encoders write it.
    const uint8_t end_frame[ADX_FRAME_BYTES] = {0x80, 0x01};
    stream.insert(stream.end(), end_frame, end_frame + ADX_FRAME_BYTES);
    // Every frame differs from the zeros it holds, so all are encoded.
    std::string reason;
    const auto start = std::chrono::steady_clock::now();
    const int result = adx_encode_in_place(stream.data(), stream.size(), pcm.data(), padded, channels, reason);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result < 0) {
        fprintf(stderr, "adx_encode_bench: %s\n", reason.c_str());
        return 1;
    }
    if (!write_file(out, stream.data(), stream.size()))
        return 1;
    printf("%.6f\n", seconds);
    return 0;
}

int decode(const char* in, const char* out) {
    const std::vector<uint8_t> stream = read_file(in);
    AdxStreamShape shape;
    std::string reason;
    if (adx_stream_shape(stream.data(), stream.size(), shape, reason) < 0) {
        fprintf(stderr, "adx_encode_bench: %s: %s\n", in, reason.c_str());
        return 1;
    }
    std::vector<uint8_t> pcm(2 * shape.samples * static_cast<size_t>(shape.channels));
    adx_decode_weighted(stream.data() + shape.data_offset, stream.size() - shape.data_offset, pcm.data(), pcm.size(),
                        static_cast<int32_t>(shape.samples), shape.channels, shape.weight1, shape.weight2);
    return write_file(out, pcm.data(), pcm.size()) ? 0 : 1;
}

int snr(const char* reference_path, const char* decoded_path) {
    const std::vector<int16_t> reference = samples_in(read_file(reference_path));
    const std::vector<int16_t> decoded = samples_in(read_file(decoded_path));
    if (decoded.size() < reference.size()) {
        fprintf(stderr, "adx_encode_bench: %s holds %zu samples, fewer than %zu\n", decoded_path, decoded.size(),
                reference.size());
        return 1;
    }
    double signal = 0, noise = 0;
    for (size_t i = 0; i < reference.size(); i++) {
        const double e = static_cast<double>(decoded[i]) - reference[i];
        signal += static_cast<double>(reference[i]) * reference[i];
        noise += e * e;
    }
    printf("%.2f\n", noise == 0 ? 999.0 : 10.0 * std::log10(signal / noise));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && strcmp(argv[1], "encode") == 0)
        return encode(argv[2], static_cast<uint32_t>(std::stoul(argv[3])), std::stoi(argv[4]), argv[5]);
    if (argc == 4 && strcmp(argv[1], "decode") == 0)
        return decode(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "snr") == 0)
        return snr(argv[2], argv[3]);
    fprintf(stderr,
            "usage: adx_encode_bench encode IN.s16 RATE CHANNELS OUT.adx | decode IN.adx OUT.s16 | "
            "snr REFERENCE.s16 DECODED.s16\n");
    return 1;
}
