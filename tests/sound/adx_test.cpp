// The ADX decoder: prediction, rounding, clamping, frame counts and the bounds of its input and output.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sound/sound.h"
#include "sound_builder.h"
#include "sound_fixture.h"

namespace {

// One 18-byte frame: a big-endian scale, then the first data bytes (the rest zero).
std::vector<uint8_t> adx_frame(uint16_t scale, std::vector<uint8_t> data) {
    std::vector<uint8_t> frame = {static_cast<uint8_t>(scale >> 8), static_cast<uint8_t>(scale & 0xFF)};
    data.resize(16, 0);
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

std::vector<int16_t> decode(const std::vector<uint8_t>& frames, int32_t total, int channels, size_t room = 1 << 16) {
    std::vector<uint8_t> pcm(room, 0xAA);
    int values = decode_adx(frames.data(), frames.size(), pcm.data(), pcm.size(), total, channels);
    EXPECT_GE(values, 0);
    return samples_of(pcm.data(), static_cast<size_t>(values));
}

}  // namespace

TEST(Adx, FirstSamplesFollowThePrediction) {
    // 7 x 16,384 / 16,384 = 7; then -16,384 + 7 x 29,336 over 16,384 = 11.
    std::vector<int16_t> pcm = decode(adx_frame(1, {0x7F}), 32, 1);
    ASSERT_EQ(pcm.size(), 32u);
    EXPECT_EQ(pcm[0], 7);
    EXPECT_EQ(pcm[1], 11);
}

TEST(Adx, NegativeSumsRoundDown) {
    // 1, then -1 + 1 x 29,336 / 16,384 = 0, then (0 - 1 x 13,136) / 16,384 = -0.8, which gives -1,
    // not 0; then -29,336 / 16,384 = -1.79 gives -2.
    std::vector<int16_t> pcm = decode(adx_frame(1, {0x1F, 0x00}), 32, 1);
    ASSERT_GE(pcm.size(), 4u);
    EXPECT_EQ(pcm[0], 1);
    EXPECT_EQ(pcm[1], 0);
    EXPECT_EQ(pcm[2], -1);
    EXPECT_EQ(pcm[3], -2);
}

TEST(Adx, LoudSamplesAreClamped) {
    // Scale 5,000 with zero history: 7 gives 35,000 and -8 gives -40,000.
    EXPECT_EQ(decode(adx_frame(5000, {0x70}), 32, 1)[0], 32767);
    EXPECT_EQ(decode(adx_frame(5000, {0x80}), 32, 1)[0], -32768);
    // The largest scale with the largest values still clamps rather than wrapping around.
    std::vector<int16_t> loud = decode(adx_frame(0xFFFF, {0x77, 0x88, 0x77}), 32, 1);
    EXPECT_EQ(loud[0], 32767);
    EXPECT_EQ(loud[2], -32768);
    EXPECT_EQ(loud[4], 32767);
}

TEST(Adx, ScaleZeroFromSilenceIsSilence) {
    std::vector<int16_t> pcm = decode(adx_frame(0, {0x7F, 0x80, 0x12, 0xEF}), 32, 1);
    for (int16_t s : pcm)
        EXPECT_EQ(s, 0);
}

struct FrameCount {
    int channels;
    int32_t total;
    size_t values;
};
constexpr FrameCount FRAME_COUNTS[] = {
    {1, 1, 32}, {1, 32, 32}, {1, 33, 64}, {2, 40, 128}, {2, 32, 64}, {1, 0, 0}, {1, -5, 0}, {2, 0, 0}, {2, -1, 0},
};

TEST(Adx, WholeFramesCoverTheTotal) {
    std::vector<uint8_t> frames(18 * 8, 0);
    for (const FrameCount& c : FRAME_COUNTS) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.total << " samples");
        EXPECT_EQ(decode(frames, c.total, c.channels).size(), c.values);
    }
}

TEST(Adx, TwoChannelsInterleaveLeftThenRight) {
    std::vector<uint8_t> frames = adx_frame(1, {0x7F});
    std::vector<uint8_t> right = adx_frame(1, {0x10});
    frames.insert(frames.end(), right.begin(), right.end());
    std::vector<int16_t> pcm = decode(frames, 32, 2);
    ASSERT_EQ(pcm.size(), 64u);
    EXPECT_EQ(pcm[0], 7);   // left 0
    EXPECT_EQ(pcm[1], 1);   // right 0
    EXPECT_EQ(pcm[2], 11);  // left 1
    EXPECT_EQ(pcm[3], 1);   // right 1: 0 + 1 x 29,336 / 16,384
}

TEST(Adx, DecodingStopsAtTheEndOfTheData) {
    // The header asks for far more than the bytes hold: only whole frames are decoded.
    std::vector<uint8_t> frames(18 * 2 + 5, 0x11);
    EXPECT_EQ(decode(frames, 100000, 1).size(), 64u);
    EXPECT_EQ(decode(frames, 100000, 2).size(), 64u);
    EXPECT_EQ(decode(std::vector<uint8_t>(17, 0x11), 32, 1).size(), 0u);
    EXPECT_EQ(decode(frames, INT32_MAX, 1).size(), 64u);
    EXPECT_EQ(decode(frames, INT32_MAX, 2).size(), 64u);
}

TEST(Adx, DecodingStopsAtTheEndOfTheOutput) {
    std::vector<uint8_t> frames(18 * 10, 0x11);
    // Room for one and a half frames of one channel: one is written, nothing past the room.
    std::vector<uint8_t> pcm(64 + 40 + 16, 0xAA);
    int values = decode_adx(frames.data(), frames.size(), pcm.data(), 104, 320, 1);
    EXPECT_EQ(values, 32);
    for (size_t i = 64; i < pcm.size(); i++)
        EXPECT_EQ(pcm[i], 0xAA) << i;
    std::vector<uint8_t> pair(128);
    EXPECT_EQ(decode_adx(frames.data(), frames.size(), pair.data(), 127, 320, 2), 0);
    EXPECT_EQ(decode_adx(frames.data(), frames.size(), pair.data(), 128, 320, 2), 64);
}

TEST(Adx, OtherWeightsChangeOnlyThePrediction) {
    // Without prediction every sample is the value times the scale.
    std::vector<uint8_t> frame = adx_frame(3, {0x7F, 0x18});
    std::vector<uint8_t> pcm(64);
    ASSERT_EQ(adx_decode_weighted(frame.data(), frame.size(), pcm.data(), pcm.size(), 32, 1, 0, 0), 32);
    std::vector<int16_t> s = samples_of(pcm.data(), 4);
    EXPECT_EQ(s, (std::vector<int16_t>{21, -3, 3, -24}));
}

// The weights of the rule, worked out with Python's math module (double precision, outside this
// program): floor(8,192 c) and ceil(4,096 c^2), times 4. Both builds must give these integers.
struct WeightCase {
    uint32_t rate;      // Hz
    uint32_t highpass;  // Hz
    int weight1;
    int weight2;
};
constexpr WeightCase DERIVED_WEIGHTS[] = {
    {8000, 500, 18028, 4964},    {11025, 500, 21148, 6828},  {16000, 500, 24192, 8932},
    {22050, 500, 26276, 10540},  {24000, 500, 26748, 10920}, {32000, 500, 28136, 12084},
    {37800, 500, 28800, 12660},  {44100, 500, 29336, 13136}, {48000, 500, 29600, 13372},
    {88200, 500, 31004, 14668},  {96000, 500, 31140, 14800}, {192000, 500, 31944, 15572},
    {44100, 250, 31004, 14668},  {44100, 1000, 26276, 10540}, {22050, 4000, 7132, 780},
    {500, 500, 32768, 16384},    {1000, 500, 2832, 124},     {4294967295u, 500, 32764, 16384},
};

TEST(Adx, DerivedWeightsFollowTheRateAndTheHighPass) {
    for (const WeightCase& c : DERIVED_WEIGHTS) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, high-pass " << c.highpass << " Hz");
        const AdxWeights w = adx_derived_weights(c.rate, c.highpass);
        EXPECT_EQ(w.weight1, c.weight1);
        EXPECT_EQ(w.weight2, c.weight2);
    }
}

TEST(Adx, The44100HzStreamsKeepTheFixedWeights) {
    // The rule gives the fixed weights where both apply ...
    const AdxWeights rule = adx_derived_weights(44100, 500);
    EXPECT_EQ(rule.weight1, 29336);
    EXPECT_EQ(rule.weight2, 13136);
    // ... and every 44,100 Hz stream keeps them, whatever its high-pass; a rate of 0 too.
    for (uint32_t highpass : {500u, 250u, 4000u}) {
        const AdxWeights chosen = adx_prediction_weights(44100, highpass);
        EXPECT_EQ(chosen.weight1, 29336);
        EXPECT_EQ(chosen.weight2, 13136);
    }
    EXPECT_EQ(adx_prediction_weights(0, 500).weight1, 29336);
    EXPECT_EQ(adx_prediction_weights(22050, 500).weight1, 26276);
}

// A stereo stream decodes as its left frames and its right frames each decoded as one channel, then
// interleaved: the frame pair's two chains in one loop change no sample. Streams of music, of
// random frames that clamp, and other weights.
TEST(Adx, AFramePairDecodesAsTwoSingleChannels) {
    std::mt19937 random(1312);
    std::vector<std::vector<uint8_t>> streams;
    for (double level : {0.3, 1.5}) {
        std::vector<uint8_t> stream = encode_adx(make_music_like_signal(2, 44100, 44100, 5, level), 2, 44100);
        const size_t data = (stream[2] << 8 | stream[3]) + 4;
        streams.emplace_back(stream.begin() + static_cast<long>(data), stream.end());
    }
    std::vector<uint8_t> noise(36 * 500);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    streams.push_back(noise);
    for (const std::vector<uint8_t>& stereo : streams) {
        const size_t pairs = stereo.size() / 36;
        std::vector<uint8_t> left, right;
        for (size_t p = 0; p < pairs; p++) {
            const uint8_t* pair = stereo.data() + 36 * p;
            left.insert(left.end(), pair, pair + 18);
            right.insert(right.end(), pair + 18, pair + 36);
        }
        for (int trial = 0; trial < 3; trial++) {
            const int weight1 = trial == 0 ? 29336 : static_cast<int>(random() % 32768);
            const int weight2 = trial == 0 ? 13136 : static_cast<int>(random() % 32768);
            const int32_t total = static_cast<int32_t>(32 * pairs);
            auto decode_weighted = [&](const std::vector<uint8_t>& frames, int channels) {
                std::vector<uint8_t> pcm(64 * channels * pairs);
                EXPECT_EQ(adx_decode_weighted(frames.data(), frames.size(), pcm.data(), pcm.size(), total, channels,
                                              weight1, weight2),
                          channels * total);
                return samples_of(pcm.data(), static_cast<size_t>(channels * total));
            };
            const std::vector<int16_t> interleaved = decode_weighted(stereo, 2);
            const std::vector<int16_t> left_samples = decode_weighted(left, 1);
            const std::vector<int16_t> right_samples = decode_weighted(right, 1);
            size_t differences = 0;
            for (size_t i = 0; i < static_cast<size_t>(total); i++)
                differences += interleaved[2 * i] != left_samples[i] || interleaved[2 * i + 1] != right_samples[i];
            EXPECT_EQ(differences, 0u) << weight1 << " " << weight2;
        }
    }
}
