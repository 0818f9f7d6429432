// Lengths and the fade of a rendered loop.
#include "sound/loop_render.h"

#include <cstring>

namespace {

constexpr uint64_t MILLION = 1000000;
constexpr int GAIN_SHIFT = 16;
constexpr uint32_t GAIN_ONE = 1u << GAIN_SHIFT;

// Seconds in millionths as samples at rate, rounded down.
uint64_t seconds_samples(uint64_t millionths, uint32_t rate) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(millionths) * rate / MILLION);
}

}  // namespace

LoopPlan plan_loop_render(const WavLoop& loop, uint64_t stream_samples, uint32_t rate, const LoopSettings& settings) {
    LoopPlan plan;
    plan.loop_start = loop.start;
    plan.loop_length = uint64_t{loop.end} - loop.start + 1;
    const uint64_t passes = static_cast<uint64_t>(static_cast<unsigned __int128>(settings.count_millionths) *
                                                  plan.loop_length / MILLION);
    if (settings.play_to_end) {
        plan.looped = passes;
        plan.tail_start = uint64_t{loop.end} + 1;
        plan.tail = stream_samples > plan.tail_start ? stream_samples - plan.tail_start : 0;
    } else {
        plan.fade_samples = seconds_samples(settings.fade_millionths, rate);
        plan.looped = passes + seconds_samples(settings.delay_millionths, rate) + plan.fade_samples;
    }
    plan.total = plan.loop_start + plan.looped + plan.tail;
    return plan;
}

uint32_t fade_gain(uint64_t k, uint64_t n) {
    if (k + 1 >= n)
        return 0;
    // x = r / d: gain = r^2 (3d - 2r) / d^3, in 2^-16. d is at most a few hundred million, so the
    // products stay far inside 128 bits.
    const unsigned __int128 r = n - 1 - k;
    const unsigned __int128 d = n - 1;
    return static_cast<uint32_t>((r * r * (3 * d - 2 * r) << GAIN_SHIFT) / (d * d * d));
}

void apply_fade(uint8_t* pcm, size_t sample_frames, int channels, uint64_t first, uint64_t n) {
    for (size_t i = 0; i < sample_frames; i++) {
        const int64_t gain = fade_gain(first + i, n);
        for (int c = 0; c < channels; c++) {
            uint8_t* at = pcm + 2 * (i * static_cast<size_t>(channels) + static_cast<size_t>(c));
            int16_t value;
            memcpy(&value, at, sizeof value);
            // gain <= 2^16, so the faded value stays within the sample's range.
            const int16_t faded = static_cast<int16_t>((value * gain + GAIN_ONE / 2) >> GAIN_SHIFT);
            memcpy(at, &faded, sizeof faded);
        }
    }
}
