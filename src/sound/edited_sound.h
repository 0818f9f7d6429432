// Edited sound files read back: the samples of a WAV or FLAC file of 16-bit PCM, from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct EditedSound {
    int rate = 0;
    int channels = 0;
    uint64_t samples = 0;      // per channel
    std::vector<int16_t> pcm;  // samples x channels, interleaved
};

// The most PCM a file is read into unless the caller gives another bound: a FLAC file of a few bytes
// can state hours of silence.
constexpr uint64_t EDITED_SOUND_MOST_PCM_BYTES = uint64_t{1} << 31;

// Reads the size bytes at bytes as a WAV file (RIFF WAVE of 16-bit PCM, the plain or the extensible
// format; chunks in any order, odd-sized ones padded) or a FLAC file of 16-bit samples, whatever its
// name says. 0 with the sound; -1 with the reason for anything else: another kind of file, another
// sample format, a file cut short or damaged, a size stated past the file; -2 with the reason for
// more than most_pcm_bytes of samples. Never reads outside the bytes.
int read_edited_sound(const uint8_t* bytes, size_t size, EditedSound& sound, std::string& reason,
                      uint64_t most_pcm_bytes = EDITED_SOUND_MOST_PCM_BYTES);
