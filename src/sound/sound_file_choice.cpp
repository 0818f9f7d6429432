// The sound file of the job's format: the WAV writer's functions behind a SoundFile, or the FLAC or
// Ogg Vorbis writer's file.
#include <new>

#include "common/workspace.h"
#include "sound/sound.h"
#include "sound/sound_file.h"

namespace {

// The WAV file: the WAV writer's header for the shape's bytes, the PCM, the smpl chunk of its loop. A
// shape of no samples is one whose count is learnt at the end: the header's sizes are stated then.
class WavSoundFile : public SoundFile {
public:
    explicit WavSoundFile(Worker& worker) : worker_(worker) {}
    ~WavSoundFile() override {
        if (open_)
            end(true);
    }
    int begin(const char* base_name, SoundPart part, const SoundShape& shape) override {
        shape_ = shape;
        appended_ = 0;
        const uint32_t bytes = static_cast<uint32_t>(2 * shape.samples * static_cast<uint64_t>(shape.channels));
        open_ = wav_begin_named(worker_, bytes, base_name, sound_file_extension(AUDIO_WAV, part), shape.rate,
                                shape.channels, shape.loop) == 0;
        return open_ ? 0 : -1;
    }
    int append(const uint8_t* pcm, size_t bytes) override {
        if (!open_)
            return -1;
        appended_ += bytes;
        return wav_append(worker_, pcm, bytes);
    }
    int end(bool failed) override {
        if (!open_)
            return -1;
        open_ = false;
        if (!failed && shape_.samples == 0 && appended_ > 0 &&
            (appended_ > WAV_PCM_LIMIT || wav_restate_size(worker_, static_cast<uint32_t>(appended_)) < 0))
            failed = true;
        return wav_end(worker_, failed, shape_.loop, shape_.rate);
    }

private:
    Worker& worker_;
    bool open_ = false;
    SoundShape shape_;
    uint64_t appended_ = 0;  // PCM bytes
};

}  // namespace

std::unique_ptr<SoundFile> sound_file_for(Worker& worker) {
    if (workspace.audio_format == AUDIO_FLAC)
        return flac_sound_file(worker);
    if (workspace.audio_format == AUDIO_OGG)
        return ogg_sound_file(worker);
    return std::unique_ptr<SoundFile>(new (std::nothrow) WavSoundFile(worker));
}
