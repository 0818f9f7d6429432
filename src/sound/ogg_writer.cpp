// The Ogg Vorbis writer: libvorbis's encoder at the job's quality, its packets paged by libogg, the
// pages through the output file. The encoder is told the last sample when the samples end, so the
// last page's granule position is the stream's sample count and decoders give exactly its samples.
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/output_file.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "sound/sound_file.h"

namespace {

// Samples per channel handed to the encoder at once.
constexpr size_t OGG_PIECE_SAMPLES = 4096;
// Every file is one logical stream; a fixed serial number keeps the bytes the same from run to run.
constexpr int OGG_SERIAL = 0x56534e31;
constexpr float SAMPLE_SCALE = 1.0f / 32768.0f;

// One Ogg Vorbis file: the encoder's state and the pages' stream.
class OggSoundFile : public SoundFile {
public:
    explicit OggSoundFile(Worker& worker) : worker_(worker) {}
    ~OggSoundFile() override;
    int begin(const char* base_name, SoundPart part, const SoundShape& shape) override;
    int append(const uint8_t* pcm, size_t bytes) override;
    int end(bool failed) override;

private:
    bool start_encoder(const SoundShape& shape, SoundPart part);
    // Takes every packet the encoder has ready into pages, written as they fill (all at the end).
    bool drain(bool flush);
    bool write_page(const ogg_page& page);
    void release();

    Worker& worker_;
    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
    ogg_stream_state stream_;
    bool made_ = false;  // the structures above are initialised
    bool open_ = false;
    bool failed_ = false;
    int channels_ = 1;
};

bool OggSoundFile::write_page(const ogg_page& page) {
    if (output_write(worker_, page.header, static_cast<size_t>(page.header_len)) < 0 ||
        output_write(worker_, page.body, static_cast<size_t>(page.body_len)) < 0)
        failed_ = true;
    return !failed_;
}

bool OggSoundFile::drain(bool flush) {
    ogg_packet packet;
    while (!failed_ && vorbis_analysis_blockout(&dsp_, &block_) == 1) {
        if (vorbis_analysis(&block_, nullptr) != 0 || vorbis_bitrate_addblock(&block_) != 0)
            return !(failed_ = true);
        while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1) {
            if (ogg_stream_packetin(&stream_, &packet) != 0)
                return !(failed_ = true);
            ogg_page page;
            while (ogg_stream_pageout(&stream_, &page) != 0)
                if (!write_page(page))
                    return false;
        }
    }
    ogg_page page;
    while (flush && !failed_ && ogg_stream_flush(&stream_, &page) != 0)
        write_page(page);
    return !failed_;
}

bool OggSoundFile::start_encoder(const SoundShape& shape, SoundPart part) {
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
    made_ = true;
    if (vorbis_encode_init_vbr(&info_, shape.channels, static_cast<long>(shape.rate),
                               static_cast<float>(workspace.ogg_quality_hundredths) / 1000.0f) != 0)
        return false;
    for (const SoundTag& tag : sound_file_tags(worker_, part, shape))
        vorbis_comment_add_tag(&comment_, tag.name, tag.value.c_str());
    if (vorbis_analysis_init(&dsp_, &info_) != 0)
        return false;
    vorbis_block_init(&dsp_, &block_);
    ogg_stream_init(&stream_, OGG_SERIAL);
    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    if (vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comments, &codebooks) != 0)
        return false;
    // The headers on pages of their own, so the audio begins on a fresh page as the format asks.
    if (ogg_stream_packetin(&stream_, &identification) != 0 || ogg_stream_packetin(&stream_, &comments) != 0 ||
        ogg_stream_packetin(&stream_, &codebooks) != 0)
        return false;
    ogg_page page;
    while (ogg_stream_flush(&stream_, &page) != 0)
        if (!write_page(page))
            return false;
    return true;
}

void OggSoundFile::release() {
    if (!made_)
        return;
    made_ = false;
    ogg_stream_clear(&stream_);
    vorbis_block_clear(&block_);
    vorbis_dsp_clear(&dsp_);
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
}

OggSoundFile::~OggSoundFile() {
    if (open_)
        end(true);
    release();
}

int OggSoundFile::begin(const char* base_name, SoundPart part, const SoundShape& shape) {
    release();
    char path[PATH_CAPACITY];
    if (output_claim_path(worker_, base_name, -1, sound_file_extension(AUDIO_OGG, part), path, sizeof path) < 0 ||
        output_create(worker_, path) < 0)
        return -1;
    // The samples are counted as they are fed.
    output_set_facts(worker_, sound_file_facts({0, shape.rate, shape.channels, shape.loop}));
    channels_ = shape.channels;
    failed_ = false;
    // The states are zeroed first, so clearing what a failed start left half made is safe.
    memset(&info_, 0, sizeof info_);
    memset(&comment_, 0, sizeof comment_);
    memset(&dsp_, 0, sizeof dsp_);
    memset(&block_, 0, sizeof block_);
    memset(&stream_, 0, sizeof stream_);
    if (!start_encoder(shape, part)) {
        output_note_writer_refusal(worker_, "libvorbis: the encoder cannot be started");
        release();
        output_close(worker_, true);
        return -1;
    }
    open_ = true;
    return 0;
}

int OggSoundFile::append(const uint8_t* pcm, size_t bytes) {
    if (!open_)
        return -1;
    const size_t channels = static_cast<size_t>(channels_);
    size_t samples = bytes / (2 * channels);
    worker_.output.facts.sound.samples += samples;
    while (samples > 0 && !failed_) {
        const size_t take = samples < OGG_PIECE_SAMPLES ? samples : OGG_PIECE_SAMPLES;
        float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(take));
        for (size_t i = 0; i < take; i++)
            for (size_t c = 0; c < channels; c++) {
                int16_t value;
                memcpy(&value, pcm + 2 * (i * channels + c), sizeof value);
                buffer[c][i] = static_cast<float>(value) * SAMPLE_SCALE;
            }
        if (vorbis_analysis_wrote(&dsp_, static_cast<int>(take)) != 0)
            failed_ = true;
        drain(false);
        pcm += 2 * take * channels;
        samples -= take;
    }
    return failed_ ? -1 : 0;
}

int OggSoundFile::end(bool failed) {
    if (!open_)
        return -1;
    open_ = false;
    // No more samples: the encoder ends the stream, its last granule position the sample count.
    if (!failed && !failed_ && (vorbis_analysis_wrote(&dsp_, 0) != 0 || !drain(true)))
        failed_ = true;
    failed = failed || failed_;
    release();
    return output_close(worker_, failed) < 0 ? -1 : 0;
}

}  // namespace

std::unique_ptr<SoundFile> ogg_sound_file(Worker& worker) {
    return std::unique_ptr<SoundFile>(new (std::nothrow) OggSoundFile(worker));
}
