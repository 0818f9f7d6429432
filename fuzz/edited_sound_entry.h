// What a fuzz target runs on an edited sound file's bytes (the edited-sound target's, the rebuild's):
// the reader, then the ADX encoder on what it read, into a stream of the sound's shape (one or two
// channels) made for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

// The bytes as a stream the samples go into (a member of the image is outside input too): samples of
// its shape drawn from its own bytes, encoded in place on a copy of exactly its size; the bytes the
// encoder may not write (the header, and everything after the frames) checked as they were.
inline void fuzz_encode_into_stream(const uint8_t* data, size_t size) {
    AdxStreamShape shape;
    std::string reason;
    if (adx_stream_shape(data, size, shape, reason) < 0)
        return;
    const uint64_t values = shape.samples * static_cast<uint64_t>(shape.channels);
    if (2 * values > FUZZ_EDITED_SOUND_MOST_PCM_BYTES)
        return;
    std::vector<int16_t> pcm(values);
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = static_cast<int16_t>((data[i % size] << 8 | data[(i * 7 + 3) % size]) - 32768);
    const std::unique_ptr<uint8_t[]> stream(new uint8_t[size]);
    memcpy(stream.get(), data, size);
    if (adx_encode_in_place(stream.get(), size, pcm.data(), shape.samples, shape.channels, reason) < 0)
        abort();
    const size_t frames_end = shape.data_offset + shape.frames * static_cast<size_t>(shape.channels) * 18;
    if (memcmp(stream.get(), data, shape.data_offset) != 0 ||
        memcmp(stream.get() + frames_end, data + frames_end, size - frames_end) != 0)
        abort();
}

