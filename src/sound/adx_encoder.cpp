// The ADX encoder: each frame that must change is searched for the scale and the codes that the
// decoder turns into the samples nearest the new ones; integers only, so every build writes the same.
#include "sound/adx_encoder.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "sound/sound.h"

namespace {

constexpr int ADX_CODE_LOWEST = -8;
constexpr int ADX_CODE_HIGHEST = 7;
// A scale with its top bit set marks an end frame to the format's players; none is written.
constexpr int ADX_SCALE_HIGHEST = 0x7FFF;
constexpr uint8_t ADX_END_MARK = 0x80;  // in the scale's first byte
constexpr int ADX_WEIGHT_SHIFT = 14;
// The paths the search over each sample's rounding keeps, and the scales it runs on.
constexpr int ADX_PATHS = 4;
constexpr int ADX_SEARCHED_SCALES = 2;

using FrameSamples = std::array<int, ADX_FRAME_SAMPLES>;

struct AdxPredictor {
    int weight1;
    int weight2;
};

// The decoder's step (sound/adx.cpp): the prediction from the two samples before, over 2^14 rounded
// down, plus code x scale, clamped to 16 bits.
inline int adx_prediction(int s1, int s2, const AdxPredictor& p) {
    return (s1 * p.weight1 - s2 * p.weight2) >> ADX_WEIGHT_SHIFT;
}
inline int clamp_sample(int v) {
    return v < -32768 ? -32768 : v > 32767 ? 32767 : v;
}
inline int clamp_code(int d) {
    return d < ADX_CODE_LOWEST ? ADX_CODE_LOWEST : d > ADX_CODE_HIGHEST ? ADX_CODE_HIGHEST : d;
}
inline int64_t squared(int e) {
    return static_cast<int64_t>(e) * e;
}

// A frame's choice: its scale and codes, the squared error they give and the history they leave.
struct FrameCode {
    int scale = 1;
    std::array<int8_t, ADX_FRAME_SAMPLES> codes{};
    int64_t error = INT64_MAX;
    AdxHistory end;
};

// Division by a scale as a multiplication: floor(n / (2 scale)) = n x inverse >> 42 for every n
// below 2^21, since n x 2 scale < 2^42.
constexpr int ADX_INVERSE_SHIFT = 42;
inline uint64_t half_inverse(int scale) {
    return (uint64_t{1} << ADX_INVERSE_SHIFT) / (2 * static_cast<uint64_t>(scale)) + 1;
}

// The code whose multiple of scale lies nearest the residual r (halves up), within the codes' reach.
// The sample it gives, clamped, is then the nearest the frame's scale can reach: clamping only
// brings a sample nearer a target that lies within 16 bits.
inline int nearest_code(int r, int scale, uint64_t inverse) {
    const int lowest = ADX_CODE_LOWEST * scale;
    const int highest = ADX_CODE_HIGHEST * scale;
    r = r < lowest ? lowest : r > highest ? highest : r;
    // n = 2 (r + 8 scale) + scale lies in [scale, 31 scale], below 2^21.
    const uint64_t n = static_cast<uint64_t>(2 * (r - lowest) + scale);
    return static_cast<int>((n * inverse) >> ADX_INVERSE_SHIFT) + ADX_CODE_LOWEST;
}

// The squared error of each of Lanes scales with every sample rounded to its nearest code, from the
// samples the decoder makes; the scales' chains side by side, so the processor works on all at once.
template <int Lanes>
void nearest_errors(const FrameSamples& x, AdxHistory h, const int* scales, const AdxPredictor& p, int64_t* errors) {
    int s1[Lanes], s2[Lanes];
    uint64_t inverse[Lanes];
    for (int k = 0; k < Lanes; k++) {
        s1[k] = h.s1;
        s2[k] = h.s2;
        inverse[k] = half_inverse(scales[k]);
        errors[k] = 0;
    }
    for (size_t i = 0; i < ADX_FRAME_SAMPLES; i++) {
        for (int k = 0; k < Lanes; k++) {
            const int prediction = adx_prediction(s1[k], s2[k], p);
            const int code = nearest_code(x[i] - prediction, scales[k], inverse[k]);
            const int s0 = clamp_sample(code * scales[k] + prediction);
            errors[k] += squared(s0 - x[i]);
            s2[k] = s1[k];
            s1[k] = s0;
        }
    }
}

// The rounding of every sample searched at one scale: the ADX_PATHS best paths of codes are kept
// from sample to sample, each going on by the nearest code and the one on the residual's other side;
// paths that arrive at the same two last samples are one, the one with less error.
FrameCode code_paths(const FrameSamples& x, AdxHistory h, int scale, const AdxPredictor& p) {
    struct Path {
        int s1, s2;
        int64_t error;
    };
    struct Step {
        int8_t code;
        uint8_t from;
    };
    const uint64_t inverse = half_inverse(scale);
    std::array<Path, ADX_PATHS> paths{};
    paths[0] = {h.s1, h.s2, 0};
    int count = 1;
    std::array<std::array<Step, ADX_PATHS>, ADX_FRAME_SAMPLES> steps{};
    for (size_t i = 0; i < ADX_FRAME_SAMPLES; i++) {
        // The next paths in order of error; of equal errors the one offered first stays ahead, so the
        // choice is the same on every build.
        std::array<Path, ADX_PATHS> next{};
        std::array<Step, ADX_PATHS>& next_steps = steps[i];
        int kept = 0;
        auto offer = [&](const Path& candidate, Step step) {
            for (int j = 0; j < kept; j++) {
                if (next[j].s1 != candidate.s1 || next[j].s2 != candidate.s2)
                    continue;
                if (candidate.error >= next[j].error)
                    return;
                for (int k = j; k + 1 < kept; k++) {
                    next[k] = next[k + 1];
                    next_steps[k] = next_steps[k + 1];
                }
                kept--;
                break;
            }
            if (kept == ADX_PATHS && candidate.error >= next[ADX_PATHS - 1].error)
                return;
            int at = kept < ADX_PATHS ? kept++ : ADX_PATHS - 1;
            while (at > 0 && candidate.error < next[at - 1].error) {
                next[at] = next[at - 1];
                next_steps[at] = next_steps[at - 1];
                at--;
            }
            next[at] = candidate;
            next_steps[at] = step;
        };
        for (int k = 0; k < count; k++) {
            const Path& path = paths[k];
            const int prediction = adx_prediction(path.s1, path.s2, p);
            const int r = x[i] - prediction;
            const int nearest = nearest_code(r, scale, inverse);
            // The other code around the residual: below it when the nearest lies above, and so on.
            const int other = clamp_code(nearest * scale > r ? nearest - 1 : nearest + 1);
            const int options[2] = {nearest, other};
            for (int o = 0; o < (other == nearest ? 1 : 2); o++) {
                const int s0 = clamp_sample(options[o] * scale + prediction);
                offer({s0, path.s1, path.error + squared(s0 - x[i])},
                      {static_cast<int8_t>(options[o]), static_cast<uint8_t>(k)});
            }
        }
        paths = next;
        count = kept;
    }
    FrameCode code;
    code.scale = scale;
    code.error = paths[0].error;
    code.end = {paths[0].s1, paths[0].s2};
    int at = 0;
    for (size_t i = ADX_FRAME_SAMPLES; i-- > 0;) {
        code.codes[i] = steps[i][at].code;
        at = steps[i][at].from;
    }
    return code;
}

// The scale the largest residual of the samples, predicted from the samples themselves, asks for.
int open_scale(const FrameSamples& x, AdxHistory h, const AdxPredictor& p) {
    int s1 = h.s1, s2 = h.s2;
    int above = 0, below = 0;
    for (size_t i = 0; i < ADX_FRAME_SAMPLES; i++) {
        const int r = x[i] - adx_prediction(s1, s2, p);
        above = std::max(above, r);
        below = std::max(below, -r);
        s2 = s1;
        s1 = x[i];
    }
    const int scale = std::max((above + ADX_CODE_HIGHEST - 1) / ADX_CODE_HIGHEST,
                               (below - ADX_CODE_LOWEST - 1) / -ADX_CODE_LOWEST);
    return std::clamp(scale, 1, ADX_SCALE_HIGHEST);
}

// The scales tried at once.
constexpr int ADX_LANES = 8;
using ScaleRow = std::array<int, ADX_LANES>;
// The first rows: the open-loop scale times these, in 1/64.
constexpr std::array<ScaleRow, 3> ADX_SCALE_STEPS = {{{22, 26, 30, 34, 38, 42, 46, 50},
                                                     {54, 58, 62, 66, 70, 74, 78, 82},
                                                     {86, 90, 94, 98, 102, 108, 116, 128}}};

// The best frame for the samples from history h: the scales around the open-loop one, each rounded
// to the nearest, then those around the best of them; the rounding of every sample searched at the
// best few.
FrameCode code_frame(const FrameSamples& x, AdxHistory h, const AdxPredictor& p) {
    const int base = open_scale(x, h, p);
    std::array<int, ADX_SEARCHED_SCALES> best_scales{};
    std::array<int64_t, ADX_SEARCHED_SCALES> best_errors;
    best_errors.fill(INT64_MAX);
    auto note = [&](int scale, int64_t error) {
        for (int k = 0; k < ADX_SEARCHED_SCALES; k++)
            if (best_errors[k] != INT64_MAX && best_scales[k] == scale)
                return;
        int at = ADX_SEARCHED_SCALES;
        while (at > 0 && error < best_errors[at - 1]) {
            if (at < ADX_SEARCHED_SCALES) {
                best_errors[at] = best_errors[at - 1];
                best_scales[at] = best_scales[at - 1];
            }
            at--;
        }
        if (at < ADX_SEARCHED_SCALES) {
            best_errors[at] = error;
            best_scales[at] = scale;
        }
    };
    auto try_row = [&](const ScaleRow& scales) {
        int64_t errors[ADX_LANES];
        nearest_errors<ADX_LANES>(x, h, scales.data(), p, errors);
        for (int k = 0; k < ADX_LANES; k++)
            note(scales[k], errors[k]);
    };
    ScaleRow row;
    for (const ScaleRow& steps : ADX_SCALE_STEPS) {
        for (int k = 0; k < ADX_LANES; k++)
            row[k] = std::clamp((base * steps[k] + 32) / 64, 1, ADX_SCALE_HIGHEST);
        try_row(row);
    }
    // Around the best, a sixteenth of the first rows' spacing apart.
    const int centre = best_scales[0];
    const int spacing = std::max(1, base / 64);
    constexpr std::array<int, ADX_LANES> AROUND = {-4, -3, -2, -1, 1, 2, 3, 4};
    for (int k = 0; k < ADX_LANES; k++)
        row[k] = std::clamp(centre + AROUND[k] * spacing, 1, ADX_SCALE_HIGHEST);
    try_row(row);
    FrameCode best;
    for (int k = 0; k < ADX_SEARCHED_SCALES; k++) {
        if (best_errors[k] == INT64_MAX)
            break;
        FrameCode code = code_paths(x, h, best_scales[k], p);
        if (code.error < best.error)
            best = code;
    }
    return best;
}

void store_frame(const FrameCode& code, uint8_t* frame) {
    frame[0] = static_cast<uint8_t>(code.scale >> 8);
    frame[1] = static_cast<uint8_t>(code.scale & 0xFF);
    for (size_t k = 0; k < 16; k++)
        frame[2 + k] = static_cast<uint8_t>((code.codes[2 * k] & 15) << 4 | (code.codes[2 * k + 1] & 15));
}

// One frame of one channel through the decoder itself, from history, which it leaves at the frame's end.
FrameSamples decode_frame(const uint8_t* frame, AdxHistory& history, const AdxPredictor& p) {
    uint8_t pcm[2 * ADX_FRAME_SAMPLES];
    AdxHistory histories[2] = {history, {}};
    adx_decode_on(frame, ADX_FRAME_BYTES, pcm, sizeof pcm, ADX_FRAME_SAMPLES, 1, p.weight1, p.weight2, histories);
    history = histories[0];
    FrameSamples samples;
    for (size_t i = 0; i < ADX_FRAME_SAMPLES; i++) {
        int16_t value;
        memcpy(&value, pcm + 2 * i, sizeof value);
        samples[i] = value;
    }
    return samples;
}

bool same_history(const AdxHistory& a, const AdxHistory& b) {
    return a.s1 == b.s1 && a.s2 == b.s2;
}

}  // namespace

int adx_stream_shape(const uint8_t* stream, size_t size, AdxStreamShape& shape, std::string& reason) {
    const size_t tail = size > STREAM_TAIL_BYTES ? size - STREAM_TAIL_BYTES : 0;
    return adx_stream_shape_parts(stream, stream + tail, size, shape, reason);
}

int adx_stream_shape_parts(const uint8_t* head, const uint8_t* tail, uint64_t size, AdxStreamShape& shape,
                           std::string& reason) {
    if (size > UINT32_MAX) {
        reason = "a member larger than 4 GiB is no ADX stream";
        return -1;
    }
    const StreamHeader header = read_stream_header_parts(head, tail, static_cast<uint32_t>(size));
    if (header.kind == StreamKind::AHX) {
        reason = "an AHX stream, which goes back only as a raw member";
        return -1;
    }
    if (header.kind != StreamKind::ADX) {
        reason = "no ADX stream header";
        return -1;
    }
    shape = AdxStreamShape{};
    shape.rate = header.rate;
    shape.channels = header.channel_count == 1 ? 1 : 2;
    const uint64_t asked = header.total_samples <= 0 ? 0 : (static_cast<uint64_t>(header.total_samples) + 31) / 32;
    const uint64_t held = (size - header.data_offset) / (ADX_FRAME_BYTES * static_cast<uint64_t>(shape.channels));
    shape.frames = std::min(asked, held);
    shape.samples = shape.frames * ADX_FRAME_SAMPLES;
    shape.data_offset = header.data_offset;
    const AdxWeights weights = adx_prediction_weights(header.rate, header.highpass);
    shape.weight1 = weights.weight1;
    shape.weight2 = weights.weight2;
    return 0;
}

int adx_encode_begin(const AdxStreamShape& shape, uint64_t samples, int channels, AdxEncoding& encoding,
                     std::string& reason) {
    char text[160];
    if (channels != shape.channels) {
        snprintf(text, sizeof text, "%d channel%s where the stream has %d", channels, channels == 1 ? "" : "s",
                 shape.channels);
        reason = text;
        return -1;
    }
    if (samples != shape.samples) {
        snprintf(text, sizeof text, "%" PRIu64 " samples per channel where the stream has %" PRIu64, samples,
                 shape.samples);
        reason = text;
        return -1;
    }
    encoding = AdxEncoding{};
    encoding.shape = shape;
    return 0;
}

uint64_t adx_encode_frames(AdxEncoding& encoding, uint8_t* frames, uint64_t count, const int16_t* pcm) {
    const AdxStreamShape& shape = encoding.shape;
    const AdxPredictor p = {shape.weight1, shape.weight2};
    const size_t stride = static_cast<size_t>(shape.channels);
    const uint64_t first = encoding.next_frame;
    count = std::min(count, shape.frames - first);
    AdxEncodeCounts& done = encoding.counts;
    for (uint64_t f = 0; f < count; f++) {
        for (size_t c = 0; c < stride; c++) {
            uint8_t* frame = frames + (f * stride + c) * ADX_FRAME_BYTES;
            FrameSamples x;
            const int16_t* in = pcm + (f * ADX_FRAME_SAMPLES) * stride + c;
            for (size_t i = 0; i < ADX_FRAME_SAMPLES; i++)
                x[i] = in[i * stride];
            AdxHistory& ours = encoding.ours[c];
            AdxHistory& stored = encoding.stored[c];
            const bool in_step = same_history(ours, stored);
            AdxHistory our_end = ours;
            const FrameSamples as_stored = decode_frame(frame, our_end, p);
            if (in_step)
                stored = our_end;
            else
                decode_frame(frame, stored, p);
            if ((frame[0] & ADX_END_MARK) != 0 || as_stored == x) {
                ours = our_end;
                done.kept++;
                continue;
            }
            const FrameCode code = code_frame(x, ours, p);
            store_frame(code, frame);
            decode_frame(frame, ours, p);
            if (done.first_written == UINT64_MAX)
                done.first_written = shape.data_offset + ((first + f) * stride + c) * ADX_FRAME_BYTES;
            done.written++;
        }
    }
    encoding.next_frame = first + count;
    return count;
}

int adx_encode_in_place(uint8_t* stream, size_t size, const int16_t* pcm, uint64_t samples, int channels,
                        std::string& reason, AdxEncodeCounts* counts) {
    AdxStreamShape shape;
    AdxEncoding encoding;
    if (adx_stream_shape(stream, size, shape, reason) < 0 || adx_encode_begin(shape, samples, channels, encoding, reason) < 0)
        return -1;
    if (samples > 0 && pcm == nullptr) {
        reason = "no samples given";
        return -1;
    }
    adx_encode_frames(encoding, stream + shape.data_offset, shape.frames, pcm);
    if (counts != nullptr)
        *counts = encoding.counts;
    return 0;
}
