// AHX against ffmpeg: Layer II streams from ffmpeg and twolame, re-packed as AHX frames, decode to
// -1/2 times ffmpeg's decoding of the original stream; one longer than the work buffer holds (written
// in one pass, its header's sizes stated at the end) too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/worker.h"
#include "common/workspace.h"
#include "sound/sound.h"
#include "sound_builder.h"
#include "sound_fixture.h"

namespace {

// Loud enough to use many classes, quiet enough that neither decoder clips.
constexpr const char* SIGNAL =
    "0.3*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.7*t))+0.15*sin(2*PI*660*t+2*sin(2*PI*3*t))+0.05*sin(2*PI*2500*t)";

struct Encoder {
    const char* name;
    int rate;
    const char* command;  // %s: the WAV input, then the MP2 output
    bool twolame;
    int seconds;
};

constexpr Encoder ENCODERS[] = {
    {"ffmpeg-24000", 24000, "ffmpeg -hide_banner -loglevel error -y -i \"%s\" -c:a mp2 -b:a 64k \"%s\"", false, 2},
    {"twolame-22050", 22050, "twolame --quiet -b 48 -m m \"%s\" \"%s\"", true, 2},
    // With the check word after each header, and padded frames.
    {"twolame-22050-crc", 22050, "twolame --quiet -p -d -b 40 -m m \"%s\" \"%s\"", true, 2},
    // 22 MB of samples: more than the work buffer holds.
    {"ffmpeg-22050-long", 22050, "ffmpeg -hide_banner -loglevel error -y -i \"%s\" -c:a mp2 -b:a 64k \"%s\"", false, 500},
};

std::string format(const char* pattern, const std::string& a, const std::string& b) {
    char text[1024];
    snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
    return text;
}

}  // namespace

TEST(AhxOracle, RepackedLayerTwoDecodesToMinusHalfOfFfmpeg) {
    if (!ffmpeg_available())
        GTEST_SKIP() << "ffmpeg is not available here";
    std::string folder = sound_setup("ahx-oracle");
    for (const Encoder& e : ENCODERS) {
        SCOPED_TRACE(e.name);
        if (e.twolame && !twolame_available()) {
            ADD_FAILURE() << "twolame is not available";
            continue;
        }
        std::string wav = folder + e.name + ".wav";
        std::string mp2 = folder + e.name + ".mp2";
        std::string f32 = folder + e.name + ".f32";
        ASSERT_EQ(run_command("ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"aevalsrc=" + std::string(SIGNAL) +
                              ":s=" + std::to_string(e.rate) + ":d=" + std::to_string(e.seconds) + "\" -ac 1 \"" + wav + "\""),
                  0);
        ASSERT_EQ(run_command(format(e.command, wav, mp2)), 0);
        ASSERT_EQ(run_command("ffmpeg -hide_banner -loglevel error -y -c:a mp2float -i \"" + mp2 + "\" -f f32le \"" +
                              f32 + "\""),
                  0);

        uint32_t frames = 0;
        uint32_t rate = 0;
        std::vector<uint8_t> packed = repack_layer2_as_ahx(file_bytes(mp2), frames, rate);
        ASSERT_GT(frames, 10u);
        EXPECT_EQ(rate, static_cast<uint32_t>(e.rate));
        ASSERT_EQ(convert_bytes(wrap_ahx_stream(packed, rate, frames), "REPACKED"), 0);
        WavFile ours = read_wav(folder + "REPACKED.WAV");
        ASSERT_TRUE(ours.read);
        EXPECT_EQ(ours.channels, 1u);
        EXPECT_EQ(ours.rate, static_cast<uint32_t>(e.rate));

        std::vector<uint8_t> raw = file_bytes(f32);
        std::vector<float> reference(raw.size() / 4);
        memcpy(reference.data(), raw.data(), reference.size() * 4);
        ASSERT_EQ(ours.samples.size(), static_cast<size_t>(frames) * 1152);
        ASSERT_EQ(ours.samples.size(), reference.size());
        EXPECT_EQ(ours.data_size, 2 * ours.samples.size());
        EXPECT_EQ(ours.riff_size, ours.data_size + 36);
        if (e.seconds > 2) {
            EXPECT_GT(ours.data_size, WORK_BUFFER_BYTES);
        }
        double largest_error = 0;
        int loudest = 0;
        for (size_t i = 0; i < reference.size(); i++) {
            double expected = -16384.0 * reference[i];
            largest_error = std::max(largest_error, std::fabs(ours.samples[i] - expected));
            loudest = std::max(loudest, std::abs(static_cast<int>(ours.samples[i])));
        }
        EXPECT_LE(largest_error, 2.0);
        EXPECT_GT(loudest, 4000);  // the comparison is not of near-silence
        EXPECT_LT(loudest, 16384);
    }
}
