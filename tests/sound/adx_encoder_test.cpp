// The ADX encoder: new samples into a stream's frames come back through the decoder, the header and
// every byte outside the frames stay, an edit leaves the frames before it, and wrong samples are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/workspace.h"
#include "sound/adx_encoder.h"
#include "sound/edited_sound.h"
#include "sound/sound.h"
#include "sound_builder.h"
#include "sound_fixture.h"

namespace {

// An end frame (the top bit of its scale set) and padding after the frames, as the format's
// encoders leave them: bytes the encoder never writes.
constexpr uint8_t END_AND_PADDING[] = {0x80, 0x01, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0xA5, 0x5A, 0xA5, 0x5A};

double snr_db(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < reference.size() && i < decoded.size(); i++) {
        const double e = static_cast<double>(decoded[i]) - reference[i];
        signal += static_cast<double>(reference[i]) * reference[i];
        noise += e * e;
    }
    return noise == 0 ? 999.0 : 10.0 * std::log10(signal / noise);
}

// A stream of the builder's own encoding of one signal (frames of samples_per_channel), with an end
// frame and padding after its frames.
std::vector<uint8_t> stream_of(int channels, uint32_t rate, uint32_t samples_per_channel, int seed) {
    std::vector<uint8_t> stream = encode_adx(make_music_like_signal(channels, rate, samples_per_channel, seed, 0.8),
                                             channels, rate);
    stream.insert(stream.end(), std::begin(END_AND_PADDING), std::end(END_AND_PADDING));
    return stream;
}

// The stream's samples as the converter writes them (a WAV file through the real entry point).
std::vector<int16_t> converted(const std::vector<uint8_t>& stream, const std::string& folder, const char* name) {
    EXPECT_EQ(convert_bytes(stream, name), 0);
    const WavFile wav = read_wav(folder + name + ".WAV");
    EXPECT_TRUE(wav.read) << name;
    return wav.samples;
}

AdxStreamShape shape_of(const std::vector<uint8_t>& stream) {
    AdxStreamShape shape;
    std::string reason;
    EXPECT_EQ(adx_stream_shape(stream.data(), stream.size(), shape, reason), 0) << reason;
    return shape;
}

// 64-bit FNV-1a.
uint64_t fnv(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 0x100000001b3ull;
    return h;
}

struct RoundTrip {
    const char* name;
    int channels;
    uint32_t rate;
    int version;         // 0: the builder's plain header; 3 or 4: with a loop in that version's fields
    int header_channels;  // the channel count the header states (the decoder takes any but 1 as 2)
    uint16_t highpass;   // written into the header before encoding
    uint32_t samples;    // per channel, as the header states them
};
constexpr RoundTrip ROUND_TRIPS[] = {
    {"MONO22", 1, 22050, 0, 1, 500, 22050},    {"STEREO44", 2, 44100, 0, 2, 500, 20000},
    {"MONO32V3", 1, 32000, 3, 1, 500, 16001},  {"STEREO48V4", 2, 48000, 4, 2, 500, 24000},
    {"STEREO24HP", 2, 24000, 3, 2, 1200, 9000}, {"MONO44HP", 1, 44100, 4, 1, 250, 8800},
    {"SIX", 2, 22050, 3, 6, 500, 5000},
};

}  // namespace

TEST(AdxEncoder, NewSamplesComeBackThroughTheDecoder) {
    const std::string folder = sound_setup("adx-encoder-round-trip");
    for (const RoundTrip& c : ROUND_TRIPS) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> stream = stream_of(c.channels, c.rate, c.samples, 1);
        if (c.version != 0)
            stream = with_adx_loop(stream, c.version, c.samples / 4, c.samples - 100);
        stream[7] = static_cast<uint8_t>(c.header_channels);
        stream[16] = static_cast<uint8_t>(c.highpass >> 8);
        stream[17] = static_cast<uint8_t>(c.highpass & 0xFF);
        const AdxStreamShape shape = shape_of(stream);
        ASSERT_EQ(shape.samples, (c.samples + 31) / 32 * 32);
        ASSERT_EQ(shape.channels, c.channels);
        // Another signal of the stream's length, its last frame's padding included.
        const std::vector<int16_t> edited =
            make_music_like_signal(c.channels, c.rate, static_cast<uint32_t>(shape.samples), 7, 0.9);
        std::vector<uint8_t> encoded = stream;
        std::string reason;
        AdxEncodeCounts counts;
        ASSERT_EQ(adx_encode_in_place(encoded.data(), encoded.size(), edited.data(), shape.samples, c.channels, reason,
                                      &counts),
                  0)
            << reason;
        EXPECT_EQ(counts.kept + counts.written, shape.frames * c.channels);
        EXPECT_GT(counts.written, 0u);
        // The header (loop fields, high-pass, sample count, "(c)CRI") and the end frame and padding after
        // the frames keep their bytes.
        const size_t frames_end = shape.data_offset + shape.frames * c.channels * ADX_FRAME_BYTES;
        EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + shape.data_offset, encoded.begin()));
        EXPECT_TRUE(std::equal(stream.begin() + frames_end, stream.end(), encoded.begin() + frames_end));
        // Through the converter, which takes the weights from the header: the new signal.
        EXPECT_GT(snr_db(edited, converted(encoded, folder, c.name)), 30.0);
    }
}

TEST(AdxEncoder, AnUneditedStreamKeepsEveryByte) {
    const std::string folder = sound_setup("adx-encoder-unedited");
    for (const RoundTrip& c : ROUND_TRIPS) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> stream = stream_of(c.channels, c.rate, c.samples, 2);
        if (c.version != 0)
            stream = with_adx_loop(stream, c.version, 0, c.samples - 1);
        stream[7] = static_cast<uint8_t>(c.header_channels);
        const std::vector<int16_t> decoded = converted(stream, folder, c.name);
        std::vector<uint8_t> encoded = stream;
        std::string reason;
        AdxEncodeCounts counts;
        ASSERT_EQ(adx_encode_in_place(encoded.data(), encoded.size(), decoded.data(),
                                      decoded.size() / static_cast<size_t>(c.channels), c.channels, reason, &counts),
                  0)
            << reason;
        EXPECT_EQ(counts.written, 0u);
        EXPECT_EQ(encoded, stream);
    }
}

// The files the converter itself writes of a looping stream (WAV with its smpl chunk, FLAC with its
// loop comments) read back and encoded: the stream's own bytes, every frame kept.
TEST(AdxEncoder, TheConvertersOwnFilesGoBackToTheSameBytes) {
    const std::vector<uint8_t> stream =
        with_adx_loop(stream_of(2, 22050, 30000, 13), 3, 2000, 25000);
    struct Output {
        int audio_format;
        bool write_loops;
        const char* file;
    };
    for (const Output& o : {Output{AUDIO_WAV, true, "OWN.WAV"}, Output{AUDIO_FLAC, false, "OWN.FLAC"}}) {
        SCOPED_TRACE(o.file);
        const std::string folder = sound_setup("adx-encoder-own");
        workspace.audio_format = o.audio_format;
        workspace.write_loops = o.write_loops;
        const int converted_result = convert_bytes(stream, "OWN");
        workspace.audio_format = AUDIO_WAV;
        workspace.write_loops = false;
        ASSERT_EQ(converted_result, 0);
        const std::vector<uint8_t> file = file_bytes(folder + o.file);
        EditedSound sound;
        std::string reason;
        ASSERT_EQ(read_edited_sound(file.data(), file.size(), sound, reason), 0) << reason;
        EXPECT_EQ(sound.rate, 22050);
        // The loop is in the file: a chunk after the WAV file's data, comments in the FLAC file's.
        const char* mark = o.audio_format == AUDIO_WAV ? "smpl" : "LOOPSTART";
        EXPECT_NE(std::search(file.begin(), file.end(), mark, mark + strlen(mark)), file.end());
        std::vector<uint8_t> encoded = stream;
        AdxEncodeCounts counts;
        ASSERT_EQ(adx_encode_in_place(encoded.data(), encoded.size(), sound.pcm.data(), sound.samples, sound.channels,
                                      reason, &counts),
                  0)
            << reason;
        EXPECT_EQ(counts.written, 0u);
        EXPECT_EQ(encoded, stream);
    }
}

TEST(AdxEncoder, AnEditChangesOnlyTheFramesFromItOn) {
    const std::string folder = sound_setup("adx-encoder-edit");
    struct Edit {
        const char* name;
        int channels;
        int channel;  // the one edited
    };
    for (const Edit& e : {Edit{"MONO", 1, 0}, Edit{"LEFT", 2, 0}, Edit{"RIGHT", 2, 1}}) {
        SCOPED_TRACE(e.name);
        const std::vector<uint8_t> stream = stream_of(e.channels, 44100, 44100, 3);
        const AdxStreamShape shape = shape_of(stream);
        std::vector<int16_t> pcm = converted(stream, folder, e.name);
        // Half a second in, a tenth of a second made louder, the 17th sample of a frame first.
        const size_t first_frame = shape.frames / 2;
        const size_t first = first_frame * 32 + 16;
        for (size_t i = first; i < first + 4410; i++) {
            int16_t& s = pcm[i * e.channels + e.channel];
            s = static_cast<int16_t>(std::clamp(s * 3 / 2 + 100, -32768, 32767));
        }
        std::vector<uint8_t> encoded = stream;
        std::string reason;
        AdxEncodeCounts counts;
        ASSERT_EQ(adx_encode_in_place(encoded.data(), encoded.size(), pcm.data(), shape.samples, e.channels, reason,
                                      &counts),
                  0)
            << reason;
        // Every byte before the edited channel's frame holding the first edited sample is as it was.
        const size_t first_changed = shape.data_offset + (first_frame * e.channels + e.channel) * ADX_FRAME_BYTES;
        EXPECT_EQ(counts.first_written, first_changed);
        EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + first_changed, encoded.begin()));
        EXPECT_FALSE(std::equal(stream.begin() + first_changed, stream.begin() + first_changed + ADX_FRAME_BYTES,
                                encoded.begin() + first_changed));
        // The other channel's frames all keep their bytes.
        for (size_t f = 0; e.channels == 2 && f < shape.frames; f++) {
            const size_t other = shape.data_offset + (f * 2 + (1 - e.channel)) * ADX_FRAME_BYTES;
            ASSERT_TRUE(std::equal(stream.begin() + other, stream.begin() + other + ADX_FRAME_BYTES,
                                   encoded.begin() + other))
                << "frame " << f;
        }
        EXPECT_GT(snr_db(pcm, converted(encoded, folder, e.name)), 30.0);
    }
}

// After an edit, once the new frames reach the history the stored ones had (in silence, where both
// come to rest at zero), the stored frames decode to their samples again and keep their bytes.
TEST(AdxEncoder, FramesAfterAnEditAndASilenceKeepTheirBytes) {
    const std::string folder = sound_setup("adx-encoder-silence");
    const uint32_t rate = 22050;
    std::vector<int16_t> signal = make_music_like_signal(2, rate, 3 * 6400, 11, 0.8);
    // A silence of 6,400 samples (200 frames) between two passages.
    std::fill(signal.begin() + 2 * 6400, signal.begin() + 2 * 12800, 0);
    std::vector<uint8_t> stream = encode_adx(signal, 2, rate);
    const AdxStreamShape shape = shape_of(stream);
    std::vector<int16_t> pcm = converted(stream, folder, "GAP");
    // An edit in the first passage, to the silence's start.
    for (size_t i = 2 * 3000; i < 2 * 6400; i++)
        pcm[i] = static_cast<int16_t>(pcm[i] / 2);
    std::vector<uint8_t> encoded = stream;
    std::string reason;
    AdxEncodeCounts counts;
    ASSERT_EQ(adx_encode_in_place(encoded.data(), encoded.size(), pcm.data(), shape.samples, 2, reason, &counts), 0)
        << reason;
    // Every frame of the second passage is as it was.
    const size_t second = shape.data_offset + (12800 / 32) * 2 * ADX_FRAME_BYTES;
    EXPECT_TRUE(std::equal(stream.begin() + second, stream.end(), encoded.begin() + second));
    EXPECT_LT(counts.written, 2u * (6400 - 3000) / 32 + 2 * 16);
    // From a few frames into the silence on, the samples are exactly the edited file's.
    const std::vector<int16_t> decoded = converted(encoded, folder, "GAP");
    ASSERT_EQ(decoded.size(), pcm.size());
    EXPECT_TRUE(std::equal(pcm.begin() + 2 * 6720, pcm.end(), decoded.begin() + 2 * 6720));
}

// A stream not held whole: its shape from its head and tail, its frames encoded a piece at a time as
// they are read, to the same bytes and counts as the stream encoded whole.
TEST(AdxEncoder, PiecesGiveTheBytesOfTheWhole) {
    const std::string folder = sound_setup("adx-encoder-pieces");
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const std::vector<uint8_t> stream = stream_of(channels, 32000, 12345, 12);
        std::vector<int16_t> pcm = converted(stream, folder, "PIECES");
        for (size_t i = pcm.size() / 3; i < pcm.size() / 2; i++)
            pcm[i] = static_cast<int16_t>(pcm[i] / 3 + 50);
        std::vector<uint8_t> whole = stream;
        std::string reason;
        AdxEncodeCounts whole_counts;
        ASSERT_EQ(adx_encode_in_place(whole.data(), whole.size(), pcm.data(), pcm.size() / channels, channels, reason,
                                      &whole_counts),
                  0)
            << reason;
        std::vector<uint8_t> pieces = stream;
        const size_t head = std::min(pieces.size(), STREAM_HEAD_BYTES);
        const size_t tail = pieces.size() - std::min(pieces.size(), STREAM_TAIL_BYTES);
        const std::vector<uint8_t> head_bytes(pieces.begin(), pieces.begin() + head);
        const std::vector<uint8_t> tail_bytes(pieces.begin() + tail, pieces.end());
        AdxStreamShape shape;
        ASSERT_EQ(adx_stream_shape_parts(head_bytes.data(), tail_bytes.data(), pieces.size(), shape, reason), 0);
        AdxEncoding encoding;
        ASSERT_EQ(adx_encode_begin(shape, pcm.size() / channels, channels, encoding, reason), 0) << reason;
        for (uint64_t f = 0; f < shape.frames;) {
            // 7 frames a piece, each in a buffer of its own size.
            const uint64_t count = std::min<uint64_t>(7, shape.frames - f);
            const size_t at = shape.data_offset + f * channels * ADX_FRAME_BYTES;
            std::vector<uint8_t> piece(pieces.begin() + at, pieces.begin() + at + count * channels * ADX_FRAME_BYTES);
            ASSERT_EQ(adx_encode_frames(encoding, piece.data(), count, pcm.data() + f * 32 * channels), count);
            std::copy(piece.begin(), piece.end(), pieces.begin() + at);
            f += count;
        }
        EXPECT_EQ(pieces, whole);
        EXPECT_EQ(encoding.counts.kept, whole_counts.kept);
        EXPECT_EQ(encoding.counts.written, whole_counts.written);
        EXPECT_EQ(encoding.counts.first_written, whole_counts.first_written);
    }
}

TEST(AdxEncoder, SamplesOfAnotherShapeAreRefusedAndTheStreamUntouched) {
    const std::vector<uint8_t> stream = stream_of(2, 22050, 1000, 4);  // 32 frames: 1,024 samples per channel
    const std::vector<int16_t> pcm(2 * 1056, 100);
    struct Refusal {
        const char* name;
        uint64_t samples;
        int channels;
        const char* reason;
    };
    constexpr Refusal REFUSALS[] = {
        {"one channel", 1024, 1, "1 channel where the stream has 2"},
        {"the header's count", 1000, 2, "1000 samples per channel where the stream has 1024"},
        {"a frame more", 1056, 2, "1056 samples per channel where the stream has 1024"},
        {"none", 0, 2, "0 samples per channel where the stream has 1024"},
    };
    for (const Refusal& r : REFUSALS) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> bytes = stream;
        std::string reason;
        EXPECT_EQ(adx_encode_in_place(bytes.data(), bytes.size(), pcm.data(), r.samples, r.channels, reason), -1);
        EXPECT_EQ(reason, r.reason);
        EXPECT_EQ(bytes, stream);
    }
    std::vector<uint8_t> ahx = build_ahx_stream(make_music_like_signal(1, 22050, 2304, 1, 0.5), 22050);
    const std::vector<uint8_t> ahx_before = ahx;
    std::string reason;
    EXPECT_EQ(adx_encode_in_place(ahx.data(), ahx.size(), pcm.data(), 2304, 1, reason), -1);
    EXPECT_EQ(reason, "an AHX stream, which goes back only as a raw member");
    EXPECT_EQ(ahx, ahx_before);
    std::vector<uint8_t> other(100, 0x42);
    EXPECT_EQ(adx_encode_in_place(other.data(), other.size(), pcm.data(), 0, 1, reason), -1);
    EXPECT_EQ(reason, "no ADX stream header");
}

TEST(AdxEncoder, AStreamCutShortTakesTheFramesItHolds) {
    std::vector<uint8_t> stream = encode_adx(make_music_like_signal(1, 22050, 3200, 5, 0.8), 1, 22050);
    // 100 frames stated, 60 and a half held.
    stream.resize(stream.size() - 39 * ADX_FRAME_BYTES - 9);
    const AdxStreamShape shape = shape_of(stream);
    EXPECT_EQ(shape.frames, 60u);
    const std::vector<int16_t> pcm = make_music_like_signal(1, 22050, 60 * 32, 6, 0.8);
    const std::vector<uint8_t> before = stream;
    std::string reason;
    ASSERT_EQ(adx_encode_in_place(stream.data(), stream.size(), pcm.data(), 60 * 32, 1, reason), 0) << reason;
    // The half frame after the held ones stays as it was.
    EXPECT_TRUE(std::equal(before.end() - 9, before.end(), stream.end() - 9));
}

// Loud, clipped and silent frames: every sample within 16 bits comes back near, and the prediction's
// clamping in the decoder is what the encoder reckons with.
TEST(AdxEncoder, ExtremeSamplesStayNear) {
    const std::string folder = sound_setup("adx-encoder-extremes");
    const uint32_t samples = 32 * 40;
    std::vector<int16_t> pcm(samples);
    for (uint32_t i = 0; i < samples; i++) {
        const uint32_t frame = i / 32;
        pcm[i] = frame % 4 == 0   ? static_cast<int16_t>(i % 2 == 0 ? 32767 : -32768)   // full-scale square
                 : frame % 4 == 1 ? static_cast<int16_t>(32767)                          // held at the top
                 : frame % 4 == 2 ? static_cast<int16_t>(0)                              // silence
                                  : static_cast<int16_t>((i * 7919) % 65536 - 32768);   // wide steps
    }
    std::vector<uint8_t> stream = stream_of(1, 44100, samples, 8);
    std::string reason;
    ASSERT_EQ(adx_encode_in_place(stream.data(), stream.size(), pcm.data(), samples, 1, reason), 0) << reason;
    const std::vector<int16_t> decoded = converted(stream, folder, "EXTREME");
    ASSERT_EQ(decoded.size(), pcm.size());
    for (uint32_t f = 0; f < samples / 32; f++) {
        // A held value is reached within a few samples of the frame's start; silence after it, whose
        // prediction swings far below, within what one scale for the swing and the rest allows.
        const int near = f % 4 == 1 ? 64 : 512;
        for (uint32_t i = f * 32 + 8; (f % 4 == 1 || f % 4 == 2) && i < f * 32 + 32; i++)
            ASSERT_NEAR(decoded[i], pcm[i], near) << "sample " << i;
    }
    // No scale with its top bit set (an end mark to the format's players) is written.
    const AdxStreamShape shape = shape_of(stream);
    for (uint64_t f = 0; f < shape.frames; f++)
        EXPECT_LT(stream[shape.data_offset + f * ADX_FRAME_BYTES], 0x80) << "frame " << f;
}

// Every build writes the same bytes for the same samples: integers only, the weights derived once
// by the decoder's own code. The hashes are those of this build's encodings; the Windows build's test
// run holds them to the same values.
TEST(AdxEncoder, EncodesTheSameBytesOnEveryBuild) {
    struct Case {
        int channels;
        uint32_t rate;
        uint16_t highpass;
        uint64_t hash;
    };
    constexpr Case CASES[] = {
        {2, 32000, 500, 0xF898971517BD4EA8u},
        {1, 22050, 500, 0xA11BDE43C6992B78u},
        {2, 44100, 500, 0x42A51C174A593771u},  // the fixed weights
        {1, 48000, 1200, 0xA3FDAA60408D6DA7u},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.rate);
        std::vector<uint8_t> stream = stream_of(c.channels, c.rate, 8000, 9);
        stream[16] = static_cast<uint8_t>(c.highpass >> 8);
        stream[17] = static_cast<uint8_t>(c.highpass & 0xFF);
        const AdxStreamShape shape = shape_of(stream);
        const std::vector<int16_t> pcm =
            make_music_like_signal(c.channels, c.rate, static_cast<uint32_t>(shape.samples), 10, 0.95);
        std::string reason;
        ASSERT_EQ(adx_encode_in_place(stream.data(), stream.size(), pcm.data(), shape.samples, c.channels, reason), 0)
            << reason;
        EXPECT_EQ(fnv(stream), c.hash) << std::hex << fnv(stream);
    }
}

// At least the quality of ffmpeg's ADX encoder on the same samples, each through its own decoder.
TEST(AdxEncoder, AtLeastFfmpegsQuality) {
    if (!ffmpeg_available())
        GTEST_SKIP() << "ffmpeg is not available here";
    const std::string folder = sound_setup("adx-encoder-ffmpeg");
    struct Input {
        const char* name;
        int channels;
        uint32_t rate;
        const char* source;  // an ffmpeg input
    };
    const Input inputs[] = {
        {"music", 2, 44100, "-f lavfi -i \"aevalsrc=0.4*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.7*t))+0.2*sin(2*PI*660*t"
                            "+2*sin(2*PI*3*t))|0.3*sin(2*PI*330*t)+0.2*sin(2*PI*990*t):s=44100:d=3\""},
        {"noise", 1, 22050, "-f lavfi -i \"anoisesrc=r=22050:a=0.3:seed=5:d=3\""},
    };
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.name);
        const std::string raw = folder + in.name + ".s16", adx = folder + in.name + ".adx";
        const std::string back = folder + in.name + "-ffmpeg.s16";
        const std::string ff = "ffmpeg -hide_banner -loglevel error -nostdin -y ";
        ASSERT_EQ(run_command(ff + in.source + " -ac " + std::to_string(in.channels) + " -f s16le \"" + raw + "\""), 0);
        ASSERT_EQ(run_command(ff + "-f s16le -ar " + std::to_string(in.rate) + " -ac " + std::to_string(in.channels) +
                              " -i \"" + raw + "\" -c:a adpcm_adx -f adx \"" + adx + "\""),
                  0);
        ASSERT_EQ(run_command(ff + "-i \"" + adx + "\" -f s16le \"" + back + "\""), 0);
        const std::vector<uint8_t> raw_bytes = file_bytes(raw);
        std::vector<int16_t> pcm = samples_of(raw_bytes.data(), raw_bytes.size() / 2);
        const std::vector<uint8_t> back_bytes = file_bytes(back);
        const std::vector<int16_t> ffmpeg_decoded = samples_of(back_bytes.data(), back_bytes.size() / 2);
        const uint32_t samples = static_cast<uint32_t>(pcm.size() / in.channels);
        std::vector<uint8_t> stream = stream_of(in.channels, in.rate, samples, 1);
        const AdxStreamShape shape = shape_of(stream);
        std::vector<int16_t> padded = pcm;
        padded.resize(shape.samples * in.channels, 0);
        std::string reason;
        ASSERT_EQ(adx_encode_in_place(stream.data(), stream.size(), padded.data(), shape.samples, in.channels, reason), 0)
            << reason;
        const double ours = snr_db(pcm, converted(stream, folder, in.name));
        const double theirs = snr_db(pcm, ffmpeg_decoded);
        EXPECT_GE(ours, theirs) << "ours " << ours << " dB, ffmpeg's " << theirs << " dB";

        // The same samples into ffmpeg's own stream (its header, its end frame): its bytes outside the
        // frames stay, and ffmpeg's decoder takes our frames as well as its own where its weights are
        // ours (22,050 Hz); at 44,100 Hz, where its second weight is 4 / 2^14 below the fixed one, the
        // two decoders part at about 35 dB on any stream.
        std::vector<uint8_t> peer = file_bytes(adx);
        const std::vector<uint8_t> peer_before = peer;
        const AdxStreamShape peer_shape = shape_of(peer);
        ASSERT_GE(peer_shape.samples, samples);
        padded.resize(peer_shape.samples * in.channels, 0);
        ASSERT_EQ(adx_encode_in_place(peer.data(), peer.size(), padded.data(), peer_shape.samples, in.channels, reason), 0)
            << reason;
        const size_t frames_end = peer_shape.data_offset + peer_shape.frames * in.channels * ADX_FRAME_BYTES;
        EXPECT_TRUE(std::equal(peer.begin(), peer.begin() + peer_shape.data_offset, peer_before.begin()));
        EXPECT_TRUE(std::equal(peer.begin() + frames_end, peer.end(), peer_before.begin() + frames_end));
        const std::string ours_in_peer = folder + in.name + "-ours.adx", ours_back = folder + in.name + "-ours.s16";
        write_file(ours_in_peer, peer);
        ASSERT_EQ(run_command(ff + "-i \"" + ours_in_peer + "\" -f s16le \"" + ours_back + "\" 2>/dev/null || true"), 0);
        const std::vector<uint8_t> ours_back_bytes = file_bytes(ours_back);
        const std::vector<int16_t> ours_by_ffmpeg = samples_of(ours_back_bytes.data(), ours_back_bytes.size() / 2);
        ASSERT_GE(ours_by_ffmpeg.size(), pcm.size());
        const double ours_through_ffmpeg = snr_db(pcm, ours_by_ffmpeg);
        EXPECT_GE(ours_through_ffmpeg, in.rate == 44100 ? 30.0 : theirs)
            << "ours through ffmpeg's decoder " << ours_through_ffmpeg << " dB";
    }
}
