// The AHX synthesis filter bank: the transform, the window table, the windowing and the conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/worker.h"
#include "sound/ahx_tables.h"
#include "sound/sound.h"
#include "sound_fixture.h"

namespace {

// The synthesis history the tests run the transform and the window on.
AhxDecoder synthesis;

// Rows through the transform and the window from a cleared history, as the decoder runs them.
std::vector<std::vector<int16_t>> synthesise(const std::vector<std::array<float, 32>>& rows) {
    // The history is shared by the tests in this file, so it is cleared here; otherwise the first
    // sixteen rows would still hear what an earlier test left.
    memset(synthesis.history, 0, sizeof synthesis.history);
    // The position steps down through a ring of 512 floats, 32 for each row: 0, 480, 448 and so on
    // to 32, then 0 again. The mask turns the -32 after the first row into 480.
    int position = 0;
    std::vector<std::vector<int16_t>> out;
    for (const std::array<float, 32>& row : rows) {
        uint8_t pcm[64];
        // The transform puts the row's values into the history at this position, and the window
        // then reads the history from the same position. The transform has to come first, or the
        // row's own part would be absent from its samples.
        ahx_dct32(row.data(), synthesis.history, position);
        ahx_window_pcm(synthesis.history, position, pcm);
        out.push_back(samples_of(pcm, 32));
        position = (position - 32) & 511;
    }
    return out;
}

// The float nearest to the exact value, from a long double computation (both builds agree on it).
float rounded(long double value) {
    return static_cast<float>(value);
}

}  // namespace

TEST(AhxSynthesis, SilenceStaysSilent) {
    sound_setup("synthesis");
    // The rows are value-initialised, so their floats are all zero. Twenty rows are more than the
    // sixteen that fill the ring, so the wrapped position is tested too.
    for (const std::vector<int16_t>& row : synthesise(std::vector<std::array<float, 32>>(20)))
        for (int16_t s : row)
            EXPECT_EQ(s, 0);
}

TEST(AhxSynthesis, AColumnZeroRowSettlesAtHalfScale) {
    sound_setup("synthesis");
    std::array<float, 32> row{};
    row[0] = 32768.0f;
    // The same row is repeated so that the start and the settled state can both be checked: row 0
    // has only itself in the history, and its small tail comes from that one slot.
    std::vector<std::vector<int16_t>> out = synthesise(std::vector<std::array<float, 32>>(24, row));
    std::vector<int16_t> first(32, 0);
    const int16_t tail[8] = {-1, -1, -1, -2, -2, -3, -3, -4};
    for (int i = 0; i < 8; i++)
        first[24 + i] = tail[i];
    EXPECT_EQ(out[0], first);
    // Row 15 is the sixteenth, and 16 x 32 values fill all 512 places of the ring. From there on
    // each row overwrites an equal one, so the output no longer changes.
    for (size_t r = 15; r < out.size(); r++) {
        SCOPED_TRACE(r);
        for (int n = 0; n < 32; n++)
            EXPECT_EQ(out[r][n], n == 26 ? -16385 : -16384) << n;
    }
}

TEST(AhxSynthesis, SumsAreTruncatedHalvedAndClipped) {
    struct Conversion {
        double sum;
        int sample;
    };
    // The fraction is cut toward zero, the whole number is halved toward zero, and the result is
    // clipped to 16 bits. So -3.9 becomes -3 and then -1, where an arithmetic shift would give -2.
    // 65536.0 halves to 32768 and is clipped to 32767, while -65537.5 reaches -32768 without
    // clipping. NaN is expected at the upper limit.
    const Conversion conversions[] = {
        {3.9, 1},         {-3.9, -1},       {1.9, 0},          {-1.9, 0},         {65535.9, 32767},
        {65536.0, 32767}, {-65537.5, -32768}, {-65538.0, -32768}, {1e30, 32767},  {-1e30, -32768},
        {NAN, 32767},     {-65536.9, -32768}, {-65535.9, -32767},
    };
    for (const Conversion& c : conversions) {
        SCOPED_TRACE(c.sum);
        EXPECT_EQ(ahx_sum_to_sample(c.sum), c.sample);
    }
}

// A row of sums converted at once (as the windowing does) gives what each sum gives alone.
TEST(AhxSynthesis, ARowOfSumsConvertsAsEachSumAlone) {
    // These are the values where a conversion of many sums at once could part from the single one:
    // signed zeros, both sides of the clipping limits, infinities, NaN of either sign, and sums
    // too large for a 32-bit integer.
    const double edges[] = {0.0,      -0.0,     0.5,      -0.5,     1.0,       -1.0,     2.99,      -2.99,
                            65534.9,  65535.0,  65535.5,  65536.0,  -65536.0,  -65536.5, -65537.0,  -65537.5,
                            1e300,    -1e300,   INFINITY, -INFINITY, NAN,      -NAN,     32767.9,   -32768.9,
                            4294967295.0, 4294967296.0, -4294967296.0, -8589934592.0, 131071.0, -131073.0};
    std::vector<double> sums(edges, edges + sizeof edges / sizeof edges[0]);
    // A fixed seed repeats the same sums on each run with the same library, so a failing sum can
    // be found again.
    srand(11);
    // The 30 edge values are filled up to 3200 sums, which is 100 full rows of 32. The random ones
    // lie between -70000 and 70000, so some pass the clipping limits near 65536.
    while (sums.size() % 32 != 0 || sums.size() < 3200)
        sums.push_back((rand() - RAND_MAX / 2.0) / (RAND_MAX / 2.0) * 70000.0);
    for (size_t row = 0; row < sums.size(); row += 32) {
        uint8_t pcm[64];
        ahx_sums_to_pcm(sums.data() + row, pcm);
        std::vector<int16_t> samples = samples_of(pcm, 32);
        for (int n = 0; n < 32; n++)
            EXPECT_EQ(samples[n], ahx_sum_to_sample(sums[row + n])) << sums[row + n];
    }
}

TEST(AhxSynthesis, TheTransformIsTheCosineSum) {
    sound_setup("synthesis");
    // One input at a time is 1 and the others are 0, so each pass reads out one column of the
    // transform's matrix. For r = 0 the cosine is 1 whatever k is.
    for (int k = 0; k < 32; k++) {
        float row[32] = {};
        row[k] = 1.0f;
        // Position 64 instead of 0 also shows that the output lands at the position passed in.
        ahx_dct32(row, synthesis.history, 64);
        for (int r = 0; r < 32; r++) {
            double expected = cos((2 * k + 1) * r * 3.14159265358979323846 / 64.0);
            EXPECT_NEAR(synthesis.history[64 + r], expected, 2e-6) << "k " << k << ", r " << r;
        }
    }
}

TEST(AhxSynthesis, TransformFactorsAreRoundedOnce) {
    sound_setup("synthesis");
    const long double pi = 3.141592653589793238462643383279502884L;
    int at = 0;
    // The factors lie one stage after another: 16 for size 32, then 8, 4, 2 and 1, which makes 31.
    // Index 30 is therefore the only one of size 2, 0.5 / cos(pi / 4) = 0.70710677.
    for (int size = 32; size >= 2; size /= 2)
        for (int j = 0; j < size / 2; j++, at++)
            EXPECT_EQ(ahx_dct_factors[at], rounded(0.5L / cosl((2 * j + 1) * pi / (2 * size)))) << at;
    // Known values at chosen indexes, so that a mistake shared by the formula above and the table
    // would still show.
    const std::pair<int, float> printed[] = {{0, 0.50060302f},  {1, 0.50547093f},  {2, 0.51544732f}, {14, 3.4076085f},
                                             {15, 10.190008f},  {16, 0.50241929f}, {17, 0.52249861f}, {22, 1.7224472f},
                                             {23, 5.1011486f},  {24, 0.50979561f}, {25, 0.60134488f}, {26, 0.89997619f},
                                             {27, 2.5629156f},  {28, 0.54119611f}, {29, 1.306563f},   {30, 0.70710677f}};
    for (const auto& [index, value] : printed)
        EXPECT_NEAR(ahx_dct_factors[index], value, value * 1e-7) << index;
}

TEST(AhxSynthesis, WindowTellingPositions) {
    struct Position {
        int index;
        const char* printed;  // the standard's value after the sign rule, as printed
        bool toward_zero;
    };
    const Position positions[] = {
        {1, "0.000442505", false},   {2, "-0.003250122", false}, {3, "0.007003784", false},
        {4, "-0.031082153", true},   {8, "-1.144989014", false}, {16, "0.000015259", false},
        {256, "-0.001586914", false}, {263, "0.000076294", false}, {257, "-0.023910522", true},
    };
    EXPECT_EQ(ahx_window[0], 0.0f);
    for (const Position& p : positions) {
        SCOPED_TRACE(p.index);
        // The table is compared exactly, not within a tolerance. Where toward_zero is set, the
        // expected value is the next float nearer to zero: index 4 is -0.031082151, not the
        // nearest float to -0.031082153.
        float nearest = strtof(p.printed, nullptr);
        EXPECT_EQ(ahx_window[p.index], p.toward_zero ? nextafterf(nearest, 0.0f) : nearest);
    }
    EXPECT_EQ(ahx_window[4], -0.031082151f);
    EXPECT_EQ(ahx_window[256], -0.0015869139f);
}

TEST(AhxSynthesis, WindowFollowsThePrintedStandard) {
    // The whole table against the standard's printed window, where the data file is at hand.
    std::string path = std::string(VESSARYN_SOURCE_ROOT) + "/../shared/data/synthesis_window.txt";
    FILE* file = fopen(path.c_str(), "r");
    if (file == nullptr)
        GTEST_SKIP() << "no " << path;
    std::vector<std::string> d;
    char line[1024];
    while (fgets(line, sizeof line, file) != nullptr)
        if (line[0] != '#' && line[0] != '\n' && line[0] != '\r')
            d.push_back(std::string(line, strcspn(line, "\r\n")));
    fclose(file);
    // The indexes computed below reach far into the list, so a file of another length has to end
    // the test here.
    ASSERT_EQ(d.size(), 512u);
    // The sign is changed in the text, before the one conversion to float.
    auto negated = [](const std::string& text) { return text[0] == '-' ? text.substr(1) : "-" + text; };
    // The entries that hold the float one step nearer to zero than the one nearest to the printed
    // value.
    const int toward_zero[] = {4, 12, 20, 36, 42, 70, 75, 99, 102, 115, 124, 133, 156, 172, 180, 212, 219, 252, 257};
    for (int i = 1; i < AHX_WINDOW_SIZE; i++) {
        // The first 256 entries are the printed values with their sign changed, taken in another
        // order: 1 comes from d[32], 2 from d[64] and 16 from d[1]. From 256 on the sign is kept
        // and the step is 64, so 256 comes from d[48] and 257 from d[112].
        std::string text = i < 256 ? negated(d[64 * ((i % 16) / 2) + i / 16 + (i % 2) * 32]) : d[64 * (i - 256) + 48];
        float expected = strtof(text.c_str(), nullptr);
        if (std::find(std::begin(toward_zero), std::end(toward_zero), i) != std::end(toward_zero))
            expected = nextafterf(expected, 0.0f);
        EXPECT_EQ(ahx_window[i], expected) << i << " from " << text;
    }
}
