// The FLAC writer: libFLAC's stream encoder at the job's level, its bytes through the output file, the
// STREAMINFO it completes at the end (MD5, frame sizes) written back over the first one.
#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/output_file.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "sound/sound_file.h"

namespace {

constexpr unsigned FLAC_BITS = 16;
// Samples per channel handed to the encoder at once: its block size at levels 3 to 8.
constexpr size_t FLAC_PIECE_SAMPLES = 4096;

// One FLAC file: the encoder, its comments, where its bytes stand.
class FlacSoundFile : public SoundFile {
public:
    explicit FlacSoundFile(Worker& worker) : worker_(worker) {}
    ~FlacSoundFile() override;
    int begin(const char* base_name, SoundPart part, const SoundShape& shape) override;
    int append(const uint8_t* pcm, size_t bytes) override;
    int end(bool failed) override;

    // The encoder's writes, seeks and tells: bytes go to the output file in order, and a write back
    // over what was written (STREAMINFO at the end) goes over those bytes.
    FLAC__StreamEncoderWriteStatus write(const FLAC__byte* buffer, size_t bytes);
    bool seek(uint64_t offset);
    uint64_t tell() const { return position_; }

private:
    // nullptr, or why libFLAC refuses the file (held in reason_).
    const char* start_encoder(const SoundShape& shape);
    // The encoder has refused to go on: the file fails, with libFLAC's reason unless a write of ours failed.
    void refused();
    void release();

    Worker& worker_;
    FLAC__StreamEncoder* encoder_ = nullptr;
    FLAC__StreamMetadata* tags_ = nullptr;
    bool open_ = false;
    int channels_ = 1;
    uint64_t written_ = 0;   // bytes the file holds
    uint64_t position_ = 0;  // where the encoder writes next: before written_ when it goes back
    bool failed_ = false;
    std::string reason_;
    FLAC__int32 piece_[2 * FLAC_PIECE_SAMPLES];
};

FLAC__StreamEncoderWriteStatus flac_write(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                          uint32_t /*samples*/, uint32_t /*frame*/, void* data) {
    return static_cast<FlacSoundFile*>(data)->write(buffer, bytes);
}

FLAC__StreamEncoderSeekStatus flac_seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
    return static_cast<FlacSoundFile*>(data)->seek(offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                           : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

FLAC__StreamEncoderTellStatus flac_tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<FlacSoundFile*>(data)->tell();
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// 16-bit samples as the encoder takes them, eight at a time where it can (a run the compiler turns
// into a few vector instructions).
void widen_samples(const uint8_t* pcm, size_t count, FLAC__int32* to) {
    constexpr size_t RUN = 8;
    size_t i = 0;
    for (; i + RUN <= count; i += RUN) {
        int16_t run[RUN];
        memcpy(run, pcm + 2 * i, sizeof run);
        for (size_t k = 0; k < RUN; k++)
            to[i + k] = run[k];
    }
    for (; i < count; i++) {
        int16_t value;
        memcpy(&value, pcm + 2 * i, sizeof value);
        to[i] = value;
    }
}

bool add_comment(FLAC__StreamMetadata* tags, const char* name, const char* value) {
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    return FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name, value) &&
           FLAC__metadata_object_vorbiscomment_append_comment(tags, entry, false);
}

// The file's Vorbis comments (sound_tags.cpp).
FLAC__StreamMetadata* make_tags(const Worker& worker, SoundPart part, const SoundShape& shape) {
    FLAC__StreamMetadata* tags = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (tags == nullptr)
        return nullptr;
    for (const SoundTag& tag : sound_file_tags(worker, part, shape))
        if (!add_comment(tags, tag.name, tag.value.c_str())) {
            FLAC__metadata_object_delete(tags);
            return nullptr;
        }
    return tags;
}

}  // namespace

FLAC__StreamEncoderWriteStatus FlacSoundFile::write(const FLAC__byte* buffer, size_t bytes) {
    if (failed_)
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    int result = 0;
    if (position_ == written_) {
        result = output_write(worker_, buffer, bytes);
        written_ += bytes;
    } else if (position_ + bytes <= written_) {
        result = output_rewrite_at(worker_, position_, buffer, bytes);
    } else {
        result = -1;  // the encoder goes back only over what it wrote
    }
    position_ += bytes;
    if (result < 0) {
        failed_ = true;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

bool FlacSoundFile::seek(uint64_t offset) {
    if (offset > written_)
        return false;
    position_ = offset;
    return true;
}

const char* FlacSoundFile::start_encoder(const SoundShape& shape) {
    // A rate that a frame header cannot name is written into STREAMINFO only, outside the subset.
    const bool subset = FLAC__format_sample_rate_is_subset(shape.rate);
    if (!FLAC__stream_encoder_set_channels(encoder_, static_cast<uint32_t>(shape.channels)) ||
        !FLAC__stream_encoder_set_bits_per_sample(encoder_, FLAC_BITS) ||
        !FLAC__stream_encoder_set_sample_rate(encoder_, shape.rate) ||
        !FLAC__stream_encoder_set_compression_level(encoder_, static_cast<uint32_t>(workspace.flac_level)) ||
        !FLAC__stream_encoder_set_streamable_subset(encoder_, subset) ||
        !FLAC__stream_encoder_set_total_samples_estimate(encoder_, shape.samples) ||
        !FLAC__stream_encoder_set_metadata(encoder_, &tags_, 1))
        return "libFLAC: the encoder refuses the stream's settings";
    const FLAC__StreamEncoderInitStatus status =
        FLAC__stream_encoder_init_stream(encoder_, flac_write, flac_seek, flac_tell, nullptr, this);
    if (status == FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return nullptr;
    reason_ = std::string("libFLAC: ") + FLAC__StreamEncoderInitStatusString[status];
    if (status == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR)
        reason_ += std::string(", ") + FLAC__stream_encoder_get_resolved_state_string(encoder_);
    return reason_.c_str();
}

// What the encoder would still write on being freed goes nowhere.
void FlacSoundFile::release() {
    failed_ = true;
    if (encoder_ != nullptr)
        FLAC__stream_encoder_delete(encoder_);
    if (tags_ != nullptr)
        FLAC__metadata_object_delete(tags_);
    encoder_ = nullptr;
    tags_ = nullptr;
}

FlacSoundFile::~FlacSoundFile() {
    if (open_)
        end(true);
    release();
}

int FlacSoundFile::begin(const char* base_name, SoundPart part, const SoundShape& shape) {
    release();
    char path[PATH_CAPACITY];
    if (output_claim_path(worker_, base_name, -1, sound_file_extension(AUDIO_FLAC, part), path, sizeof path) < 0 ||
        output_create(worker_, path) < 0)
        return -1;
    // The samples are counted as they are fed.
    output_set_facts(worker_, sound_file_facts({0, shape.rate, shape.channels, shape.loop}));
    channels_ = shape.channels;
    written_ = 0;
    position_ = 0;
    failed_ = false;
    encoder_ = FLAC__stream_encoder_new();
    tags_ = encoder_ != nullptr ? make_tags(worker_, part, shape) : nullptr;
    const char* refusal = encoder_ == nullptr ? "libFLAC: no memory for its encoder"
                          : tags_ == nullptr  ? "libFLAC: the Vorbis comments cannot be made"
                                              : start_encoder(shape);
    if (refusal != nullptr) {
        output_note_writer_refusal(worker_, refusal);
        release();
        output_close(worker_, true);
        return -1;
    }
    open_ = true;
    return 0;
}

int FlacSoundFile::append(const uint8_t* pcm, size_t bytes) {
    if (!open_)
        return -1;
    const size_t channels = static_cast<size_t>(channels_);
    size_t samples = bytes / (2 * channels);
    worker_.output.facts.sound.samples += samples;
    while (samples > 0 && !failed_) {
        const size_t take = samples < FLAC_PIECE_SAMPLES ? samples : FLAC_PIECE_SAMPLES;
        widen_samples(pcm, take * channels, piece_);
        if (!FLAC__stream_encoder_process_interleaved(encoder_, piece_, static_cast<uint32_t>(take)))
            refused();
        pcm += 2 * take * channels;
        samples -= take;
    }
    return failed_ ? -1 : 0;
}

int FlacSoundFile::end(bool failed) {
    if (!open_)
        return -1;
    open_ = false;
    // Finishing writes the last frame and goes back for STREAMINFO; a failed file is only freed.
    if (!failed && !failed_ && !FLAC__stream_encoder_finish(encoder_))
        refused();
    failed = failed || failed_;
    release();
    return output_close(worker_, failed) < 0 ? -1 : 0;
}

void FlacSoundFile::refused() {
    // A write of ours that failed has named its failure already; the encoder's own is named here.
    if (!failed_) {
        reason_ = std::string("libFLAC: ") + FLAC__stream_encoder_get_resolved_state_string(encoder_);
        output_note_writer_refusal(worker_, reason_.c_str());
    }
    failed_ = true;
}

std::unique_ptr<SoundFile> flac_sound_file(Worker& worker) {
    return std::unique_ptr<SoundFile>(new (std::nothrow) FlacSoundFile(worker));
}
