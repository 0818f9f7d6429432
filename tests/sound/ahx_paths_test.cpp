// The windowing paths (the baseline, SSE2 on x86-64, and AVX2) decode the same streams to the same
// bits: streams of this project's encoder, loud enough to clip, and Layer II streams of ffmpeg and
// twolame re-packed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/worker.h"
#include "common/bit_reader.h"
#include "sound/ahx_tables.h"
#include "sound/sound.h"
#include "sound_builder.h"
#include "sound_fixture.h"

namespace {

// Returns the PCM as raw bytes, cut to what was decoded, so two runs can be compared byte for
// byte.
std::vector<uint8_t> decode_frames(const std::vector<uint8_t>& frames) {
    BitReader reader;
    bit_reader_init(reader, frames.data(), frames.size());
    AhxFrameHeader header;
    // Room for the most frames the input could hold: a silent frame without a check word takes 14
    // bytes, and each frame yields 1152 samples of 2 bytes. The + 1 covers the remainder, so 30
    // bytes get room for 3 frames, 6912 bytes.
    std::vector<uint8_t> pcm(2 * 1152 * (frames.size() / 14 + 1));
    // The decoder runs before resize does, so it still sees the full buffer; its sample count is
    // doubled into bytes.
    pcm.resize(2 * static_cast<size_t>(decode_ahx(reader, header, pcm.data(), pcm.size())));
    return pcm;
}

// A Layer II stream from a peer encoder, re-packed; empty when the peer cannot run here.
std::vector<uint8_t> peer_frames(const std::string& folder, const std::string& name, const std::string& encode) {
    // Needed for twolame streams too, since ffmpeg synthesises the WAV that either encoder reads.
    if (!ffmpeg_available())
        return {};
    const std::string wav = folder + name + ".wav";
    const std::string mp2 = folder + name + ".mp2";
    // Peaks at no more than 0.5 x 1.0 + 0.3 = 0.8 of full scale.
    const std::string signal = "0.5*sin(2*PI*180*t)*(0.6+0.4*sin(2*PI*0.9*t))+0.3*sin(2*PI*1200*t+3*sin(2*PI*2*t))";
    // The WAV path is appended straight after encode, so an ffmpeg command has to end in -i.
    if (run_command("ffmpeg -hide_banner -loglevel error -y -f lavfi -i \"aevalsrc=" + signal +
                    ":s=22050:d=3\" -ac 1 \"" + wav + "\"") != 0 ||
        run_command(encode + " \"" + wav + "\" \"" + mp2 + "\"") != 0)
        return {};
    uint32_t frames = 0;
    uint32_t rate = 0;
    return repack_layer2_as_ahx(file_bytes(mp2), frames, rate);
}

}  // namespace

TEST(AhxPaths, TheProcessorsBestPathIsTakenAtStartUp) {
    EXPECT_TRUE(ahx_window_path_available(AHX_WINDOW_BASELINE));
    // Holds only while no earlier test in the process has left another path selected.
    EXPECT_EQ(ahx_window_path(), ahx_window_path_available(AHX_WINDOW_AVX2) ? AHX_WINDOW_AVX2 : AHX_WINDOW_BASELINE);
}

TEST(AhxPaths, EveryPathDecodesTheSameSamples) {
    const std::string folder = sound_setup("ahx-paths");
    if (!ahx_window_path_available(AHX_WINDOW_AVX2))
        GTEST_SKIP() << "this processor has no AVX2: only the baseline path runs here";
    struct Stream {
        std::string name;
        std::vector<uint8_t> frames;
    };
    std::vector<Stream> streams;
    for (double level : {0.05, 0.5, 1.6})  // the loudest clips
        streams.push_back({"encoded at " + std::to_string(level),
                           encode_ahx_frames(make_music_like_signal(1, 22050, 1152 * 60, 3, level))});
    streams.push_back({"ffmpeg", peer_frames(folder, "ffmpeg", "ffmpeg -hide_banner -loglevel error -y -i")});
    if (twolame_available()) {
        streams.push_back({"twolame", peer_frames(folder, "twolame", "twolame --quiet -b 48 -m m")});
        streams.push_back(
            {"twolame with check words", peer_frames(folder, "twolame-crc", "twolame --quiet -p -b 40 -m m")});
    }
    const AhxWindowPath start_up = ahx_window_path();
    for (const Stream& stream : streams) {
        SCOPED_TRACE(stream.name);
        if (stream.frames.empty())
            continue;  // a peer that cannot run here
        // The selected path is shared state that decode_frames uses implicitly, so each switch
        // must come directly before its decode.
        ASSERT_TRUE(ahx_use_window_path(AHX_WINDOW_BASELINE));
        const std::vector<uint8_t> baseline = decode_frames(stream.frames);
        ASSERT_TRUE(ahx_use_window_path(AHX_WINDOW_AVX2));
        const std::vector<uint8_t> avx2 = decode_frames(stream.frames);
        // Sizes are in bytes: more than 23040 means over ten frames, so two empty or barely
        // started decodes cannot pass as equal.
        ASSERT_GT(baseline.size(), 2u * 1152 * 10);
        EXPECT_TRUE(baseline == avx2);
    }
    // Puts the start-up choice back for tests that run later in this process.
    ahx_use_window_path(start_up);
}
