// ADX and AHX stream builders: a bit writer, the shared header, small encoders and a Layer II re-packer; WAV and FLAC files.
#include "sound_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <FLAC/stream_encoder.h>

#include "sound/ahx_tables.h"
#include "sound/sound.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Overwrites two bytes in place, so b must already reach past at + 1; bits of v above the low 16
// are dropped.
void put_u16_be(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = (v >> 8) & 0xFF;
    b[at + 1] = v & 0xFF;
}
void put_u32_be(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = (v >> (8 * (3 - i))) & 0xFF;
}

// Limits before narrowing, so 40,000 becomes 32,767 instead of wrapping to a negative sample.
int16_t clamp16(long v) {
    return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767));
}

// ---- ADX ----


struct AdxState {
    // The last two decoded samples of one channel, s1 the newer; both start at 0, as silence.
    int s1 = 0;
    int s2 = 0;
};

// The weights are fixed point with 14 fraction bits, 16,384 standing for 1.0. With weights 24,576
// and 8,192, s1 = 100 and s2 = 60 the prediction is 1.5 * 100 - 0.5 * 60 = 120.
int adx_predict(const AdxState& state, const AdxWeights& weights) {
    return (state.s1 * weights.weight1 - state.s2 * weights.weight2) >> 14;
}

// Encodes 32 samples at a given scale from the state; returns the squared error and the codes.
long long adx_try_scale(const int* x, int scale, const AdxWeights& weights, AdxState state, std::array<int, 32>& codes,
                        AdxState& out) {
    // The state came in by value, so the caller can try several scales from the same starting
    // point; only out carries the result on.
    long long error = 0;
    for (int i = 0; i < 32; i++) {
        // Predicts from the samples as decoded, not from the originals, so that the encoder stays
        // in step with a decoder and rounding errors do not pile up.
        int p = adx_predict(state, weights);
        double want = static_cast<double>(x[i] - p) / scale;
        int d = static_cast<int>(std::lround(want));
        // A code is a signed 4-bit number. At scale 100 a residual of 1,000 asks for 10, gets 7
        // and decodes as 700, which counts 90,000 towards the error.
        d = std::clamp(d, -8, 7);
        int s0 = std::clamp(d * scale + p, -32768, 32767);
        codes[i] = d;
        // The cast widens the product: a difference of up to 65,535 squared does not fit an int.
        error += static_cast<long long>(s0 - x[i]) * (s0 - x[i]);
        state.s2 = state.s1;
        state.s1 = s0;
    }
    out = state;
    return error;
}

// Writes one channel's 32 samples as 18 bytes, a 2-byte scale and 16 bytes of codes. A first pass
// estimates the scale from the largest residual, then adx_try_scale measures five scales around it
// and the one with the least squared error is kept.
void adx_encode_frame(const int* x, const AdxWeights& weights, AdxState& state, std::vector<uint8_t>& out) {
    int largest = 0;
    // A copy that predicts from the original samples, since no scale is known yet; the real state
    // must stay untouched for the trials below.
    AdxState open = state;
    for (int i = 0; i < 32; i++) {
        int p = adx_predict(open, weights);
        largest = std::max(largest, std::abs(x[i] - p));
        open.s2 = open.s1;
        open.s1 = x[i];
    }
    // Rounds up the scale at which code 7 reaches the largest residual: 1,000 gives 143, and 7 *
    // 143 = 1,001. Silence gives 1, because the scale is a divisor in adx_try_scale.
    int base = std::max(1, (largest + 6) / 7);
    long long best_error = -1;
    std::array<int, 32> best_codes{};
    AdxState best_state;
    int best_scale = base;
    // A base of 143 tries 143, 178, 214, 286 and 107. Larger scales help when prediction from
    // decoded samples leaves bigger residuals than the estimate; the smaller one trades clipping
    // of the peaks for finer steps.
    for (int scale : {base, base + base / 4, base + base / 2, base * 2, std::max(1, base * 3 / 4)}) {
        // Keeps the scale within 15 bits, so the first byte of a frame stays below 0x80.
        scale = std::min(scale, 0x7FFF);
        std::array<int, 32> codes;
        AdxState after;
        long long error = adx_try_scale(x, scale, weights, state, codes, after);
        // The -1 marks that nothing has been tried yet; on a tie the earlier scale stays.
        if (best_error < 0 || error < best_error) {
            best_error = error;
            best_codes = codes;
            best_state = after;
            best_scale = scale;
        }
    }
    // The channel's next frame must start from what a decoder will hold after this one, the
    // samples of the winning scale.
    state = best_state;
    out.push_back(static_cast<uint8_t>(best_scale >> 8));
    out.push_back(static_cast<uint8_t>(best_scale & 0xFF));
    // The mask keeps a code's low four bits in two's complement, so -3 is stored as 13; the
    // earlier sample of a pair takes the high nibble.
    for (int k = 0; k < 16; k++)
        out.push_back(static_cast<uint8_t>((best_codes[2 * k] & 15) << 4 | (best_codes[2 * k + 1] & 15)));
}

// ---- AHX ----

constexpr uint32_t AHX_ENCODER_HEADER = 0xFFF500C0;  // LSF Layer II, no check word, single channel
// The fixed allocation per group: 16,383, 127 and 9 steps.
constexpr int ENCODER_CLASS[4] = {15, 0, 8, 4};
// The allocation codes written to the stream for those classes. They must name the same step
// counts as lsf_steps does: code 15 is 16,383 in the low subbands, 7 is 127 in the middle ones and
// 3 is 9 in the upper ones.
constexpr int ENCODER_CODE[4] = {15, 0, 7, 3};

// Class 0 means nothing is sent for the subband and has no entry in AHX_LEVELS, whose first entry
// belongs to class 1.
int encoder_steps(int klass) {
    return klass == 0 ? 0 : AHX_LEVELS[klass - 1];
}

// The standard's synthesis window D[i], from the decoder's table (D[512 - i] = -D[i]).
std::array<double, 512> standard_window() {
    std::array<double, 512> d{};
    // Marks the entries taken straight from the table; the others are then filled from their
    // mirror images.
    bool known[512] = {};
    for (int n = 0; n < 16; n++) {
        for (int t = 0; t < 8; t++) {
            d[64 * t + n] = -ahx_window[16 * n + 2 * t];
            d[64 * t + n + 32] = -ahx_window[16 * n + 2 * t + 1];
            known[64 * t + n] = known[64 * t + n + 32] = true;
        }
    }
    for (int t = 0; t < 8; t++) {
        d[64 * t + 48] = ahx_window[256 + t];
        known[64 * t + 48] = true;
    }
    // Starts at 1 because 512 - 0 lies outside the array. Each gap mirrors an entry that the table
    // supplied, so the order of filling does not matter: d[20] comes from d[492], which is 64 * 7
    // + 12 + 32.
    for (int i = 1; i < 512; i++)
        if (!known[i])
            d[i] = -d[512 - i];
    return d;
}

// The standard's analysis filter bank: 32 new samples in, 32 subband samples out.
struct Analysis {
    // The last 512 input samples, the newest at index 0. They persist between calls, so one object
    // must see a signal's blocks in order, and it starts out with silence.
    std::array<double, 512> x{};
    std::array<double, 512> c{};
    double m[32][64];

    Analysis() {
        std::array<double, 512> d = standard_window();
        for (int i = 0; i < 512; i++)
            c[i] = d[i] / 32.0;
        for (int k = 0; k < 32; k++)
            for (int i = 0; i < 64; i++)
                m[k][i] = cos((2 * k + 1) * (i - 16) * PI / 64.0);
    }

    void run(const double* input, double* subbands) {
        // Runs from the top down so that each sample is moved before its place is overwritten.
        for (int i = 511; i >= 32; i--)
            x[i] = x[i - 32];
        for (int i = 31, k = 0; i >= 0; i--, k++)
            x[i] = input[k];
        double y[64] = {};
        // Windows the history and folds it from 512 values into 64, which the cosine matrix then
        // turns into 32 subbands.
        for (int i = 0; i < 64; i++)
            for (int j = 0; j < 8; j++)
                y[i] += c[i + 64 * j] * x[i + 64 * j];
        for (int k = 0; k < 32; k++) {
            double s = 0;
            for (int i = 0; i < 64; i++)
                s += m[k][i] * y[i];
            subbands[k] = s;
        }
    }
};

int group_of(int subband) {
    return subband < 4 ? 0 : subband < 11 ? 2 : 3;
}

// Writes the fields in the order Layer II needs: header, all allocations, all scale factor
// selections, all scale factors, then the samples. rows holds 36 time steps of 32 subbands; the
// top two subbands are not sent.
void encode_ahx_frame(const double (*rows)[32], BitWriter& w) {
    w.put(AHX_ENCODER_HEADER, 32);
    int klass[30];
    for (int sb = 0; sb < 30; sb++) {
        int g = group_of(sb);
        double largest = 0;
        for (int r = 0; r < 36; r++)
            largest = std::max(largest, std::fabs(rows[r][sb]));
        // A silent subband gets allocation 0 and is left out of all the later fields, which is why
        // each loop below tests klass.
        bool silent = largest < 1e-7;
        klass[sb] = silent ? 0 : ENCODER_CLASS[g];
        w.put(silent ? 0 : ENCODER_CODE[g], AHX_GROUP_BITS[g]);
    }
    int index[30][3] = {};
    for (int sb = 0; sb < 30; sb++) {
        if (klass[sb] == 0)
            continue;
        w.put(0, 2);  // three scale factors
        for (int p = 0; p < 3; p++) {
            double largest = 0;
            for (int r = 12 * p; r < 12 * p + 12; r++)
                largest = std::max(largest, std::fabs(rows[r][sb]));
            int k = 0;
            // Finds the smallest scale factor that still covers the peak, each index being a third
            // of an octave lower. A peak of 0.5 gives k = 6, since 2 * 2^(-6/3) = 0.5 and the next
            // is about 0.40. The index stops at 62.
            while (k < 62 && 2.0 * pow(2.0, -(k + 1) / 3.0) >= largest)
                k++;
            index[sb][p] = k;
        }
    }
    for (int sb = 0; sb < 30; sb++)
        if (klass[sb] != 0)
            for (int p = 0; p < 3; p++)
                w.put(static_cast<uint32_t>(index[sb][p]), 6);
    // Each of the three parts covers 12 time steps with scale factors of its own, sent as four
    // groups of three samples per subband. Part 1, group 2 begins at row 12 + 6 = 18.
    for (int p = 0; p < 3; p++) {
        for (int g = 0; g < 4; g++) {
            for (int sb = 0; sb < 30; sb++) {
                int q = klass[sb];
                if (q == 0)
                    continue;
                int steps = encoder_steps(q);
                int h = (steps - 1) / 2;
                double scale = 2.0 * pow(2.0, -index[sb][p] / 3.0);
                int v[3];
                for (int k = 0; k < 3; k++) {
                    double s = rows[12 * p + 3 * g + k][sb];
                    // With 9 steps and a scale of 0.5, a sample of 0.3 becomes 2.7 and so 3. A
                    // sample equal to the scale gives 4.5, rounds to 5 and is held at h = 4.
                    v[k] = std::clamp(static_cast<int>(std::lround(s * steps / (2.0 * scale))), -h, h);
                }
                // These classes pack three samples into one number in base steps. For 9 steps,
                // values 3, -1 and 0 become 7 + 3 * 9 + 4 * 81 = 358; the largest, 728, fits in 10
                // bits.
                if (q == 1 || q == 2 || q == 4) {
                    uint32_t code = static_cast<uint32_t>((v[0] + h) + (v[1] + h) * steps + (v[2] + h) * steps * steps);
                    w.put(code, q == 1 ? 5 : q == 2 ? 7 : 10);
                } else {
                    int bits = q == 3 ? 3 : q - 1;
                    // Shifts the values to start at 0. For class 8 it is 63 in 7 bits, so codes
                    // run from 0 to 126 and the all-ones code is not used.
                    int centre = q == 3 ? 3 : (1 << (q - 2)) - 1;
                    for (int k = 0; k < 3; k++)
                        w.put(static_cast<uint32_t>(v[k] + centre), bits);
                }
            }
        }
    }
    w.align();
}

// ---- Layer II re-packing ----

struct BitSource {
    // Borrows the bytes and reads the highest bit first. Past the end it yields zeros and sets
    // overrun, so a parser can run through a whole frame and check once at the end.
    const uint8_t* data;
    size_t size;
    size_t bit = 0;
    bool overrun = false;

    uint32_t take(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) {
            size_t at = bit / 8;
            uint32_t b = 0;
            if (at < size)
                b = (data[at] >> (7 - bit % 8)) & 1;
            else
                overrun = true;
            v = v << 1 | b;
            bit++;
        }
        return v;
    }
};

// The lower-sampling-frequency allocation of ISO/IEC 13818-3: 30 subbands, the code width and the
// quantisation steps of each code.
int lsf_allocation_bits(int subband) {
    // The widths of 4, 3 and 2 bits match the 16, 8 and 4 entries of the tables in lsf_steps, so a
    // code read with this width always has an entry.
    return subband < 4 ? 4 : subband < 11 ? 3 : 2;
}
int lsf_steps(int subband, uint32_t code) {
    static constexpr int WIDE[16] = {0, 3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383};
    static constexpr int MIDDLE[8] = {0, 3, 5, 9, 15, 31, 63, 127};
    static constexpr int NARROW[4] = {0, 3, 5, 9};
    return subband < 4 ? WIDE[code] : subband < 11 ? MIDDLE[code] : NARROW[code];
}
// In kbit/s, by the header's 4-bit index. The zeros at both ends mark indices that state no usable
// rate, and the re-packer does not accept them.
constexpr int LSF_BITRATES[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr uint32_t LSF_RATES[3] = {22050, 24000, 16000};

// Where libFLAC's encoder writes a file in memory; it seeks back to write the stream information.
struct FlacOutput {
    // The write position is kept apart from the size, because a write after a seek replaces bytes
    // in the middle.
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

}  // namespace

// Appends the low bits of value, highest first. free_bits counts the unused low bits of the last
// byte: put(5, 3) on an empty writer leaves 0xA0 and free_bits at 5.
void BitWriter::put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; i--) {
        if (free_bits == 0) {
            bytes.push_back(0);
            free_bits = 8;
        }
        free_bits--;
        if ((value >> i) & 1)
            bytes.back() |= static_cast<uint8_t>(1 << free_bits);
    }
}

// The bits left over are already zero, so forgetting them is enough: the next put opens a new
// byte. At a byte boundary this changes nothing.
void BitWriter::align() {
    free_bits = 0;
}

std::vector<uint8_t> build_stream_header(int channels, uint32_t rate, uint32_t total_samples, bool ahx,
                                         uint16_t text_offset) {
    // Sound data starts at text_offset + 4. The buffer has at least 20 bytes at first so that the
    // fixed fields fit even with a small offset, and is cut to its true length at the end.
    std::vector<uint8_t> h(std::max<size_t>(text_offset + 4u, 20), 0);
    h[0] = 0x80;
    put_u16_be(h, 2, text_offset);
    h[4] = ahx ? 0x11 : 0x03;  // encoding
    h[5] = 18;                 // frame bytes
    h[6] = 4;                  // bits per sample
    h[7] = static_cast<uint8_t>(channels);
    put_u32_be(h, 8, rate);
    put_u32_be(h, 12, total_samples);
    put_u16_be(h, 16, 500);  // high-pass frequency
    h[18] = 3;               // version
    if (text_offset >= 2)
        memcpy(h.data() + text_offset - 2, "(c)CRI", 6);
    h.resize(text_offset + 4u);
    return h;
}

// Plays four notes a second, each fading to about 5% of its start. seed picks the first note and
// shifts the slow swell; the result depends on the arguments alone.
std::vector<int16_t> make_music_like_signal(int channels, uint32_t rate, uint32_t frames, int seed, double level) {
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    const double notes[8] = {220.0, 277.18, 329.63, 440.0, 369.99, 293.66, 246.94, 196.0};
    for (uint32_t i = 0; i < frames; i++) {
        double t = static_cast<double>(i) / rate;
        int note = (static_cast<int>(t * 4) + seed) % 8;
        double f = notes[note] * (1.0 + 0.003 * sin(2 * PI * 5.0 * t));
        double phase_in_note = t * 4 - floor(t * 4);
        double envelope = exp(-3.0 * phase_in_note) * (0.6 + 0.4 * sin(2 * PI * 0.3 * t + seed));
        for (int c = 0; c < channels; c++) {
            double v = sin(2 * PI * f * t + c) + 0.5 * sin(2 * PI * 2 * f * t) + 0.25 * sin(2 * PI * 3.01 * f * t + c);
            v += 0.1 * sin(2 * PI * (1500.0 + 300 * c) * t);
            // The partials add up to at most 1 + 0.5 + 0.25 + 0.1 = 1.85, so dividing by that
            // keeps peaks within level; the clamp matters only for a level above 1.
            pcm[static_cast<size_t>(i) * channels + c] = clamp16(std::lround(v / 1.85 * envelope * level * 32767.0));
        }
    }
    return pcm;
}

std::vector<uint8_t> encode_adx(const std::vector<int16_t>& pcm, int channels, uint32_t rate) {
    const size_t samples = pcm.size() / channels;
    std::vector<uint8_t> out = build_stream_header(channels, rate, static_cast<uint32_t>(samples), false);
    // Rounds up: 70 samples per channel make 3 frames, the last filled with 26 zeros, while the
    // header still states 70. Each frame holds one block per channel in turn.
    const size_t frames = (samples + 31) / 32;
    std::vector<AdxState> states(channels);
    // The weights the decoder takes for this rate and the header's 500 Hz high-pass.
    const AdxWeights weights = adx_prediction_weights(rate, 500);
    for (size_t f = 0; f < frames; f++) {
        for (int c = 0; c < channels; c++) {
            int x[32];
            for (int i = 0; i < 32; i++) {
                size_t at = f * 32 + i;
                x[i] = at < samples ? pcm[at * channels + c] : 0;
            }
            adx_encode_frame(x, weights, states[c], out);
        }
    }
    return out;
}

std::vector<uint8_t> encode_ahx_frames(const std::vector<int16_t>& pcm) {
    // One filter bank serves the whole signal, because its history has to run on across frame
    // borders.
    Analysis analysis;
    BitWriter w;
    // A frame is 36 blocks of 32 samples. Two seconds at 22,050 Hz are 44,100 samples and take 39
    // frames, the last filled up with silence.
    const size_t frames = (pcm.size() + 1151) / 1152;
    for (size_t f = 0; f < frames; f++) {
        double rows[36][32];
        for (int r = 0; r < 36; r++) {
            double input[32];
            for (int k = 0; k < 32; k++) {
                size_t at = f * 1152 + r * 32 + k;
                input[k] = at < pcm.size() ? pcm[at] / 32768.0 : 0.0;
            }
            analysis.run(input, rows[r]);
        }
        encode_ahx_frame(rows, w);
    }
    return w.bytes;
}

std::vector<uint8_t> wrap_ahx_stream(const std::vector<uint8_t>& frames, uint32_t rate, uint32_t frame_count) {
    // The stated length counts whole frames, so it includes that filling: 39 frames state 44,928
    // samples.
    std::vector<uint8_t> out = build_stream_header(1, rate, frame_count * 1152, true);
    out.insert(out.end(), frames.begin(), frames.end());
    const char tail[] = "AHXE(c)CRI\0\0";
    // Twelve bytes, the ten letters and two zeros; the literal's own terminator stays out.
    out.insert(out.end(), tail, tail + 12);
    return out;
}

std::vector<uint8_t> build_ahx_stream(const std::vector<int16_t>& pcm, uint32_t rate) {
    // The frame count must be rounded exactly as encode_ahx_frames rounds it, or the header would
    // disagree with the data.
    return wrap_ahx_stream(encode_ahx_frames(pcm), rate, static_cast<uint32_t>((pcm.size() + 1151) / 1152));
}

// Copies each frame field by field and drops what follows its last sample, so the frames come out
// shorter than their bit rate implies. An empty result means no usable frames; check it before
// using frame_count and rate, which may already be set.
std::vector<uint8_t> repack_layer2_as_ahx(const std::vector<uint8_t>& mp2, uint32_t& frame_count, uint32_t& rate) {
    BitWriter w;
    frame_count = 0;
    rate = 0;
    size_t pos = 0;
    // An ID3 tag or other leading bytes are stepped over up to the first frame.
    while (pos + 4 <= mp2.size()) {
        uint32_t header = static_cast<uint32_t>(mp2[pos]) << 24 | mp2[pos + 1] << 16 | mp2[pos + 2] << 8 | mp2[pos + 3];
        // The mask leaves out bit 16, which only tells whether a check word is present, so both
        // forms match.
        bool lsf_layer2 = (header & 0xFFFE0000) == 0xFFF40000;
        int bitrate = LSF_BITRATES[(header >> 12) & 15];
        int rate_index = (header >> 10) & 3;
        if (!lsf_layer2 || bitrate == 0 || rate_index == 3) {
            // Before the first frame a mismatch moves on by one byte; after it, anything that is
            // no frame, such as a trailing tag, ends the stream.
            if (frame_count > 0)
                break;
            pos++;
            continue;
        }
        if (((header >> 6) & 3) != 3)
            return {};  // only single-channel streams
        rate = LSF_RATES[rate_index];
        // 64 kbit/s at 22,050 Hz gives 417 bytes, or 418 with the padding bit set. A last frame
        // that is cut short is dropped.
        size_t length = 144u * bitrate * 1000u / rate + ((header >> 9) & 1);
        if (pos + length > mp2.size())
            break;
        BitSource in{mp2.data() + pos, length};
        // Passes bits through unchanged and returns them, as the values read decide which fields
        // come next.
        auto copy = [&](int bits) {
            uint32_t v = in.take(bits);
            w.put(v, bits);
            return v;
        };
        copy(32);
        // A zero bit announces a 16-bit check word. It is copied along because the copied header
        // still announces it.
        if (((header >> 16) & 1) == 0)
            copy(16);
        int steps[30];
        for (int sb = 0; sb < 30; sb++)
            steps[sb] = lsf_steps(sb, copy(lsf_allocation_bits(sb)));
        int selection[30];
        for (int sb = 0; sb < 30; sb++)
            selection[sb] = steps[sb] != 0 ? static_cast<int>(copy(2)) : -1;
        for (int sb = 0; sb < 30; sb++) {
            // How many 6-bit scale factors follow each selection code; codes 1 and 3 both send
            // two, shared differently among the three parts.
            static constexpr int FACTORS[4] = {3, 2, 1, 2};
            if (selection[sb] >= 0)
                copy(6 * FACTORS[selection[sb]]);
        }
        for (int granule = 0; granule < 12; granule++) {
            for (int sb = 0; sb < 30; sb++) {
                int l = steps[sb];
                if (l == 0)
                    continue;
                if (l == 3 || l == 5 || l == 9) {
                    copy(l == 3 ? 5 : l == 5 ? 7 : 10);
                } else {
                    int bits = 0;
                    // Finds the width of a single sample: 7 steps take 3 bits, 127 take 7 and
                    // 16,383 take 14.
                    while ((1 << bits) < l + 1)
                        bits++;
                    copy(bits);
                    copy(bits);
                    copy(bits);
                }
            }
        }
        if (in.overrun)
            return {};
        w.align();
        frame_count++;
        pos += length;
    }
    return w.bytes;
}

// Swaps the header for a 64-byte one with room for loop fields and copies the sound data
// unchanged. start and end are sample numbers and are stored as given.
std::vector<uint8_t> with_adx_loop(const std::vector<uint8_t>& stream, int version, uint32_t start, uint32_t end) {
    const size_t old_text = static_cast<size_t>(stream[2]) << 8 | stream[3];
    constexpr size_t TEXT = 0x3C;
    std::vector<uint8_t> header(TEXT + 4);
    // Takes everything up to the version byte at 0x12, so the format, rate, sample count and
    // high-pass frequency carry over.
    std::copy(stream.begin(), stream.begin() + 0x12, header.begin());
    header[2] = 0;
    header[3] = TEXT;
    header[0x12] = static_cast<uint8_t>(version);
    // Version 3 puts the loop flag, start and end at 0x18, 0x1C and 0x24; otherwise they lie 12
    // bytes further on. Both layouts end before the text at 0x3A, and bytes not set here stay
    // zero.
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

std::vector<uint8_t> build_wav_file(const std::vector<int16_t>& pcm, int channels, uint32_t rate) {
    const uint32_t data_bytes = static_cast<uint32_t>(2 * pcm.size());
    const uint32_t block = 2 * static_cast<uint32_t>(channels);
    std::vector<uint8_t> b(44 + size_t{data_bytes});
    size_t at = 0;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            b[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto text = [&](const char* id) {
        memcpy(b.data() + at, id, 4);
        at += 4;
    };
    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44.
    put(36 + data_bytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(static_cast<uint32_t>(channels), 2);
    put(rate, 4);
    put(rate * block, 4);
    put(block, 2);
    put(16, 2);
    text("data");
    put(data_bytes, 4);
    for (int16_t s : pcm)
        put(static_cast<uint16_t>(s), 2);
    return b;
}

// bits must be at least 16, since the samples are scaled up from 16 bits. Any failure in libFLAC
// gives an empty result.
std::vector<uint8_t> build_flac_file(const std::vector<int16_t>& pcm, int channels, uint32_t rate, int bits) {
    FlacOutput out;
    FLAC__StreamEncoder* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, static_cast<unsigned>(channels));
    FLAC__stream_encoder_set_bits_per_sample(encoder, static_cast<unsigned>(bits));
    FLAC__stream_encoder_set_sample_rate(encoder, rate);
    FLAC__stream_encoder_set_blocksize(encoder, 1152);
    // The callbacks capture nothing, as libFLAC takes plain function pointers; they reach the
    // output through the data pointer given at initialisation.
    auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t,
                    void* data) {
        auto* o = static_cast<FlacOutput*>(data);
        if (o->bytes.size() < o->at + bytes)
            o->bytes.resize(o->at + bytes);
        memcpy(o->bytes.data() + o->at, buffer, bytes);
        o->at += bytes;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    auto seek = [](const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
        static_cast<FlacOutput*>(data)->at = static_cast<size_t>(offset);
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    };
    auto tell = [](const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
        *offset = static_cast<FlacOutput*>(data)->at;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    };
    if (FLAC__stream_encoder_init_stream(encoder, write, seek, tell, nullptr, &out) != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        FLAC__stream_encoder_delete(encoder);
        return {};
    }
    std::vector<FLAC__int32> wide(pcm.begin(), pcm.end());
    // Fills the wider range: at 24 bits each sample is multiplied by 256.
    for (FLAC__int32& v : wide)
        v *= 1 << (bits - 16);
    bool whole = FLAC__stream_encoder_process_interleaved(encoder, wide.data(),
                                                          static_cast<unsigned>(pcm.size() / channels));
    // finish stands first so that it runs even when processing failed; it flushes the last block
    // and completes the stream information, so out.bytes is whole only after it.
    whole = FLAC__stream_encoder_finish(encoder) && whole;
    FLAC__stream_encoder_delete(encoder);
    return whole ? out.bytes : std::vector<uint8_t>{};
}
