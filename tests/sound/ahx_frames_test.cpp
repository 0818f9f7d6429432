// The AHX frame decoder: tables, frame layout, classes, pairs, and the bounds of input and output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/worker.h"
#include "sound/ahx_tables.h"
#include "sound/sound.h"
#include "sound_builder.h"
#include "sound_fixture.h"

namespace {

constexpr uint32_t SINGLE_CHANNEL = 0xFFF500C0;  // no check word, mode index 12
constexpr uint32_t SINGLE_CHANNEL_CRC = 0xFFF400C0;
constexpr uint32_t JOINT_STEREO_BOUND_8 = 0xFFF50040;  // mode index 4

// Allocation codes of the 30 subbands (single channel) in reading order, with their widths.
int code_bits(int subband) {
    return subband < 4 ? 4 : subband < 11 ? 3 : 2;
}

// A frame whose only allocated subband is 0: allocation code, selection 2, one scale-factor index,
// and per granule the given codes of code_width bits.
std::vector<uint8_t> subband0_frame(int allocation, int index, uint32_t code, int code_width, int codes_per_granule) {
    BitWriter w;
    w.put(SINGLE_CHANNEL, 32);
    for (int sb = 0; sb < 30; sb++)
        w.put(sb == 0 ? allocation : 0, code_bits(sb));
    w.put(2, 2);
    w.put(static_cast<uint32_t>(index), 6);
    for (int g = 0; g < 12; g++)
        for (int c = 0; c < codes_per_granule; c++)
            w.put(code, code_width);
    w.align();
    return w.bytes;
}

std::vector<uint8_t> silent_frame(uint32_t header) {
    BitWriter w;
    w.put(header, 32);
    if ((header & 0x10000) == 0)
        w.put(0xBEEF, 16);
    for (int sb = 0; sb < 30; sb++)
        w.put(0, code_bits(sb));
    w.align();
    return w.bytes;
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const std::vector<uint8_t> END_MARK = {'A', 'H', 'X', 'E', 0, 0, 0, 0};

struct Decoded {
    int samples;
    std::vector<int16_t> pcm;
};

// The dequantised subband samples of the first frame that decode was last given.
AhxFrameSamples first_frame = {};

Decoded decode(const std::vector<uint8_t>& frames, size_t room = 8 * 2304) {
    BitReader reader;
    bit_reader_init(reader, frames.data(), frames.size());
    AhxFrameHeader header;
    std::vector<uint8_t> pcm(room + 64, 0xAA);
    Decoded d;
    d.samples = decode_ahx(reader, header, pcm.data(), room);
    BitReader first;
    bit_reader_init(first, frames.data(), frames.size());
    memset(first_frame, 0, sizeof first_frame);
    if (frames.size() >= 4)
        ahx_read_frame(first, bit_reader_read(first, 32), header, first_frame);
    EXPECT_GE(d.samples, 0);
    d.pcm = samples_of(pcm.data(), static_cast<size_t>(d.samples));
    for (size_t i = 2 * static_cast<size_t>(d.samples); i < pcm.size(); i++)
        EXPECT_EQ(pcm[i], 0xAA) << "written past the samples at " << i;
    return d;
}

}  // namespace

TEST(AhxFrames, DegroupingTellingRows) {
    struct Row {
        int steps;
        int code;
        int values[3];
    };
    const Row rows[] = {
        {3, 0, {-1, -1, -1}},  {3, 1, {0, -1, -1}},  {3, 26, {1, 1, 1}},   {3, 27, {-1, -1, -1}},
        {3, 31, {0, 0, -1}},   {5, 5, {-2, -1, -2}}, {5, 124, {2, 2, 2}},  {5, 127, {0, -2, -2}},
        {9, 2, {-2, -4, -4}},  {9, 728, {4, 4, 4}},  {9, 729, {-4, -4, -4}}, {9, 1023, {2, 1, -1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.steps << " steps, code " << r.code);
        for (int k = 0; k < 3; k++) {
            int v = r.steps == 3 ? AHX_DEGROUP3[r.code][k] : r.steps == 5 ? AHX_DEGROUP5[r.code][k] : AHX_DEGROUP9[r.code][k];
            EXPECT_EQ(v, r.values[k]) << k;
        }
    }
}

TEST(AhxFrames, FactorTablesAreRoundedOnce) {
    sound_setup("frames");
    EXPECT_EQ(ahx_class_factors[0], 0.0f);
    for (int q = 1; q < AHX_CLASSES; q++)
        EXPECT_EQ(ahx_class_factors[q], static_cast<float>(2.0L / AHX_LEVELS[q - 1])) << q;
    for (int k = 0; k < 64; k++)
        EXPECT_EQ(ahx_scale_factors[k], static_cast<float>(65536.0L * powl(2.0L, -k / 3.0L))) << k;
    const std::pair<int, float> printed[] = {{0, 65536.0f},       {1, 52015.957f}, {2, 41285.094f}, {3, 32768.0f},
                                             {4, 26007.979f},     {5, 20642.547f}, {6, 16384.0f},   {62, 0.039372534f},
                                             {63, 0.03125f}};
    for (const auto& [k, value] : printed)
        EXPECT_EQ(ahx_scale_factors[k], value) << k;
}

TEST(AhxFrames, SilentFramesAreFourteenOrSixteenBytes) {
    sound_setup("frames");
    std::vector<uint8_t> plain = silent_frame(SINGLE_CHANNEL);
    std::vector<uint8_t> checked = silent_frame(SINGLE_CHANNEL_CRC);
    EXPECT_EQ(plain.size(), 14u);
    EXPECT_EQ(checked.size(), 16u);
    // Each next header is found only where the frame before ends.
    Decoded d = decode(joined({plain, checked, plain, END_MARK}));
    EXPECT_EQ(d.samples, 3 * 1152);
    for (int16_t s : d.pcm)
        ASSERT_EQ(s, 0);
}

TEST(AhxFrames, StreamsEndAtTheFirstFailedSync) {
    sound_setup("frames");
    std::vector<uint8_t> plain = silent_frame(SINGLE_CHANNEL);
    EXPECT_EQ(decode(END_MARK).samples, 0);
    EXPECT_EQ(decode(joined({plain, plain, END_MARK, plain})).samples, 2 * 1152);
    // Any header whose top 11 bits are set is taken; the layer, rates and emphasis change nothing.
    std::vector<uint8_t> odd = silent_frame(0xFFE1FFC3 | 0x10000);
    EXPECT_EQ(odd.size(), 14u);
    EXPECT_EQ(decode(joined({odd, plain, END_MARK})).samples, 2 * 1152);
}

TEST(AhxFrames, AThreeStepCodeFillsAllRows) {
    // Class 1, selection 2, index 3, code 26 (+1, +1, +1): 32768 x 0.6666667 in every row.
    sound_setup("frames");
    Decoded d = decode(joined({subband0_frame(1, 3, 26, 5, 1), END_MARK}));
    ASSERT_EQ(d.samples, 1152);
    for (int r = 0; r < AHX_ROWS; r++) {
        EXPECT_EQ(first_frame[r][0], 21845.334f) << r;
        for (int i = 1; i < 32; i++)
            EXPECT_EQ(first_frame[r][i], 0.0f) << r << ", " << i;
    }
}

TEST(AhxFrames, CodesBeyondTheStandardDecodeByTheSameRules) {
    sound_setup("frames");
    // A 5-bit 31 of a 3-step subband gives 0, 0, -1.
    ASSERT_EQ(decode(joined({subband0_frame(1, 0, 31, 5, 1), END_MARK})).samples, 1152);
    const float third = static_cast<float>(65536.0 * static_cast<double>(ahx_class_factors[1]));
    EXPECT_EQ(first_frame[0][0], 0.0f);
    EXPECT_EQ(first_frame[1][0], 0.0f);
    EXPECT_EQ(first_frame[2][0], -third);
    // A 4-bit 15 of a 15-step subband gives +8; index 63 gives the factor 0.03125.
    ASSERT_EQ(decode(joined({subband0_frame(5, 63, 15, 4, 3), END_MARK})).samples, 1152);
    const float factor = static_cast<float>(0.03125 * static_cast<double>(ahx_class_factors[5]));
    for (int r = 0; r < AHX_ROWS; r++)
        EXPECT_EQ(first_frame[r][0], static_cast<float>(8.0 * factor)) << r;
}

TEST(AhxFrames, PairsPastTheLastSubbandAreSilent) {
    // Mode index 4: eight codes one per subband, then pairs; the last pair is subbands 30 and 31,
    // which have no scale factors in the frame.
    sound_setup("frames");
    BitWriter w;
    w.put(JOINT_STEREO_BOUND_8, 32);
    const int widths[20] = {4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    for (int width : widths)
        w.put(1, width);  // 3 steps everywhere
    for (int sb = 0; sb < 30; sb++)
        w.put(2, 2);
    for (int sb = 0; sb < 30; sb++)
        w.put(10, 6);
    for (int g = 0; g < 12; g++)
        for (int e = 0; e < 20; e++)
            w.put(26, 5);
    w.align();
    std::vector<uint8_t> frame = w.bytes;
    Decoded d = decode(joined({frame, frame, END_MARK}));
    EXPECT_EQ(d.samples, 2 * 1152);
    for (int r = 0; r < AHX_ROWS; r++) {
        EXPECT_GT(first_frame[r][29], 0.0f) << r;
        EXPECT_EQ(first_frame[r][30], 0.0f) << r;
        EXPECT_EQ(first_frame[r][31], 0.0f) << r;
    }
    EXPECT_EQ(decode(joined({frame, frame, END_MARK})).pcm, d.pcm);
}

TEST(AhxFrames, AFrameCutShortIsNotHeard) {
    sound_setup("frames");
    std::vector<uint8_t> frame = subband0_frame(1, 3, 26, 5, 1);
    // No end mark: the stream just stops, after one whole frame and in the middle of the next.
    std::vector<uint8_t> cut = joined({frame, frame});
    cut.resize(frame.size() + frame.size() / 2);
    EXPECT_EQ(decode(cut).samples, 1152);
    // Two whole frames and nothing after them.
    EXPECT_EQ(decode(joined({frame, frame})).samples, 2 * 1152);
    // A header word that reaches past the end is not a frame.
    std::vector<uint8_t> two_bytes = {0xFF, 0xF5};
    EXPECT_EQ(decode(two_bytes).samples, 0);
}

TEST(AhxFrames, DecodingStopsWhereTheOutputEnds) {
    sound_setup("frames");
    std::vector<uint8_t> frame = subband0_frame(1, 3, 26, 5, 1);
    std::vector<uint8_t> stream = joined({frame, frame, frame, END_MARK});
    EXPECT_EQ(decode(stream, 2 * 2304).samples, 2 * 1152);
    EXPECT_EQ(decode(stream, 3 * 2304 - 1).samples, 2 * 1152);
    EXPECT_EQ(decode(stream, 2303).samples, 0);
}

TEST(AhxFrames, DecodingTwiceGivesTheSameSamples) {
    sound_setup("frames");
    std::vector<int16_t> signal = make_music_like_signal(1, 22050, 22050 / 2, 7, 0.8);
    std::vector<uint8_t> frames = encode_ahx_frames(signal);
    frames.insert(frames.end(), END_MARK.begin(), END_MARK.end());
    Decoded first = decode(frames, 16 * 2304);
    Decoded second = decode(frames, 16 * 2304);
    EXPECT_EQ(first.samples, 10 * 1152);
    EXPECT_EQ(first.pcm, second.pcm);
}
