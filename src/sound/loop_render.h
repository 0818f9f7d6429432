// The arithmetic of a looping stream written as the game plays it: how long the file is, which
// sample of the stream each of its samples is, and the fade at its end. Integers only, so every
// build gives the same samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/workspace.h"
#include "sound/sound.h"

// A stream with a loop from S to E (first and last sample, both in the loop, as the smpl chunk marks
// them: L = E - S + 1 samples a pass) written with LoopSettings:
//   with a fade:      S + floor(count x L) + delay x rate + fade x rate samples (the seconds' samples
//                     rounded down), the loop going on through the delay and the fade;
//   with play_to_end: S + count x L + the samples after E to the stream's end (count whole).
struct LoopPlan {
    uint64_t loop_start = 0;    // S: the intro's samples
    uint64_t loop_length = 0;   // L
    uint64_t looped = 0;        // the samples from S on that the loop plays, passes and parts of one
    uint64_t tail_start = 0;    // play_to_end: E + 1, where the rest of the stream begins; 0 otherwise
    uint64_t tail = 0;          // play_to_end: the samples of that rest
    uint64_t total = 0;         // S + looped + tail: samples per channel in the file
    uint64_t fade_samples = 0;  // the last fade_samples of the file fade out
};
// loop: within the stream's stream_samples (wav_loop_within), present.
LoopPlan plan_loop_render(const WavLoop& loop, uint64_t stream_samples, uint32_t rate, const LoopSettings& settings);

// The fade: an S-curve in amplitude, gain = 3x^2 - 2x^3 with x the share of the fade still to come,
// (n - 1 - k) / (n - 1) for the fade's sample k of n, in units of 2^-16. The first sample keeps its
// value (65,536), the curve leaves and meets its ends level, and the last sample is exact silence (0).
uint32_t fade_gain(uint64_t k, uint64_t n);
// Fades the interleaved 16-bit samples at pcm (sample_frames of channels), the first being the
// fade's sample first of n: each sample times its gain, rounded to the nearest (halves up).
void apply_fade(uint8_t* pcm, size_t sample_frames, int channels, uint64_t first, uint64_t n);
