// An edited sound file put back into its ADX stream: the file's facts against the stream's, then the
// encoder.
#include "sound/adx_put_back.h"

#include <cinttypes>
#include <cstdio>

#include "sound/edited_sound.h"

namespace {

// The most channels a file is read with before its channels are held against the stream's.
constexpr uint64_t PUT_BACK_CHANNELS_READ = 8;

}  // namespace

int adx_put_back_file(uint8_t* stream, size_t size, const uint8_t* file, size_t file_size, std::string& reason,
                      AdxEncodeCounts* counts) {
    AdxStreamShape shape;
    if (adx_stream_shape(stream, size, shape, reason) < 0)
        return -1;
    EditedSound sound;
    const uint64_t most_bytes = 2 * PUT_BACK_CHANNELS_READ * shape.samples;
    const int read = read_edited_sound(file, file_size, sound, reason, most_bytes);
    if (read == -2) {
        // Past the bound the file holds more samples than the stream at any channel count it can have.
        char text[160];
        snprintf(text, sizeof text, "more samples than the stream's %" PRIu64 " per channel", shape.samples);
        reason = text;
    }
    if (read < 0)
        return -1;
    char text[160];
    if (static_cast<uint64_t>(sound.rate) != shape.rate) {
        snprintf(text, sizeof text, "a sample rate of %d Hz where the stream has %" PRIu32 " Hz", sound.rate,
                 shape.rate);
        reason = text;
        return -1;
    }
    return adx_encode_in_place(stream, size, sound.pcm.data(), sound.samples, sound.channels, reason, counts);
}
