// Sound stream recognition: the header check, the "AHXE" search, rates, channel counts and bounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/workspace.h"
#include "sound/sound.h"
#include "sound_builder.h"
#include "sound_fixture.h"

namespace {

// A one-channel ADX stream of frames zero frames; text_offset 32 puts the data at byte 36.
std::vector<uint8_t> adx_stream(int channels, uint32_t total, size_t frames, uint16_t text_offset = 32) {
    std::vector<uint8_t> s = build_stream_header(channels, 44100, total, false, text_offset);
    s.resize(s.size() + 18 * frames, 0);
    return s;
}

void put_ahx_mark(std::vector<uint8_t>& stream, size_t before_end) {
    memcpy(stream.data() + stream.size() - before_end, "AHXE", 4);
}

}  // namespace

// The whole 32-bit field, as far as the WAV header can state it: a rate of 0 or a byte rate past 32
// bits (2 x rate for one channel) gives no file, and the stream is skipped.
TEST(SoundStream, RateIsTheWholeField) {
    struct Rate {
        uint8_t bytes[4];
        uint32_t rate;
        bool written;
    };
    const Rate rates[] = {{{0x00, 0x00, 0xAC, 0x44}, 44100, true},
                          {{0x00, 0x01, 0x77, 0x00}, 96000, true},
                          {{0x00, 0x02, 0xEE, 0x00}, 192000, true},
                          {{0x7F, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF, true},
                          {{0x81, 0x02, 0x03, 0x04}, 0x81020304, false},
                          {{0x00, 0x00, 0x00, 0x00}, 0, false}};
    std::string folder = sound_setup("rates");
    for (const Rate& r : rates) {
        SCOPED_TRACE(r.rate);
        std::remove((folder + "RATE.WAV").c_str());
        std::vector<uint8_t> s = adx_stream(1, 32, 1);
        memcpy(s.data() + 8, r.bytes, 4);
        ASSERT_EQ(convert_bytes(s, "RATE"), 0);
        WavFile wav = read_wav(folder + "RATE.WAV");
        ASSERT_EQ(wav.read, r.written);
        if (!r.written)
            continue;
        EXPECT_EQ(wav.rate, r.rate);
        EXPECT_EQ(wav.byte_rate, 2 * r.rate);
        EXPECT_EQ(wav.data_size, 64u);
    }
}

TEST(SoundStream, AhxRateIsTheWholeFieldToo) {
    std::string folder = sound_setup("ahx-rate");
    std::vector<uint8_t> s = build_ahx_stream(std::vector<int16_t>(1152, 1000), 96000);
    ASSERT_EQ(convert_bytes(s, "AHX"), 0);
    EXPECT_EQ(read_wav(folder + "AHX.WAV").rate, 96000u);
}

// Streams at other rates than 44,100 Hz are decoded with the weights of their rate and high-pass;
// the high-pass field counts only when it lies in the header, before the data.
TEST(SoundStream, WeightsComeFromTheRateAndTheHighPass) {
    struct HighPass {
        const char* what;
        uint32_t rate;
        uint16_t text_offset;
        uint16_t field;     // the 16-bit value written at byte 16 when the text lies behind it
        uint32_t highpass;  // the frequency the weights must be derived from
    };
    const HighPass cases[] = {
        {"the usual 500 Hz", 22050, 32, 500, 500},
        {"another high-pass", 22050, 32, 1000, 1000},
        {"0 stands for 500 Hz", 32000, 32, 0, 500},
        {"the last header bytes", 48000, 14, 0, 0x5249},  // the text covers bytes 12 to 17: "RI"
        // The text covers bytes 11 to 16 and the data begin at 17: bytes 16 and 17 ('I' and the
        // first scale byte) are no high-pass.
        {"a field reaching into the data stands for 500 Hz", 48000, 13, 0, 500},
        {"44,100 Hz keeps the fixed weights", 44100, 32, 2000, 500},
    };
    std::string folder = sound_setup("highpass");
    for (const HighPass& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> s = build_stream_header(1, c.rate, 64, false, c.text_offset);
        if (c.text_offset >= 20) {
            s[16] = static_cast<uint8_t>(c.field >> 8);
            s[17] = static_cast<uint8_t>(c.field & 0xFF);
        }
        // Two frames whose samples lean on the prediction: a rising step, then prediction alone.
        const size_t data = s.size();
        s.resize(data + 36, 0);
        s[data + 1] = 200;  // scale 200
        for (size_t k = 2; k < 18; k++)
            s[data + k] = 0x7F;
        // The rate as the header holds it once the text is in place.
        const uint32_t rate = static_cast<uint32_t>(s[8]) << 24 | s[9] << 16 | s[10] << 8 | s[11];
        const std::string name = "HP" + std::to_string(&c - cases);
        ASSERT_EQ(convert_bytes(s, name.c_str()), 0);
        WavFile wav = read_wav(folder + name + ".WAV");
        ASSERT_TRUE(wav.read);
        EXPECT_EQ(wav.rate, rate);
        const AdxWeights w = rate == 44100 ? AdxWeights{29336, 13136} : adx_derived_weights(rate, c.highpass);
        std::vector<uint8_t> pcm(128);
        ASSERT_EQ(adx_decode_weighted(s.data() + data, 36, pcm.data(), pcm.size(), 64, 1, w.weight1, w.weight2), 64);
        EXPECT_EQ(wav.samples, samples_of(pcm.data(), 64));
        // The weights do make a difference here.
        const AdxWeights other = adx_derived_weights(rate == 44100 ? 22050 : rate, c.highpass + 100);
        std::vector<uint8_t> different(128);
        adx_decode_weighted(s.data() + data, 36, different.data(), 128, 64, 1, other.weight1, other.weight2);
        EXPECT_NE(wav.samples, samples_of(different.data(), 64));
    }
}

// A stream needs only the bytes that are read: up to the end of the rate and the data's start for
// AHX, up to the end of the total sample count for ADX.
TEST(SoundStream, SmallStreamsNeedOnlyWhatIsRead) {
    struct Small {
        const char* what;  // also the file's name
        std::vector<uint8_t> bytes;
        bool written;
    };
    const Small cases[] = {
        {"AHX OF 15 BYTES",
         {0x80, 0x00,                   // stream mark, not read
          0x00, 0x06,                   // T = 6: "(c)CRI" at 4, data at 10
          '(', 'c', ')', 'C', 'R', 'I',  // the text; the rate field is "RIAH"
          'A', 'H', 'X', 'E',           // the end mark, 5 bytes before the end
          0x00},
         true},
        {"ADX OF 12 BYTES",
         {0x80, 0x00, 0x00, 0x06, '(', 'c', ')', 'C', 'R', 'I', 0x00, 0x00}, false},  // ADX: no total count
        {"AHX OF 11 BYTES",  // the mark cannot be 5 bytes before the end, and the rate runs past it
         {0x80, 0x00, 0x00, 0x06, '(', 'c', ')', 'C', 'R', 'I', 0x00}, false},
    };
    std::string folder = sound_setup("small-streams");
    for (const Small& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(convert_bytes(c.bytes, c.what), 0);
        EXPECT_EQ(file_exists(folder + c.what + ".WAV"), c.written);
        if (c.written) {
            WavFile wav = read_wav(folder + c.what + ".WAV");
            EXPECT_EQ(wav.rate, 0x52494148u);  // "RIAH"
            EXPECT_EQ(wav.channels, 1u);
            EXPECT_EQ(wav.data_size, 0u);
        }
    }
}

TEST(SoundStream, AhxMarkCountsOnlyInTheLastBytes) {
    // An ADX stream of one frame: decoded as ADX it gives 64 bytes, taken for AHX (its data do not
    // begin with a frame header) it gives none.
    struct Mark {
        size_t before_end;  // 0: no mark
        size_t padding;     // bytes after the frame
        uint32_t data_size;
    };
    const Mark marks[] = {{5, 8, 0}, {4, 8, 64}, {0, 8, 64}, {2048, 2100, 0}, {2049, 2100, 64}};
    std::string folder = sound_setup("marks");
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.before_end);
        std::vector<uint8_t> s = adx_stream(1, 32, 1);
        s.resize(s.size() + m.padding, 0);
        if (m.before_end > 0)
            put_ahx_mark(s, m.before_end);
        ASSERT_EQ(convert_bytes(s, "MARK"), 0);
        EXPECT_EQ(read_wav(folder + "MARK.WAV").data_size, m.data_size);
    }
}

TEST(SoundStream, BytesThatAreNoStreamWriteNothing) {
    std::string folder = sound_setup("not-streams");
    std::vector<uint8_t> no_text = adx_stream(1, 32, 1);
    no_text[30] = 'C';
    std::vector<uint8_t> not_0x80 = adx_stream(1, 32, 1);
    not_0x80[0] = 0x81;
    // The text offset points past the member: the bytes beyond it are never compared.
    std::vector<uint8_t> beyond = adx_stream(1, 32, 0);
    beyond[2] = 0x01;
    beyond[3] = 0x00;  // T = 256 in a 36-byte member
    std::vector<uint8_t> past_by_one = adx_stream(1, 32, 0);
    past_by_one[3] = 33;  // "(c)CRI" would reach byte 37 of 36
    std::vector<uint8_t> tiny = {0x80, 0x00, 0x00, 0x02};
    std::vector<uint8_t> small_offset = adx_stream(1, 32, 1);
    small_offset[2] = 0;
    small_offset[3] = 1;  // T = 1: the text would begin before the stream
    for (const auto& s : {no_text, not_0x80, beyond, past_by_one, tiny, small_offset}) {
        EXPECT_EQ(convert_bytes(s, "NONE"), 0);
        EXPECT_FALSE(file_exists(folder + "NONE.WAV"));
    }
    // Data right behind the text, with no room for a frame: an empty but written file.
    std::vector<uint8_t> empty = adx_stream(1, 32, 0);
    EXPECT_EQ(convert_bytes(empty, "EMPTY"), 0);
    EXPECT_EQ(read_wav(folder + "EMPTY.WAV").file_size, 44u);
}

TEST(SoundStream, NoSamplesStillMakeAFile) {
    std::string folder = sound_setup("no-samples");
    ASSERT_EQ(convert_bytes(adx_stream(1, 0, 2), "ZERO"), 0);
    WavFile wav = read_wav(folder + "ZERO.WAV");
    EXPECT_EQ(wav.file_size, 44u);
    EXPECT_EQ(wav.riff_size, 36u);
    EXPECT_EQ(wav.data_size, 0u);
}

TEST(SoundStream, AShortStreamKeepsItsWholeFrames) {
    // The header promises 100 frames; 3 and a half are there.
    std::string folder = sound_setup("short");
    std::vector<uint8_t> s = adx_stream(1, 3200, 3);
    s.resize(s.size() + 9, 0x33);
    ASSERT_EQ(convert_bytes(s, "SHORT"), 0);
    EXPECT_EQ(read_wav(folder + "SHORT.WAV").data_size, 3u * 64);
}

TEST(SoundStream, TheFileSaysHowTheSamplesAreLaidOut) {
    // Any count but one is decoded as two channels, and the file says two; AHX is always one.
    struct Layout {
        int header_channels;
        bool ahx;
        uint32_t wav_channels;
    };
    const Layout layouts[] = {{1, false, 1}, {2, false, 2}, {0, false, 2}, {3, false, 2}, {6, false, 2},
                              {1, true, 1},  {2, true, 1}};
    std::string folder = sound_setup("layout");
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << l.header_channels << (l.ahx ? " AHX" : " ADX"));
        std::vector<uint8_t> s;
        if (l.ahx) {
            s = build_ahx_stream(std::vector<int16_t>(1152, 1000), 22050);
            s[7] = static_cast<uint8_t>(l.header_channels);
        } else {
            s = adx_stream(l.header_channels, 32, 2);
        }
        ASSERT_EQ(convert_bytes(s, "LAYOUT"), 0);
        WavFile wav = read_wav(folder + "LAYOUT.WAV");
        EXPECT_EQ(wav.channels, l.wav_channels);
        EXPECT_EQ(wav.block_align, 2 * l.wav_channels);
        EXPECT_EQ(wav.data_size, l.ahx ? 2304u : l.wav_channels * 64u);
    }
}

TEST(SoundStream, AFileThatCannotBeCreatedFails) {
    sound_setup("uncreatable");
    std::string missing = std::string(VESSARYN_TEST_ROOT) + "/no/such/folder/";
    snprintf(workspace.program_directory, sizeof workspace.program_directory, "%s", missing.c_str());
    EXPECT_EQ(convert_bytes(adx_stream(1, 32, 1), "LOST"), -1);
}
