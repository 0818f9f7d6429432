// The fast synthesis (fixed-size stages, the widened mirrored history, two or four window sums per
// register, on each windowing path the processor can run) against a plain model of the filter bank:
// a ring of 512 floats read modulo 512, every sum and difference product evaluated in double from
// floats and rounded once, each window sum accumulated in double in its own order. The two must
// agree to the bit, in the history and in the samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/worker.h"
#include "sound/ahx_tables.h"
#include "sound/sound.h"
#include "sound_fixture.h"

namespace {

// The synthesis history the tests run the transform and the window on.
AhxDecoder synthesis;

// Each windowing path, run where the processor can; the start-up choice comes back afterwards.
constexpr AhxWindowPath WINDOW_PATHS[] = {AHX_WINDOW_BASELINE, AHX_WINDOW_AVX2};
struct PathInUse {
    AhxWindowPath before = ahx_window_path();
    bool available;
    explicit PathInUse(AhxWindowPath path) : available(ahx_use_window_path(path)) {}
    ~PathInUse() { ahx_use_window_path(before); }
};

struct PlainSynthesis {
    float history[512] = {};

    static void butterfly(int count, int size, const float* src, float* dst, const float* factors) {
        const int h = size / 2;
        for (int o = 0; o < count * size; o += size) {
            for (int j = 0; j < h; j++) {
                const double a = src[o + j];
                const double b = src[o + size - 1 - j];
                dst[o + j] = static_cast<float>(a + b);
                dst[o + h + j] = static_cast<float>((a - b) * static_cast<double>(factors[j]));
            }
        }
    }

    static void recombine(int count, int size, const float* src, float* dst) {
        const int h = size / 2;
        for (int o = 0; o < count * size; o += size) {
            for (int j = 0; j < h; j++)
                dst[o + 2 * j] = src[o + j];
            for (int j = 0; j < h - 1; j++)
                dst[o + 2 * j + 1] = static_cast<float>(static_cast<double>(src[o + h + j]) + src[o + h + j + 1]);
            dst[o + size - 1] = src[o + size - 1];
        }
    }

    void dct32(const float* row, int position) {
        float a[32];
        float b[32];
        butterfly(1, 32, row, a, ahx_dct_factors + 0);
        butterfly(2, 16, a, b, ahx_dct_factors + 16);
        butterfly(4, 8, b, a, ahx_dct_factors + 24);
        butterfly(8, 4, a, b, ahx_dct_factors + 28);
        butterfly(16, 2, b, a, ahx_dct_factors + 30);
        recombine(8, 4, a, b);
        recombine(4, 8, b, a);
        recombine(2, 16, a, b);
        recombine(1, 32, b, history + position);
    }

    double at(int index) const {
        return history[index & 511];
    }

    static int16_t sample(double sum) {
        double halved = std::trunc(std::trunc(sum) / 2.0);
        return static_cast<int16_t>(halved > 32767.0 ? 32767 : halved < -32768.0 ? -32768 : halved);
    }

    void window(int p, int16_t* out) const {
        const std::array<float, 264>& w = ahx_window;
        for (int n = 0; n < 16; n++) {
            double sum = 0.0;
            for (int t = 0; t < 8; t++) {
                sum += at(p + 16 + n + 64 * t) * static_cast<double>(w[16 * n + 2 * t]);
                sum -= at(p + 48 - n + 64 * t) * static_cast<double>(w[16 * n + 2 * t + 1]);
            }
            out[n] = sample(sum);
        }
        double middle = 0.0;
        for (int t = 0; t < 8; t++)
            middle += at(p + 32 + 64 * t) * static_cast<double>(w[256 + t]);
        out[16] = sample(middle);
        for (int n = 17; n < 32; n++) {
            const int m = n - 17;
            double sum = 0.0;
            for (int t = 0; t < 8; t++) {
                sum += at(p + 48 - n + 64 * t) * static_cast<double>(w[255 - 16 * m - 2 * t]);
                sum += at(p + n + 16 + 64 * t) * static_cast<double>(w[254 - 16 * m - 2 * t]);
            }
            out[n] = sample(sum);
        }
    }
};

// Rows of every kind the decoder can hand over, and harder ones: wide dynamic range within a row
// (where sums and differences round), exact cancellations, zeros and subnormal values.
std::array<float, 32> random_row(std::mt19937& random, int kind) {
    std::array<float, 32> row{};
    std::uniform_int_distribution<int> sign(0, 1);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    std::uniform_int_distribution<int> wide(-140, 17);
    std::uniform_int_distribution<int> narrow(-4, 15);
    std::uniform_int_distribution<int> level(-32767, 32767);
    std::uniform_int_distribution<int> scale(0, 63);
    for (float& value : row) {
        float s = sign(random) ? -1.0f : 1.0f;
        switch (kind) {
        case 0:  // dequantised values: a code times a class factor times a scale factor
            value = static_cast<float>(level(random)) *
                    static_cast<float>(ahx_scale_factors[scale(random)] * (2.0 / 65535.0));
            break;
        case 1:
            value = s * std::ldexp(mantissa(random), narrow(random));
            break;
        default:
            value = s * std::ldexp(mantissa(random), wide(random));
            break;
        }
    }
    if (kind == 2)
        row[random() % 32] = row[random() % 32];
    if (kind == 3)
        for (int i = 0; i < 32; i += 3)
            row[i] = 0.0f;
    return row;
}

}  // namespace

TEST(AhxSynthesisConformance, FastFilterBankEqualsThePlainOneToTheBit) {
    sound_setup("synthesis-conformance");
    init_ahx_tables();
    for (AhxWindowPath path : WINDOW_PATHS) {
        SCOPED_TRACE(path);
        PathInUse in_use(path);
        if (!in_use.available)
            continue;
        std::mt19937 random(20240611);
        PlainSynthesis plain;
        memset(synthesis.history, 0, sizeof synthesis.history);
        int position = 0;
        int differences = 0;
        for (int r = 0; r < 40000 && differences < 10; r++) {
            std::array<float, 32> row = random_row(random, (r / 37) % 4);
            ahx_dct32(row.data(), synthesis.history, position);
            plain.dct32(row.data(), position);
            uint8_t fast_bytes[64];
            int16_t expected[32];
            ahx_window_pcm(synthesis.history, position, fast_bytes);
            plain.window(position, expected);
            std::vector<int16_t> fast = samples_of(fast_bytes, 32);
            for (int i = 0; i < 32; i++) {
                const double kept = synthesis.history[position + i];
                const double mirror = synthesis.history[512 + position + i];
                if (kept != static_cast<double>(plain.history[position + i]) || mirror != kept) {
                    ADD_FAILURE() << "row " << r << " history " << i;
                    differences++;
                }
                if (fast[i] != expected[i]) {
                    ADD_FAILURE() << "row " << r << " sample " << i << ": " << fast[i] << " != " << expected[i];
                    differences++;
                }
            }
            position = (position - 32) & 511;
        }
    }
}

namespace {

// One term of a window sum: the history place (from P, not yet taken modulo 512), the coefficient
// and whether the term is added or subtracted.
struct WindowTerm {
    int place;
    float coefficient;
    int sign;
};

// The terms of sample n in the order they are summed.
std::vector<WindowTerm> window_terms(int n) {
    const std::array<float, 264>& w = ahx_window;
    std::vector<WindowTerm> terms;
    for (int t = 0; t < 8; t++) {
        if (n < 16) {
            terms.push_back({16 + n + 64 * t, w[16 * n + 2 * t], 1});
            terms.push_back({48 - n + 64 * t, w[16 * n + 2 * t + 1], -1});
        } else if (n == 16) {
            terms.push_back({32 + 64 * t, w[256 + t], 1});
        } else {
            const int m = n - 17;
            terms.push_back({48 - n + 64 * t, w[255 - 16 * m - 2 * t], 1});
            terms.push_back({n + 16 + 64 * t, w[254 - 16 * m - 2 * t], 1});
        }
    }
    return terms;
}

}  // namespace

// Sums in double round differently in another order. Each history here gives one sample two huge
// terms that cancel exactly and small whole-number terms elsewhere: summed in the order of the
// terms, the small ones survive; in any order that meets a small term while a huge one is still
// open, they are lost.
TEST(AhxSynthesisConformance, WindowSumsKeepTheirOrder) {
    sound_setup("synthesis-conformance");
    init_ahx_tables();
    for (AhxWindowPath path : WINDOW_PATHS) {
        SCOPED_TRACE(path);
        PathInUse in_use(path);
        if (!in_use.available)
            continue;
        std::mt19937 random(7);
        std::uniform_int_distribution<int> small(-1000, 1000);
        int differences = 0;
        int heard = 0;
        for (int trial = 0; trial < 20000 && differences < 10; trial++) {
            const int n = trial % 32;
            const int position = 32 * static_cast<int>(random() % 16);
            std::vector<WindowTerm> terms = window_terms(n);
            size_t first = random() % terms.size();
            size_t second = random() % terms.size();
            if (first == second || terms[first].coefficient == 0.0f || terms[second].coefficient == 0.0f)
                continue;
            PlainSynthesis plain;
            for (const WindowTerm& term : terms)
                plain.history[(position + term.place) & 511] = static_cast<float>(small(random));
            // sign1 x H1 x c1 + sign2 x H2 x c2 = 0 exactly, with H1 = c2 x 2^80 and H2 = -sign1/sign2 x c1 x 2^80.
            const WindowTerm& a = terms[first];
            const WindowTerm& b = terms[second];
            plain.history[(position + a.place) & 511] = std::ldexp(b.coefficient, 80);
            plain.history[(position + b.place) & 511] =
                -static_cast<float>(a.sign * b.sign) * std::ldexp(a.coefficient, 80);
            std::vector<double> history(1024);
            for (int i = 0; i < 1024; i++)
                history[i] = plain.history[i & 511];
            uint8_t fast_bytes[64];
            int16_t expected[32];
            ahx_window_pcm(history.data(), position, fast_bytes);
            plain.window(position, expected);
            std::vector<int16_t> fast = samples_of(fast_bytes, 32);
            heard += expected[n] != 0;
            if (fast[n] != expected[n]) {
                ADD_FAILURE() << "sample " << n << " at " << position << ": " << fast[n] << " != " << expected[n];
                differences++;
            }
        }
        // Most of the histories leave a sum that the order decides.
        EXPECT_GT(heard, 10000);
    }
}
