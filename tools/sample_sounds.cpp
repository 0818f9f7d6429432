// Sample sound streams: a few seconds of a music-like signal, as ADX and as AHX.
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
