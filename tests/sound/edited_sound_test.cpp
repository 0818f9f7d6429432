// Edited sound files read back: WAV and FLAC files as peers write them give the samples the peers
// decode; other kinds, other sample formats, files cut short and hostile sizes are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/edited_sound.h"
#include "sound_builder.h"
#include "sound_fixture.h"

namespace {

// Appends the low bytes of v, lowest first, the byte order of RIFF numbers. Higher bytes are
// dropped without notice: 0xFFFE in two bytes becomes FE FF. At most four bytes may be asked for,
// because a shift by 32 or more is undefined for a 32-bit value.
void put_le(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The id must hold at least four characters, which is why "fmt " carries its space. The size field
// states the body without the pad byte: a body of 15 bytes is stated as 15 but takes up 16 after
// the eight header bytes, so the next chunk starts at an even distance from this one.
void put_chunk(std::vector<uint8_t>& b, const char* id, const std::vector<uint8_t>& body) {
    b.insert(b.end(), id, id + 4);
    put_le(b, static_cast<uint32_t>(body.size()), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2 == 1)
        b.push_back(0);  // the pad byte
}

// The 16 bytes shared by the plain and extensible formats. Byte rate and block size are derived
// from the other fields, so they agree with them even in deliberately bad formats: 22050 Hz, two
// channels and 16 bits give 88200 bytes a second and blocks of 4, while zero channels give 0 for
// both.
std::vector<uint8_t> format_body(uint32_t tag, int channels, uint32_t rate, int bits) {
    std::vector<uint8_t> f;
    put_le(f, tag, 2);
    put_le(f, static_cast<uint32_t>(channels), 2);
    put_le(f, rate, 4);
    put_le(f, rate * channels * bits / 8, 4);
    put_le(f, static_cast<uint32_t>(channels * bits / 8), 2);
    put_le(f, static_cast<uint32_t>(bits), 2);
    return f;
}

// The extensible format of 16-bit PCM: the plain fields, 22 extra bytes, 16 valid bits, a channel
// mask and the PCM sub-format.
std::vector<uint8_t> extensible_body(int channels, uint32_t rate, uint32_t valid_bits, uint16_t sub_tag) {
    std::vector<uint8_t> f = format_body(0xFFFE, channels, rate, 16);
    // The 22 bytes counted here are the valid bits (2), the mask (4) and the sub-format (2 for the
    // tag and 14 for the tail). With the 16 plain bytes and this size field the body is 40 bytes
    // long.
    put_le(f, 22, 2);
    put_le(f, valid_bits, 2);
    // One bit is set per channel for the mono and stereo layouts: 4 has a single bit, 3 has two.
    put_le(f, channels == 1 ? 4 : 3, 4);
    put_le(f, sub_tag, 2);
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    f.insert(f.end(), tail, tail + 14);
    return f;
}

std::vector<uint8_t> pcm_body(const std::vector<int16_t>& pcm) {
    std::vector<uint8_t> d;
    // The cast to 16 bits keeps the two's complement pattern of negative samples: -2 becomes
    // 0xFFFE and is stored as FE FF.
    for (int16_t s : pcm)
        put_le(d, static_cast<uint16_t>(s), 2);
    return d;
}

// RIFF WAVE around the chunks.
std::vector<uint8_t> riff(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    // The RIFF size counts what follows the size field: the four bytes of "WAVE" and the chunks
    // with their headers and pad bytes, but not the first eight bytes of the file.
    put_le(b, static_cast<uint32_t>(chunks.size() + 4), 4);
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

void expect_sound(const std::vector<uint8_t>& file, const std::vector<int16_t>& pcm, int channels, int rate) {
    EditedSound sound;
    std::string reason;
    // A failed ASSERT leaves this helper but not the test that called it, so callers looping over
    // cases go on to the next one. It also keeps the checks below from judging a sound that was
    // not read.
    ASSERT_EQ(read_edited_sound(file.data(), file.size(), sound, reason), 0) << reason;
    EXPECT_EQ(sound.rate, rate);
    EXPECT_EQ(sound.channels, channels);
    // EditedSound counts samples per channel, while pcm holds the channels' values together: 6002
    // stereo values are 3001 samples.
    EXPECT_EQ(sound.samples, pcm.size() / channels);
    EXPECT_EQ(sound.pcm, pcm);
}

// Expects the plain refusal, -1, as distinct from the -2 given for too many samples, and no
// samples left behind even if decoding had begun. It uses EXPECT because gtest's ASSERT macros
// need a function returning void, and this one hands the reason back for the caller to compare.
std::string refusal_of(const std::vector<uint8_t>& file) {
    EditedSound sound;
    std::string reason;
    EXPECT_EQ(read_edited_sound(file.data(), file.size(), sound, reason), -1);
    EXPECT_TRUE(sound.pcm.empty());
    return reason;
}

// Built on the first call and shared by the tests, which hold it by reference. Its 3001 samples of
// two channels make 12004 bytes of PCM, a number that the expected refusal texts below depend on.
const std::vector<int16_t>& stereo_signal() {
    static const std::vector<int16_t> pcm = make_music_like_signal(2, 22050, 3001, 3, 0.9);
    return pcm;
}

}  // namespace

TEST(EditedSound, WavFilesAsEditorsSaveThem) {
    const std::vector<int16_t>& pcm = stereo_signal();
    const std::vector<int16_t> mono = make_music_like_signal(1, 48000, 999, 4, 0.7);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int channels;
        // Points at a vector of the test body, which has to outlive the table of cases.
        const std::vector<int16_t>* samples;
    };
    std::vector<uint8_t> extra;  // an odd-sized LIST before the data, a smpl after, a junk chunk first
    put_chunk(extra, "JUNK", std::vector<uint8_t>(28, 0));
    put_chunk(extra, "fmt ", format_body(1, 2, 22050, 16));
    put_chunk(extra, "LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 3, 0, 0, 0, 'a', 'b', 0});
    put_chunk(extra, "data", pcm_body(pcm));
    put_chunk(extra, "smpl", std::vector<uint8_t>(60, 1));
    std::vector<uint8_t> data_first;  // the data before the format, an odd data chunk of one channel
    // The bytes cannot be split into channels and samples until the later chunk is known, so this
    // file can be read only if both chunks are found before the data is interpreted.
    put_chunk(data_first, "data", pcm_body(mono));
    put_chunk(data_first, "fmt ", format_body(1, 1, 48000, 16));
    std::vector<uint8_t> extensible;
    put_chunk(extensible, "fmt ", extensible_body(2, 22050, 16, 1));
    put_chunk(extensible, "data", pcm_body(pcm));
    std::vector<uint8_t> long_format;  // a plain format chunk of 18 bytes (extra size 0)
    std::vector<uint8_t> body18 = format_body(1, 2, 22050, 16);
    put_le(body18, 0, 2);
    put_chunk(long_format, "fmt ", body18);
    put_chunk(long_format, "data", pcm_body(pcm));
    std::vector<uint8_t> trailing = build_wav_file(pcm, 2, 22050);  // bytes after the RIFF's end
    // Added after the file was built, so the RIFF size does not count these three bytes. More
    // bytes than stated are accepted here, whereas fewer are refused as a file cut short.
    trailing.insert(trailing.end(), {1, 2, 3});
    const Case cases[] = {
        {"plain", build_wav_file(pcm, 2, 22050), 2, &pcm},
        {"extra chunks", riff(extra), 2, &pcm},
        {"data first", riff(data_first), 1, &mono},
        {"extensible", riff(extensible), 2, &pcm},
        {"18-byte format", riff(long_format), 2, &pcm},
        {"trailing bytes", trailing, 2, &pcm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rate is not in the table: the one mono case was made at 48000 Hz and the stereo ones
        // at 22050 Hz. A new case with another pairing would need a rate field.
        expect_sound(c.file, *c.samples, c.channels, c.channels == 1 ? 48000 : 22050);
    }
}

TEST(EditedSound, FlacFilesDecodeToTheirSamples) {
    const std::vector<int16_t>& pcm = stereo_signal();
    expect_sound(build_flac_file(pcm, 2, 22050), pcm, 2, 22050);
    const std::vector<int16_t> mono = make_music_like_signal(1, 44100, 5000, 5, 1.0);
    expect_sound(build_flac_file(mono, 1, 44100), mono, 1, 44100);
}

// Peers' files against the peers' own decoding: ffmpeg's WAV (with its LIST chunk) and FLAC, the
// extensible WAV it writes for three channels, the flac tool's FLAC, and sox's WAV and FLAC.
TEST(EditedSound, PeersFilesGiveThePeersSamples) {
    if (!ffmpeg_available())
        GTEST_SKIP() << "ffmpeg is not available here";
    const std::string folder = sound_setup("edited-sound-peers");
    const std::string ff = "ffmpeg -hide_banner -loglevel error -nostdin -y ";
    // Three expressions separated by | give three channels, so commands without -ac keep three and
    // -ac 2 or -ac 1 mix them down. The inner quotes stop the shell from taking | as a pipe.
    const std::string source = "-f lavfi -i \"aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t)+0.1*sin(2*PI*3000*t)|"
                               "0.2*sin(2*PI*100*t):s=32000:d=1.3\"";
    struct Peer {
        const char* name;
        int channels;
        std::string command;  // writes the file from the source
    };
    const bool flac_tool = run_command("command -v flac >/dev/null 2>&1") == 0;
    std::vector<Peer> peers = {
        {"ffmpeg.wav", 2, ff + source + " -ac 2 -c:a pcm_s16le \"" + folder + "ffmpeg.wav\""},
        {"ffmpeg.flac", 2, ff + source + " -ac 2 -sample_fmt s16 -c:a flac \"" + folder + "ffmpeg.flac\""},
        {"extensible.wav", 3, ff + source + " -c:a pcm_s16le \"" + folder + "extensible.wav\""},
        {"mono.flac", 1, ff + source + " -ac 1 -sample_fmt s16 \"" + folder + "mono.flac\""},
    };
    // This command reads ffmpeg.wav, so it must stay behind that entry: the commands run in list
    // order, and a failed one ends the test.
    if (flac_tool)
        peers.push_back({"flac-tool.flac", 2, "flac -s -f -8 -o \"" + folder + "flac-tool.flac\" \"" + folder +
                                                  "ffmpeg.wav\" 2>/dev/null"});
    // sox: a stereo WAV, the extensible WAV with a fact chunk it writes for three channels, a FLAC
    // file; decoded by sox itself.
    const bool sox = run_command("command -v sox >/dev/null 2>&1") == 0;
    // Appended last because sox takes its effects after the output file. With -n there is no input
    // file, and synth makes the signal.
    const std::string tone = " synth 1.1 sine 440 sine 660 sine 100 gain -3";
    if (sox) {
        peers.push_back({"sox.wav", 2, "sox -n -r 32000 -c 2 -b 16 \"" + folder + "sox.wav\"" + tone});
        peers.push_back({"sox-extensible.wav", 3, "sox -n -r 32000 -c 3 -b 16 \"" + folder + "sox-extensible.wav\"" + tone});
        peers.push_back({"sox.flac", 1, "sox -n -r 32000 -c 1 -b 16 \"" + folder + "sox.flac\"" + tone});
    }
    for (const Peer& p : peers) {
        SCOPED_TRACE(p.name);
        ASSERT_EQ(run_command(p.command), 0);
        const std::string path = folder + p.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: names beginning with "sox" are decoded by sox, all others by ffmpeg.
        const bool by_sox = std::string(p.name).rfind("sox", 0) == 0;
        ASSERT_EQ(run_command(by_sox ? "sox \"" + path + "\" -t raw -e signed -b 16 -L \"" + path + ".s16\""
                                     : ff + "-i \"" + path + "\" -f s16le \"" + path + ".s16\""),
                  0);
        const std::vector<uint8_t> raw = file_bytes(path + ".s16");
        // The raw decoding has no header, so the expected channels come from the table and the
        // rate is the 32000 Hz that the commands ask for. Two raw bytes make one value.
        expect_sound(file_bytes(path), samples_of(raw.data(), raw.size() / 2), p.channels, 32000);
    }
    // Other sample formats and kinds from ffmpeg are refused, each with its reason.
    struct Other {
        const char* name;
        const char* options;
        const char* reason;
    };
    // The last two files have a .wav name but -f forces another container. The reader is given
    // bytes and no name, so its reason has to come from the content.
    const Other others[] = {
        {"u8.wav", "-c:a pcm_u8", "8-bit samples; an edited sound must be 16-bit PCM"},
        {"s24.wav", "-c:a pcm_s24le", "24-bit samples; an edited sound must be 16-bit PCM"},
        {"s32.wav", "-c:a pcm_s32le", "32-bit samples; an edited sound must be 16-bit PCM"},
        {"f32.wav", "-c:a pcm_f32le", "32-bit floating-point samples; an edited sound must be 16-bit PCM"},
        {"adpcm.wav", "-c:a adpcm_ms", "a WAV file of format 0x0002, not PCM; an edited sound must be 16-bit PCM"},
        {"s24.flac", "-c:a flac -sample_fmt s32 -bits_per_raw_sample 24",
         "a FLAC file of 24-bit samples; an edited sound must be 16-bit"},
        {"mp2-as.wav", "-c:a mp2 -f mp2", "an MPEG audio file, not a WAV or FLAC file"},
        {"ogg-as.wav", "-c:a flac -f ogg", "an Ogg file, not a WAV or FLAC file"},
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.name);
        const std::string path = folder + o.name;
        ASSERT_EQ(run_command(ff + source + " -ac 2 " + o.options + " \"" + path + "\""), 0);
        EXPECT_EQ(refusal_of(file_bytes(path)), o.reason);
    }
    if (sox) {
        ASSERT_EQ(run_command("sox -n -r 32000 -c 2 -b 24 \"" + folder + "sox24.wav\"" + tone), 0);
        EXPECT_EQ(refusal_of(file_bytes(folder + "sox24.wav")), "24-bit samples; an edited sound must be 16-bit PCM");
    }
}

TEST(EditedSound, OtherFilesAreRefusedWithTheirReason) {
    const std::vector<int16_t>& pcm = stereo_signal();
    const std::vector<uint8_t> wav = build_wav_file(pcm, 2, 22050);
    std::vector<uint8_t> huge_data = wav;  // the data chunk states 4 GiB - 1
    // Bytes 40 to 43 are the data chunk's size: 12 bytes of RIFF header, 8 + 16 of format chunk
    // and 4 of the id "data" come before it. Added in 32 bits to the data's start at 44, this size
    // would wrap to 43 and seem to fit, so the case catches a bounds check done that way.
    for (int i = 0; i < 4; i++)
        huge_data[40 + i] = 0xFF;
    // With both sizes wrong the expected reason names the RIFF header, which fixes the order of
    // the checks. The file holds 12040 bytes after that field: 36 of headers and 12004 of samples.
    std::vector<uint8_t> huge_riff = wav;  // the RIFF header too
    for (int i = 0; i < 4; i++)
        huge_riff[4 + i] = huge_riff[40 + i] = 0xFF;
    std::vector<uint8_t> no_data;
    put_chunk(no_data, "fmt ", format_body(1, 2, 22050, 16));
    std::vector<uint8_t> no_format;
    put_chunk(no_format, "data", pcm_body(pcm));
    // The pad byte makes the body fill four bytes, exactly one stereo block, but the stated size
    // of 3 is what counts.
    std::vector<uint8_t> half_block;  // 3 bytes of stereo data
    put_chunk(half_block, "fmt ", format_body(1, 2, 22050, 16));
    put_chunk(half_block, "data", {1, 2, 3});
    // No channels means a block size of 0, by which no data size can be divided, so the expected
    // reason is the channel count and not the blocks.
    std::vector<uint8_t> no_channels;
    put_chunk(no_channels, "fmt ", format_body(1, 0, 22050, 16));
    put_chunk(no_channels, "data", {});
    std::vector<uint8_t> zero_rate;
    put_chunk(zero_rate, "fmt ", format_body(1, 2, 0, 16));
    put_chunk(zero_rate, "data", pcm_body(pcm));
    std::vector<uint8_t> short_format;
    // Filled with ones, the chunk would read as format 0x0101. The expected reason is its length,
    // so the length has to be judged before the fields.
    put_chunk(short_format, "fmt ", std::vector<uint8_t>(14, 1));
    put_chunk(short_format, "data", pcm_body(pcm));
    std::vector<uint8_t> float_extensible;
    // The outer tag and the bit counts equal those of the accepted extensible file; the sub-format
    // tag alone tells the two apart.
    put_chunk(float_extensible, "fmt ", extensible_body(2, 22050, 16, 3));
    put_chunk(float_extensible, "data", pcm_body(pcm));
    std::vector<uint8_t> twelve_bits;
    put_chunk(twelve_bits, "fmt ", extensible_body(2, 22050, 12, 1));
    put_chunk(twelve_bits, "data", pcm_body(pcm));
    std::vector<uint8_t> flac_24 = build_flac_file(pcm, 2, 22050, 24);
    std::vector<uint8_t> damaged_flac = build_flac_file(pcm, 2, 22050);
    // Flips a single bit and leaves the length alone, so this is damage within the file and not a
    // cut.
    damaged_flac[damaged_flac.size() / 2] ^= 0x10;
    // The tenth byte states a tag of 4 bytes after the ten-byte header, so the content begins at
    // offset 14, with 0xFF 0xFB. In the FLAC case below the tag is 2 bytes long and the content
    // begins at 12.
    std::vector<uint8_t> id3_mp3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x00};
    const std::vector<uint8_t> flac = build_flac_file(pcm, 2, 22050);
    std::vector<uint8_t> id3_flac = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 2, 0, 0};
    id3_flac.insert(id3_flac.end(), flac.begin(), flac.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* reason;
    };
    // The reasons are compared whole, so rewording a message or changing the length of the shared
    // signal means changing this table too. For the empty file the reader may be handed a null
    // pointer with size 0.
    const Case cases[] = {
        {"empty", {}, "neither a WAV nor a FLAC file"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "neither a WAV nor a FLAC file"},
        {"RIFF AVI", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "a RIFF file that is no WAVE file"},
        {"RF64", {'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'},
         "a 64-bit WAV file (RF64), which is not taken; save it as a plain WAV file"},
        {"huge data", huge_data, "a WAV file cut short: its \"data\" chunk states 4294967295 bytes, 12004 follow it"},
        {"huge RIFF", huge_riff,
         "a WAV file cut short: its RIFF header states 4294967295 bytes after it, the file holds 12040"},
        {"no data", riff(no_data), "a WAV file without a data chunk"},
        {"no format", riff(no_format), "a WAV file without a format chunk"},
        {"half a block", riff(half_block), "a WAV data chunk of 3 bytes, not whole blocks of 4"},
        {"no channels", riff(no_channels), "a WAV file of no channels"},
        {"zero rate", riff(zero_rate), "a sample rate of 0 Hz"},
        {"short format", riff(short_format), "a WAV format chunk of 14 bytes, fewer than 16"},
        {"float extensible", riff(float_extensible),
         "16-bit floating-point samples; an edited sound must be 16-bit PCM"},
        {"12 valid bits", riff(twelve_bits), "12-bit samples in 16-bit containers; an edited sound must be 16-bit PCM"},
        {"24-bit FLAC", flac_24, "a FLAC file of 24-bit samples; an edited sound must be 16-bit"},
        {"ID3 and MP3", id3_mp3, "an MP3 file (or another behind an ID3 tag), not a WAV or FLAC file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal_of(c.file), c.reason);
    }
    // A damaged frame: refused, whichever check finds it first.
    EXPECT_FALSE(refusal_of(damaged_flac).empty());
    // FLAC behind an ID3 tag is FLAC.
    expect_sound(id3_flac, pcm, 2, 22050);
}

// Every file cut short anywhere is refused, and no cut makes the reader look past the bytes it was
// given (the sanitizer build would stop on that).
TEST(EditedSound, EveryCutIsRefused) {
    const std::vector<int16_t> pcm = make_music_like_signal(2, 22050, 2400, 6, 0.8);
    const std::vector<uint8_t> files[] = {build_wav_file(pcm, 2, 22050), build_flac_file(pcm, 2, 22050)};
    for (const std::vector<uint8_t>& file : files) {
        // Each length up to 200 is tried, which covers the WAV headers byte by byte, then every
        // 37th. As 37 leaves 1 when divided by 4, the later cuts fall at each place within a
        // stereo block. The full length is left out, since the whole file is valid.
        for (size_t cut = 0; cut < file.size(); cut += cut < 200 ? 1 : 37) {
            SCOPED_TRACE(cut);
            // A copy of exactly the cut's length, so any read past it is outside the allocation.
            const std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
            EditedSound sound;
            std::string reason;
            ASSERT_EQ(read_edited_sound(part.data(), part.size(), sound, reason), -1);
            EXPECT_FALSE(reason.empty());
        }
    }
}

TEST(EditedSound, MoreSamplesThanTheBoundAreRefused) {
    const std::vector<int16_t>& pcm = stereo_signal();
    const std::vector<uint8_t> files[] = {build_wav_file(pcm, 2, 22050), build_flac_file(pcm, 2, 22050)};
    for (const std::vector<uint8_t>& file : files) {
        EditedSound sound;
        std::string reason;
        // The bound is in bytes of decoded samples, two for each value, and may be reached
        // exactly: 12004 is accepted and 12002 refused. It does not measure the file, as the WAV
        // file is itself longer than 12004 bytes with its headers.
        EXPECT_EQ(read_edited_sound(file.data(), file.size(), sound, reason, 2 * pcm.size()), 0) << reason;
        // The code -2 separates a sound that is too long from a file that cannot be used, which
        // gives -1.
        EXPECT_EQ(read_edited_sound(file.data(), file.size(), sound, reason, 2 * pcm.size() - 2), -2);
        EXPECT_NE(reason.find("bytes of samples"), std::string::npos) << reason;
    }
}
