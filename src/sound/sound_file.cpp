// What the job's sound format can hold.
#include "sound/sound_file.h"

#include <cinttypes>
#include <cstdio>

#include <FLAC/format.h>

#include "common/workspace.h"
#include "sound/ogg_shape.h"

// Turns a stream's shape into the facts handed over with its file, and words the reason when a
// format cannot hold that shape.
WrittenFacts sound_file_facts(const SoundShape& shape) {
    WrittenFacts facts;
    facts.kind = WrittenFacts::SOUND;
    facts.sound = {shape.rate, shape.channels, shape.samples, shape.loop.present, shape.loop.start, shape.loop.end};
    // Without a loop both points are stated as 0, whatever the shape carried in them.
    if (!shape.loop.present)
        facts.sound.loop_start = facts.sound.loop_end = 0;
    return facts;
}

const char* sound_file_refusal(int audio_format, const SoundShape& shape, char* text, size_t capacity) {
    if (audio_format == AUDIO_FLAC) {
        if (shape.rate == 0 || !FLAC__format_sample_rate_is_valid(shape.rate)) {
            snprintf(text, capacity, "a sample rate of %" PRIu32 " Hz, which a FLAC file cannot state", shape.rate);
            // The caller's own buffer, valid only as long as that is.
            return text;
        }
        // A stream counted only at its end comes with 0 samples and passes here.
        if (shape.samples <= FLAC_SAMPLE_LIMIT)
            return nullptr;
        snprintf(text, capacity, "%" PRIu64 " samples are more than a FLAC file can state", shape.samples);
        return text;
    }
    if (audio_format == AUDIO_OGG) {
        if (ogg_states_shape(shape.rate, shape.channels, workspace.ogg_quality_hundredths))
            return nullptr;
        snprintf(text, capacity, "a sample rate of %" PRIu32 " Hz, which the Vorbis encoder cannot take", shape.rate);
        return text;
    }
    // Any other format is measured as WAV, 2 bytes a sample: with a loop the limit is
    // 4,294,967,191 bytes, so 1,073,741,797 stereo sample frames (4,294,967,188 bytes) still fit
    // and one more does not.
    const uint64_t bytes = 2 * shape.samples * static_cast<uint64_t>(shape.channels);
    if (bytes <= wav_pcm_limit(shape.loop.present))
        return nullptr;
    snprintf(text, capacity, "%" PRIu64 " bytes of samples are more than a WAV file can hold", bytes);
    return text;
}
