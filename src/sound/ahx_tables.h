// The AHX decoder's tables and state shared by the frame decoder and the synthesis filter bank.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Quantisation steps of the classes 1 to 17; class q has AHX_LEVELS[q - 1] steps, class 0 none.
constexpr std::array<int, 17> AHX_LEVELS = {3,    5,    7,    9,    15,   31,    63,    127,  255,
                                            511,  1023, 2047, 4095, 8191, 16383, 32767, 65535};
constexpr int AHX_CLASSES = 18;

// The allocation groups in reading order: subbands per group, bits per code, class of each code.
constexpr int AHX_GROUPS = 4;
constexpr std::array<int, AHX_GROUPS> AHX_GROUP_SIZE = {4, 0, 7, 19};
constexpr std::array<int, AHX_GROUPS> AHX_GROUP_BITS = {4, 4, 3, 2};
constexpr std::array<std::array<int, 16>, AHX_GROUPS> AHX_GROUP_CLASSES = {{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {},
    {0, 1, 2, 4, 5, 6, 7, 8},
    {0, 1, 2, 4},
}};
// Subbands that carry an allocation; 30 and 31 never carry samples of their own.
constexpr int AHX_ALLOCATED_SUBBANDS = 30;
constexpr int AHX_SUBBANDS = 32;

// Codes read one per subband before codes begin to serve two, by the header's mode index.
constexpr std::array<int, 16> AHX_JOINT_BOUND = {64, 64, 64, 64, 8, 16, 24, 32, 64, 64, 64, 64, 32, 32, 32, 32};

// Grouped codes of 3, 5 and 9 steps: row v holds the three samples, earliest first. The codes from
// L^3 up follow the same rule and so decode like v - L^3.
template <typename Value, size_t Rows, int Steps>
constexpr std::array<std::array<Value, 3>, Rows> ahx_degroup_table() {
    std::array<std::array<Value, 3>, Rows> table{};
    constexpr int half = (Steps - 1) / 2;
    for (size_t v = 0; v < Rows; v++) {
        int code = static_cast<int>(v);
        table[v][0] = static_cast<Value>(code % Steps - half);
        table[v][1] = static_cast<Value>(code / Steps % Steps - half);
        table[v][2] = static_cast<Value>(code / (Steps * Steps) % Steps - half);
    }
    return table;
}
constexpr auto AHX_DEGROUP3 = ahx_degroup_table<int8_t, 32, 3>();
constexpr auto AHX_DEGROUP5 = ahx_degroup_table<int8_t, 128, 5>();
constexpr auto AHX_DEGROUP9 = ahx_degroup_table<int16_t, 1024, 9>();

// A frame: 36 rows of subband samples, each row giving 32 PCM samples.
constexpr int AHX_ROWS = 36;
constexpr int AHX_FRAME_SAMPLES = 1152;
constexpr int AHX_HISTORY_SIZE = 512;
constexpr int AHX_WINDOW_SIZE = 264;
constexpr int AHX_DCT_FACTOR_COUNT = 31;

// Filled once by init_ahx_tables, read only afterwards.
extern float ahx_class_factors[AHX_CLASSES];
extern float ahx_scale_factors[64];
extern float ahx_dct_factors[AHX_DCT_FACTOR_COUNT];

// The synthesis: 32 transform outputs per row in a ring of 512 (an AhxDecoder's history), windowed
// into 32 samples. The outputs are single-precision values, held widened to double (exactly) so that
// the window reads them without converting each one sixteen times. Places 512 to 1,023 mirror 0 to
// 511, so a run of the window never wraps.
extern const std::array<float, AHX_WINDOW_SIZE> ahx_window;

// Fills ahx_dct_factors.
void ahx_init_dct_factors();
// One butterfly stage over count blocks of size floats, with the size/2 factors of that block size.
void ahx_butterfly_stage(int count, int size, const float* src, float* dst, const float* factors);
// One recombination stage over count blocks of size floats.
void ahx_recombine_stage(int count, int size, const float* src, float* dst);
// The 32-point transform of a row into history[position] to [position + 31], and its mirror.
void ahx_dct32(const float* row, double* history, int position);
// 32 signed 16-bit samples, little-endian, from the history just written at position. The
// windowing has one form per instruction set, all the same to the bit: the baseline (SSE2 on
// x86-64) and AVX2, which is taken at start-up when the processor has it.
using AhxWindowFunction = void (*)(const double* history, int position, uint8_t* out);
extern AhxWindowFunction ahx_window_pcm;
enum AhxWindowPath : int { AHX_WINDOW_BASELINE, AHX_WINDOW_AVX2 };
// Can this build on this processor run the path?
bool ahx_window_path_available(AhxWindowPath path);
// The path ahx_window_pcm runs; a test chooses one to compare them. False (nothing changed) when the
// path is not available.
bool ahx_use_window_path(AhxWindowPath path);
AhxWindowPath ahx_window_path();
// A window sum as a sample: truncated, halved (truncating again), clipped to 16 bits.
int16_t ahx_sum_to_sample(double sum);
// The 32 sums of a row, each converted as ahx_sum_to_sample does, as little-endian samples.
void ahx_sums_to_pcm(const double* sums, uint8_t* out);
