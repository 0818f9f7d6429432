// What a fuzz target runs on an edited sound file's bytes: the reader, then the ADX encoder on what it
// read, into a stream of the sound's shape (one or two channels) made for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sound/adx_encoder.h"
#include "sound/edited_sound.h"
#include "sound_builder.h"

// Small enough that a FLAC file stating hours of silence is refused soon.
constexpr uint64_t FUZZ_EDITED_SOUND_MOST_PCM_BYTES = uint64_t{1} << 20;

inline void fuzz_edited_sound(const uint8_t* data, size_t size) {
    EditedSound sound;
    std::string reason;
    if (read_edited_sound(data, size, sound, reason, FUZZ_EDITED_SOUND_MOST_PCM_BYTES) < 0)
        return;
    if (sound.channels < 1 || sound.channels > 2 || sound.samples == 0)
        return;
    // The stream the decoder reads back as exactly these samples, padded to whole frames.
    const uint64_t padded = (sound.samples + 31) / 32 * 32;
    const size_t channels = static_cast<size_t>(sound.channels);
    std::vector<uint8_t> stream =
        build_stream_header(sound.channels, static_cast<uint32_t>(sound.rate), static_cast<uint32_t>(sound.samples), false);
    stream.resize(stream.size() + padded / 32 * 18 * channels, 0);
    std::vector<int16_t> pcm = std::move(sound.pcm);
    pcm.resize(padded * channels, 0);
    // Exactly the stream's bytes, so a write past them is caught.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[stream.size()]);
    memcpy(exact.get(), stream.data(), stream.size());
    adx_encode_in_place(exact.get(), stream.size(), pcm.data(), padded, sound.channels, reason);
}
