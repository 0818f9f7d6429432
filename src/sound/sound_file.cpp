// The sound file of the job's format: the WAV writer's functions, or the FLAC writer's.
#include "sound/sound_file.h"

#include <cinttypes>
#include <cstdio>

#include <FLAC/format.h>

#include "common/workspace.h"

namespace {

// By format (AudioFormat), then part (SoundPart).
constexpr const char* EXTENSIONS[2][3] = {{".WAV", "-intro.WAV", "-loop.WAV"}, {".FLAC", "-intro.FLAC", "-loop.FLAC"}};

}  // namespace

const char* sound_file_extension(int audio_format, SoundPart part) {
    return EXTENSIONS[audio_format == AUDIO_FLAC ? 1 : 0][static_cast<int>(part)];
}

const char* sound_file_refusal(int audio_format, const SoundShape& shape, char* text, size_t capacity) {
    if (audio_format == AUDIO_FLAC) {
        if (shape.rate > 0 && FLAC__format_sample_rate_is_valid(shape.rate))
            return nullptr;
        snprintf(text, capacity, "a sample rate of %" PRIu32 " Hz, which a FLAC file cannot state", shape.rate);
        return text;
    }
    const uint64_t bytes = 2 * shape.samples * static_cast<uint64_t>(shape.channels);
    if (bytes <= WAV_PCM_LIMIT)
        return nullptr;
    snprintf(text, capacity, "%" PRIu64 " bytes of samples are more than a WAV file can hold", bytes);
    return text;
}

SoundFile::SoundFile(Worker& worker) : worker_(worker), format_(workspace.audio_format) {}

SoundFile::~SoundFile() {
    if (open_)
        end(true);
}

int SoundFile::begin(const char* base_name, SoundPart part, const SoundShape& shape) {
    shape_ = shape;
    const char* extension = sound_file_extension(format_, part);
    if (format_ == AUDIO_FLAC) {
        flac_ = flac_begin(worker_, base_name, extension, shape);
        open_ = flac_ != nullptr;
    } else {
        const uint32_t bytes = static_cast<uint32_t>(2 * shape.samples * static_cast<uint64_t>(shape.channels));
        open_ = wav_begin_named(worker_, bytes, base_name, extension, shape.rate, shape.channels, shape.loop) == 0;
    }
    return open_ ? 0 : -1;
}

int SoundFile::append(const uint8_t* pcm, size_t bytes) {
    if (!open_)
        return -1;
    return format_ == AUDIO_FLAC ? flac_append(flac_, pcm, bytes) : wav_append(worker_, pcm, bytes);
}

int SoundFile::end(bool failed) {
    if (!open_)
        return -1;
    open_ = false;
    if (format_ == AUDIO_FLAC) {
        FlacFile* file = flac_;
        flac_ = nullptr;
        return flac_end(file, failed);
    }
    return wav_end(worker_, failed, shape_.loop, shape_.rate);
}
