// Sample sound streams: a few seconds of a music-like signal, as ADX and as AHX; looping music.
#include "sample_sounds.h"

#include <string>

#include "sound_builder.h"

// Fills a disc image's member list and its AFS entry list with synthesised signals run through the
// ADX and AHX encoders. Signal lengths are counted in frames, so 3 * music_rate lasts three
// seconds and a plain rate one second. The seeds 0, 3, 4 and 5 start the streams on different
// notes.
void add_sample_sounds(DiscImage& image) {
    constexpr uint32_t music_rate = 44100;
    constexpr uint32_t voice_rate = 22050;
    image.members.push_back(
        {"BGM/TITLE.ADX", encode_adx(make_music_like_signal(2, music_rate, 3 * music_rate, 0, 0.6), 2, music_rate)});
    image.members.push_back(
        {"BGM/V0001.AHX", build_ahx_stream(make_music_like_signal(1, voice_rate, 2 * voice_rate, 3, 0.6), voice_rate)});
}

void add_sample_afs_entries(DiscImage& image) {
    constexpr uint32_t rate = 22050;
    image.afs_entries.push_back({"v_0001.ahx", build_ahx_stream(make_music_like_signal(1, rate, rate, 4, 0.6), rate)});
    image.afs_entries.push_back({"V_0002.ADX", encode_adx(make_music_like_signal(1, rate, rate, 5, 0.6), 1, rate)});
    const std::string text = "Entries that are no sound stream are counted and read.\n";
    image.afs_entries.push_back({"README.TXT", std::vector<uint8_t>(text.begin(), text.end())});
}

void add_sample_music(DiscImage& image) {
    // The signal's notes change every quarter second and its pattern repeats every 2 seconds, so a loop
    // from one note's start to another's two or four seconds on joins as the music itself goes on.
    auto music = [](int channels, uint32_t rate, double seconds, int seed) {
        return encode_adx(make_music_like_signal(channels, rate, static_cast<uint32_t>(seconds * rate), seed, 0.6),
                          channels, rate);
    };
    // Version 3, stereo: an intro of 1 s, a loop of 4 s (samples 44,100 to 220,500), an outro of 2 s.
    image.members.push_back({"BGM/FIELD.ADX", with_adx_loop(music(2, 44100, 7, 0), 3, 44100, 220500)});
    // Version 4, stereo at 32,000 Hz: the whole stream loops, from sample 0.
    image.members.push_back({"BGM/BATTLE.ADX", with_adx_loop(music(2, 32000, 4, 2), 4, 0, 128000)});
    // Version 4, mono at 22,050 Hz: an intro of 0.5 s, a loop of 4 s, an outro of 0.5 s.
    image.members.push_back({"BGM/TOWN.ADX", with_adx_loop(music(1, 22050, 5, 4), 4, 11025, 99225)});
    // No loop: played once.
    image.members.push_back({"BGM/JINGLE.ADX", music(1, 22050, 1.5, 6)});
}
