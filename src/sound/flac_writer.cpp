// The FLAC writer: libFLAC's stream encoder at level 5, its bytes through the output file, the
// STREAMINFO it completes at the end (MD5, frame sizes) written back over the first one.
#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/output_file.h"
#include "common/version.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "sound/sound_file.h"

namespace {

constexpr unsigned FLAC_LEVEL = 5;
constexpr unsigned FLAC_BITS = 16;
// Samples per channel handed to the encoder at once: its block size at level 5.
constexpr size_t FLAC_PIECE_SAMPLES = 4096;

}  // namespace

struct FlacFile {
    Worker* worker = nullptr;
    FLAC__StreamEncoder* encoder = nullptr;
    FLAC__StreamMetadata* tags = nullptr;
    int channels = 1;
    uint64_t written = 0;   // bytes the file holds
    uint64_t position = 0;  // where the encoder writes next: before written when it goes back
    bool failed = false;
    FLAC__int32 piece[2 * FLAC_PIECE_SAMPLES];
};

namespace {

FLAC__StreamEncoderWriteStatus flac_write(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                          uint32_t /*samples*/, uint32_t /*frame*/, void* data) {
    FlacFile& file = *static_cast<FlacFile*>(data);
    if (file.failed)
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    int result = 0;
    if (file.position == file.written) {
        result = output_write(*file.worker, buffer, bytes);
        file.written += bytes;
    } else if (file.position + bytes <= file.written) {
        result = output_rewrite_at(*file.worker, file.position, buffer, bytes);
    } else {
        result = -1;  // the encoder goes back only over what it wrote
    }
    file.position += bytes;
    if (result < 0) {
        file.failed = true;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus flac_seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
    FlacFile& file = *static_cast<FlacFile*>(data);
    if (offset > file.written)
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    file.position = offset;
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus flac_tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<FlacFile*>(data)->position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

bool add_comment(FLAC__StreamMetadata* tags, const char* name, const char* value) {
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    return FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name, value) &&
           FLAC__metadata_object_vorbiscomment_append_comment(tags, entry, false);
}

// The member's name: its path on the disc after the last "/".
const char* member_title(const Worker& worker) {
    const char* slash = strrchr(worker.member.path, '/');
    return slash != nullptr ? slash + 1 : worker.member.path;
}

// TITLE, ALBUM, ENCODER, and the loop as its first sample and its length in samples.
FLAC__StreamMetadata* make_tags(const Worker& worker, const SoundShape& shape) {
    FLAC__StreamMetadata* tags = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (tags == nullptr)
        return nullptr;
    const std::string encoder = std::string("vessaryn-convert ") + VESSARYN_VERSION;
    bool made = add_comment(tags, "TITLE", member_title(worker)) &&
                add_comment(tags, "ALBUM", workspace.image_name.c_str()) &&
                add_comment(tags, "ENCODER", encoder.c_str());
    if (made && shape.loop.present) {
        char start[24];
        char length[24];
        snprintf(start, sizeof start, "%" PRIu32, shape.loop.start);
        snprintf(length, sizeof length, "%" PRIu64, uint64_t{shape.loop.end} - shape.loop.start + 1);
        made = add_comment(tags, "LOOPSTART", start) && add_comment(tags, "LOOPLENGTH", length);
    }
    if (!made) {
        FLAC__metadata_object_delete(tags);
        return nullptr;
    }
    return tags;
}

void free_file(FlacFile* file) {
    if (file->encoder != nullptr)
        FLAC__stream_encoder_delete(file->encoder);
    if (file->tags != nullptr)
        FLAC__metadata_object_delete(file->tags);
    delete file;
}

bool start_encoder(FlacFile& file, const SoundShape& shape) {
    FLAC__StreamEncoder* encoder = file.encoder;
    const uint32_t rate = shape.rate;
    // A rate that a frame header cannot name is written into STREAMINFO only, outside the subset.
    const bool subset = FLAC__format_sample_rate_is_subset(rate);
    if (!FLAC__stream_encoder_set_channels(encoder, static_cast<uint32_t>(shape.channels)) ||
        !FLAC__stream_encoder_set_bits_per_sample(encoder, FLAC_BITS) ||
        !FLAC__stream_encoder_set_sample_rate(encoder, rate) ||
        !FLAC__stream_encoder_set_compression_level(encoder, FLAC_LEVEL) ||
        !FLAC__stream_encoder_set_streamable_subset(encoder, subset) ||
        !FLAC__stream_encoder_set_total_samples_estimate(encoder, shape.samples) ||
        !FLAC__stream_encoder_set_metadata(encoder, &file.tags, 1))
        return false;
    return FLAC__stream_encoder_init_stream(encoder, flac_write, flac_seek, flac_tell, nullptr, &file) ==
           FLAC__STREAM_ENCODER_INIT_STATUS_OK;
}

}  // namespace

FlacFile* flac_begin(Worker& worker, const char* base_name, const char* extension, const SoundShape& shape) {
    char path[PATH_CAPACITY];
    if (output_claim_path(worker, base_name, -1, extension, path, sizeof path) < 0 || output_create(worker, path) < 0)
        return nullptr;
    FlacFile* file = new (std::nothrow) FlacFile;
    if (file != nullptr) {
        file->worker = &worker;
        file->channels = shape.channels;
        file->encoder = FLAC__stream_encoder_new();
        file->tags = file->encoder != nullptr ? make_tags(worker, shape) : nullptr;
    }
    if (file == nullptr || file->tags == nullptr || !start_encoder(*file, shape)) {
        if (file != nullptr) {
            file->failed = true;
            free_file(file);
        }
        output_close(worker, true);
        return nullptr;
    }
    return file;
}

int flac_append(FlacFile* file, const uint8_t* pcm, size_t bytes) {
    const size_t channels = static_cast<size_t>(file->channels);
    size_t samples = bytes / (2 * channels);
    while (samples > 0 && !file->failed) {
        const size_t take = samples < FLAC_PIECE_SAMPLES ? samples : FLAC_PIECE_SAMPLES;
        for (size_t i = 0; i < take * channels; i++) {
            int16_t value;
            memcpy(&value, pcm + 2 * i, sizeof value);
            file->piece[i] = value;
        }
        if (!FLAC__stream_encoder_process_interleaved(file->encoder, file->piece, static_cast<uint32_t>(take)))
            file->failed = true;
        pcm += 2 * take * channels;
        samples -= take;
    }
    return file->failed ? -1 : 0;
}

int flac_end(FlacFile* file, bool failed) {
    Worker& worker = *file->worker;
    // Finishing writes the last frame and goes back for STREAMINFO; a failed file is only freed.
    if (!failed && !file->failed && !FLAC__stream_encoder_finish(file->encoder))
        file->failed = true;
    failed = failed || file->failed;
    file->failed = true;  // what the encoder would still write on being freed goes nowhere
    free_file(file);
    return output_close(worker, failed) < 0 ? -1 : 0;
}
