// An edited sound file put back into its ADX stream: the file as the converter wrote it goes back,
// and a file of another rate, channel count or length, or another kind, is refused with the stream
// untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/adx_put_back.h"
#include "sound_builder.h"
#include "sound_fixture.h"

TEST(AdxPutBack, AFileOfTheStreamsShapeGoesBackAndOthersAreRefused) {
    const std::string folder = sound_setup("adx-put-back");
    // 40 frames of stereo at 32,000 Hz: 1,280 samples per channel.
    const std::vector<uint8_t> stream = encode_adx(make_music_like_signal(2, 32000, 1270, 3, 0.8), 2, 32000);
    const std::vector<int16_t> edited = make_music_like_signal(2, 32000, 1280, 4, 0.8);
    const std::vector<int16_t> mono = make_music_like_signal(1, 32000, 1280, 4, 0.8);
    const std::vector<int16_t> longer = make_music_like_signal(2, 32000, 1312, 4, 0.8);
    // A FLAC file that decodes to far more than the stream holds at any channel count.
    const std::vector<int16_t> hours(2 * 1280 * 9, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* reason;  // nullptr: put back
    };
    const Case cases[] = {
        {"WAV", build_wav_file(edited, 2, 32000), nullptr},
        {"FLAC", build_flac_file(edited, 2, 32000), nullptr},
        {"another rate", build_wav_file(edited, 2, 44100), "a sample rate of 44100 Hz where the stream has 32000 Hz"},
        {"one channel", build_flac_file(mono, 1, 32000), "1 channel where the stream has 2"},
        {"a frame more", build_wav_file(longer, 2, 32000), "1312 samples per channel where the stream has 1280"},
        {"past the bound", build_flac_file(hours, 2, 32000), "more samples than the stream's 1280 per channel"},
        {"no sound file", {'n', 'o', 'n', 'e'}, "neither a WAV nor a FLAC file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = stream;
        std::string reason;
        const int result = adx_put_back_file(bytes.data(), bytes.size(), c.file.data(), c.file.size(), reason);
        if (c.reason == nullptr) {
            ASSERT_EQ(result, 0) << reason;
            EXPECT_NE(bytes, stream);
            EXPECT_EQ(convert_bytes(bytes, "BACK"), 0);
            const WavFile wav = read_wav(folder + "BACK.WAV");
            ASSERT_EQ(wav.samples.size(), edited.size());
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(reason, c.reason);
            EXPECT_EQ(bytes, stream);
        }
    }
    // An AHX stream goes back only as a raw member.
    std::vector<uint8_t> ahx = build_ahx_stream(make_music_like_signal(1, 22050, 2304, 1, 0.5), 22050);
    const std::vector<uint8_t> file = build_wav_file(mono, 1, 22050);
    std::string reason;
    EXPECT_EQ(adx_put_back_file(ahx.data(), ahx.size(), file.data(), file.size(), reason), -1);
    EXPECT_EQ(reason, "an AHX stream, which goes back only as a raw member");
}
