// The ADX decoder: frames of four-bit samples predicted from the two before.
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "sound/sound.h"

namespace {

// The fixed prediction weights on the previous sample and the one before it, over 2^14: those of
// 44,100 Hz streams.
constexpr int ADX_WEIGHT1 = 29336;
constexpr int ADX_WEIGHT2 = 13136;
constexpr int ADX_WEIGHT_SHIFT = 14;
constexpr uint32_t ADX_FIXED_WEIGHTS_RATE = 44100;
// Samples are written as they lie in memory, which is little-endian on every build.
static_assert(std::endian::native == std::endian::little, "PCM is written in the machine's byte order");

inline int adx_step(int d, int scale, int& s1, int& s2, int weight1, int weight2) {
    int s0 = d * scale + ((s1 * weight1 - s2 * weight2) >> ADX_WEIGHT_SHIFT);
    // Clamping is rare: a branch keeps it off the chain from one sample to the next.
    if (__builtin_expect(static_cast<unsigned>(s0 + 32768) > 65535u, 0))
        s0 = s0 > 32767 ? 32767 : -32768;
    s2 = s1;
    s1 = s0;
    return s0;
}

inline void adx_put_sample(uint8_t* out, int sample) {
    const int16_t value = static_cast<int16_t>(sample);
    memcpy(out, &value, sizeof value);
}

// One frame of one channel: 32 samples Stride bytes apart from out on. The prediction fits 32 bits
// (|s| <= 32,768, weights <= 32,768 and 16,384), and d x scale is added after the shift, which equals shifting
// the whole sum: d x scale x 2^14 is a multiple of 2^14. So the sum never wraps and always clamps.
template <size_t Stride>
void adx_decode_frame(const uint8_t* frame, AdxHistory& history, uint8_t* out, int weight1, int weight2) {
    const int scale = frame[0] << 8 | frame[1];
    int s1 = history.s1;
    int s2 = history.s2;
    for (size_t k = 0; k < 16; k++) {
        // Signed nibbles: the high one first.
        const int byte = static_cast<int8_t>(frame[2 + k]);
        adx_put_sample(out, adx_step(byte >> 4, scale, s1, s2, weight1, weight2));
        adx_put_sample(out + Stride, adx_step(static_cast<int8_t>(byte << 4) >> 4, scale, s1, s2, weight1, weight2));
        out += 2 * Stride;
    }
    history.s1 = s1;
    history.s2 = s2;
}

// A left and a right frame (one frame pair) into interleaved samples at out: two independent
// prediction chains in one loop, so the processor works on both at once. Each channel's samples
// are exactly those of adx_decode_frame.
void adx_decode_frame_pair(const uint8_t* frames, AdxHistory& left, AdxHistory& right, uint8_t* out, int weight1,
                           int weight2) {
    const uint8_t* right_frame = frames + ADX_FRAME_BYTES;
    const int left_scale = frames[0] << 8 | frames[1];
    const int right_scale = right_frame[0] << 8 | right_frame[1];
    int l1 = left.s1, l2 = left.s2;
    int r1 = right.s1, r2 = right.s2;
    for (size_t k = 0; k < 16; k++) {
        const int left_byte = static_cast<int8_t>(frames[2 + k]);
        const int right_byte = static_cast<int8_t>(right_frame[2 + k]);
        adx_put_sample(out, adx_step(left_byte >> 4, left_scale, l1, l2, weight1, weight2));
        adx_put_sample(out + 2, adx_step(right_byte >> 4, right_scale, r1, r2, weight1, weight2));
        adx_put_sample(out + 4, adx_step(static_cast<int8_t>(left_byte << 4) >> 4, left_scale, l1, l2, weight1,
                                         weight2));
        adx_put_sample(out + 6, adx_step(static_cast<int8_t>(right_byte << 4) >> 4, right_scale, r1, r2, weight1,
                                         weight2));
        out += 8;
    }
    left = {l1, l2};
    right = {r1, r2};
}

size_t smallest(size_t a, size_t b, size_t c) {
    size_t ab = a < b ? a : b;
    return ab < c ? ab : c;
}

}  // namespace

AdxWeights adx_derived_weights(uint32_t rate, uint32_t highpass) {
    // The encoder's second-order predictor for a high-pass at highpass Hz; c lies in (0, 1].
    const double z = std::cos(2.0 * std::numbers::pi * static_cast<double>(highpass) / static_cast<double>(rate));
    const double a = std::numbers::sqrt2 - z;
    const double b = std::numbers::sqrt2 - 1.0;
    const double c = (a - std::sqrt((a + b) * (a - b))) / b;
    // Rounded down and up in 2^12 units, as the format's own decoder has them at 44,100 Hz.
    const int weight1 = static_cast<int>(std::floor(8192.0 * c));
    const int weight2 = static_cast<int>(std::ceil(4096.0 * (c * c)));
    return {4 * weight1, 4 * weight2};
}

AdxWeights adx_prediction_weights(uint32_t rate, uint32_t highpass) {
    // A rate of 0 gives no frequency to derive from; the fixed weights stand.
    if (rate == ADX_FIXED_WEIGHTS_RATE || rate == 0)
        return {ADX_WEIGHT1, ADX_WEIGHT2};
    return adx_derived_weights(rate, highpass);
}

int adx_decode_weighted(const uint8_t* data, size_t data_bytes, uint8_t* pcm, size_t pcm_bytes,
                        int32_t total_samples, int channel_count, int weight1, int weight2) {
    AdxHistory history[2];
    return adx_decode_on(data, data_bytes, pcm, pcm_bytes, total_samples, channel_count, weight1, weight2, history);
}

int adx_decode_on(const uint8_t* data, size_t data_bytes, uint8_t* pcm, size_t pcm_bytes, int32_t total_samples,
                  int channel_count, int weight1, int weight2, AdxHistory* history) {
    AdxHistory& left = history[0];
    if (channel_count == 1) {
        if (total_samples <= 0)
            return 0;
        const size_t asked = (static_cast<size_t>(total_samples) + 31) / 32;
        // Whole frames only, as many as the stream holds and the output has room for.
        const size_t frames = smallest(asked, data_bytes / ADX_FRAME_BYTES, pcm_bytes / (2 * ADX_FRAME_SAMPLES));
        for (size_t f = 0; f < frames; f++)
            adx_decode_frame<2>(data + ADX_FRAME_BYTES * f, left, pcm + 2 * ADX_FRAME_SAMPLES * f, weight1, weight2);
        return static_cast<int>(ADX_FRAME_SAMPLES * frames);
    }
    AdxHistory& right = history[1];
    if (total_samples <= 0)
        return 0;
    const size_t asked = (2 * static_cast<size_t>(total_samples) + 63) / 64;
    const size_t pairs = smallest(asked, data_bytes / (2 * ADX_FRAME_BYTES), pcm_bytes / (4 * ADX_FRAME_SAMPLES));
    for (size_t p = 0; p < pairs; p++)
        adx_decode_frame_pair(data + 2 * ADX_FRAME_BYTES * p, left, right, pcm + 4 * ADX_FRAME_SAMPLES * p, weight1,
                              weight2);
    return static_cast<int>(2 * ADX_FRAME_SAMPLES * pairs);
}

int decode_adx(const uint8_t* data, size_t data_bytes, uint8_t* pcm, size_t pcm_bytes, int32_t total_samples,
               int channel_count) {
    return adx_decode_weighted(data, data_bytes, pcm, pcm_bytes, total_samples, channel_count, ADX_WEIGHT1,
                               ADX_WEIGHT2);
}
