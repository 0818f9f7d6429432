// Decoded streams into sound files of the job's format (sound_file.h): an ADX stream in bounded
// pieces (loop_output.h), an AHX stream whole in the PCM buffer when it fits it and in pieces of it
// when it is longer, so a stream of any length comes out with the memory of one buffer at most.
#include <algorithm>
#include <cinttypes>

#include "common/member_facts.h"
#include "common/output_file.h"
#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "sound/adx_source.h"
#include "sound/loop_output.h"
#include "sound/sound.h"
#include "sound/sound_file.h"

namespace {

int skip_too_long(Worker& worker, uint64_t pcm_bytes) {
    return report_skip(worker, -1, "%" PRIu64 " bytes of samples are more than a WAV file can hold", pcm_bytes);
}

// A rate the header cannot state gives no file: a rate of 0 says no time, and a byte rate that wrapped
// would tell a player another speed.
int skip_rate(Worker& worker, uint32_t rate, int channels) {
    if (rate == 0)
        return report_skip(worker, -1, "a sample rate of 0 Hz, which a WAV file cannot state");
    return report_skip(worker, -1,
                       "a sample rate of %" PRIu32 " Hz, whose byte rate at %d channel%s is more than a WAV file can state",
                       rate, channels, channels == 1 ? "" : "s");
}

// A job that describes: the stream's facts, and the names its files would take unless it is skipped:
// with --loop-parts a looping stream's intro (when the loop does not start it), loop, and outro (when
// samples follow the loop).
int describe_stream(Worker& worker, const SoundFacts& sound, uint64_t pcm_bytes, const char* base_name) {
    MemberFacts& facts = *worker.member_facts;
    facts.kind = sound.format;
    facts.sound = sound;
    const int format = workspace.audio_format;
    char reason[128];
    if (format == AUDIO_WAV && !wav_states_rate(sound.rate, sound.channels))
        return skip_rate(worker, sound.rate, sound.channels);
    if (format == AUDIO_WAV && pcm_bytes > wav_pcm_limit(sound.loop && workspace.write_loops))
        return skip_too_long(worker, pcm_bytes);
    if (const char* refusal = sound_file_refusal(format, {sound.samples, sound.rate, sound.channels, {}}, reason,
                                                 sizeof reason))
        return report_skip(worker, -1, "%s", refusal);
    char path[PATH_CAPACITY];
    // Each file it would write counts as a conversion counts it.
    if (!sound.loop || !workspace.loop_settings.parts)
        return output_count_file(worker) < 0
                   ? -1
                   : output_claim_path(worker, base_name, -1, sound_file_extension(format, SoundPart::WHOLE), path,
                                       sizeof path);
    if (sound.loop_start > 0 &&
        (output_count_file(worker) < 0 ||
         output_claim_path(worker, base_name, -1, sound_file_extension(format, SoundPart::INTRO), path, sizeof path) < 0))
        return -1;
    if (output_count_file(worker) < 0 ||
        output_claim_path(worker, base_name, -1, sound_file_extension(format, SoundPart::LOOP), path, sizeof path) < 0)
        return -1;
    if (sound.loop_end >= sound.samples)
        return 0;
    return output_count_file(worker) < 0
               ? -1
               : output_claim_path(worker, base_name, -1, sound_file_extension(format, SoundPart::OUTRO), path, sizeof path);
}

// Decodes an AHX stream on from where reader and decoder stand, piece by piece into pcm_buffer
// (WORK_BUFFER_BYTES), and hands each piece's count of samples to take, until the stream ends, a piece
// holds none, or take returns other than 0, which is then returned (0 otherwise).
template <typename Take>
int each_ahx_piece(BitReader& reader, AhxDecoder& decoder, AhxFrameHeader& header, uint8_t* pcm_buffer, Take take) {
    while (!decoder.ended) {
        const int piece = decode_ahx_piece(reader, decoder, header, pcm_buffer, WORK_BUFFER_BYTES);
        if (piece <= 0)
            return 0;
        if (const int result = take(piece); result != 0)
            return result;
    }
    return 0;
}

// The rest of an AHX stream as one file of the job's format, in one pass, each piece written as it
// is decoded: its count of samples is learnt at the end (a WAV header's sizes are stated then).
// first: the samples of the stream's first piece, decoded into pcm_buffer already (0: none yet).
int ahx_write_in_one_pass(Worker& worker, BitReader& reader, AhxDecoder& decoder, AhxFrameHeader& header,
                          uint8_t* pcm_buffer, int first, uint32_t rate, const char* base_name) {
    const SoundShape shape = {0, rate, 1, {}};
    char reason[128];
    if (const char* refusal = sound_file_refusal(workspace.audio_format, shape, reason, sizeof reason))
        return report_skip(worker, -1, "%s", refusal);
    const std::unique_ptr<SoundFile> file = sound_file_for(worker);
    if (file == nullptr || file->begin(base_name, SoundPart::WHOLE, shape) < 0)
        return -1;
    int result = first > 0 ? file->append(pcm_buffer, 2 * static_cast<size_t>(first)) : 0;
    if (result == 0)
        result = each_ahx_piece(reader, decoder, header, pcm_buffer, [&](int piece) {
            const int appended = file->append(pcm_buffer, 2 * static_cast<size_t>(piece));
            worker.commit->member_part(worker, std::min<size_t>(reader.byte_pos, reader.size), reader.size,
                                       PartUnit::STREAM);
            return appended;
        });
    return file->end(result < 0 || workspace.stop_requested) < 0 ? -1 : 0;
}

// The samples of a stream as one file of the job's format, of a shape known before the first.
int write_whole(Worker& worker, const uint8_t* pcm, uint64_t samples, uint32_t rate, const char* base_name) {
    const std::unique_ptr<SoundFile> file = sound_file_for(worker);
    if (file == nullptr || file->begin(base_name, SoundPart::WHOLE, {samples, rate, 1, {}}) < 0)
        return -1;
    const int result = file->append(pcm, 2 * static_cast<size_t>(samples));
    return file->end(result < 0) < 0 ? -1 : 0;
}

}  // namespace

int write_adx_stream(Worker& worker, AdxSource& source, uint8_t* pcm_buffer, int32_t total_samples,
                  int channel_count, int weight1, int weight2, uint32_t rate, const char* base_name,
                  const AdxLoop& header_loop) {
    // Any channel count but 1 is decoded as a left and a right channel, and written as two, so the
    // file plays as the samples are laid out.
    const uint64_t channels = channel_count == 1 ? 1 : 2;
    const int wav_channels = static_cast<int>(channels);
    // Whole frames (frame pairs for two channels), as many as the header asks for and the data hold.
    const uint64_t asked = total_samples <= 0 ? 0 : (static_cast<uint64_t>(total_samples) + 31) / ADX_FRAME_SAMPLES;
    const uint64_t frames = std::min<uint64_t>(asked, source.size() / (ADX_FRAME_BYTES * channels));
    const uint64_t pcm_bytes = frames * ADX_FRAME_SAMPLES * 2 * channels;
    const WavLoop in_samples = wav_loop_within(header_loop, frames * ADX_FRAME_SAMPLES);
    if (worker.member_facts != nullptr) {
        const SoundFacts sound = {"ADX", rate, wav_channels, frames * ADX_FRAME_SAMPLES, in_samples.present,
                                  in_samples.start, in_samples.present ? in_samples.end + 1 : 0};
        return describe_stream(worker, sound, pcm_bytes, base_name);
    }
    if (workspace.audio_format == AUDIO_WAV && !wav_states_rate(rate, wav_channels))
        return skip_rate(worker, rate, wav_channels);
    return adx_write_sound_files(worker, {source, channel_count, weight1, weight2, rate, channels, frames}, pcm_buffer,
                                 base_name, in_samples);
}

int write_ahx_stream(Worker& worker, const uint8_t* data, size_t data_bytes, uint8_t* pcm_buffer, uint32_t rate,
                  const char* base_name) {
    // Described, the stream's samples are still counted.
    const bool counted_at_end = workspace.audio_format != AUDIO_WAV;  // FLAC and Ogg Vorbis
    if (!counted_at_end && !wav_states_rate(rate, 1) && worker.member_facts == nullptr)
        return skip_rate(worker, rate, 1);
    BitReader reader;
    bit_reader_init(reader, data, data_bytes);
    AhxDecoder decoder;
    AhxFrameHeader header;
    // A FLAC or Ogg Vorbis file learns its count at the end: written in one pass from the start.
    if (counted_at_end && worker.member_facts == nullptr)
        return ahx_write_in_one_pass(worker, reader, decoder, header, pcm_buffer, 0, rate, base_name);
    const int first = decode_ahx_piece(reader, decoder, header, pcm_buffer, WORK_BUFFER_BYTES);
    if (decoder.ended && worker.member_facts == nullptr)
        return write_whole(worker, pcm_buffer, static_cast<uint64_t>(first), rate, base_name);

    // Longer than the buffer. A stream whose samples cannot pass what a WAV file holds (each frame
    // takes at least its 32-bit header) is written in one pass, its header's sizes stated at the end;
    // a longer one, and one described, is counted first, so one too long is skipped before any file.
    const uint64_t most_frames = data_bytes / 4 + 1;
    if (worker.member_facts == nullptr && 2 * AHX_FRAME_SAMPLES * most_frames <= WAV_PCM_LIMIT)
        return ahx_write_in_one_pass(worker, reader, decoder, header, pcm_buffer, first, rate, base_name);
    uint64_t samples = static_cast<uint64_t>(first);
    if (!workspace.stop_requested)
        each_ahx_piece(reader, decoder, header, pcm_buffer, [&](int more) {
            samples += static_cast<uint64_t>(more);
            // Counting is the first half of the member's own progress, writing the second.
            worker.commit->member_part(worker, std::min<size_t>(reader.byte_pos, data_bytes), 2 * uint64_t{data_bytes},
                                       PartUnit::STREAM);
            return workspace.stop_requested ? 1 : 0;
        });
    if (workspace.stop_requested)
        return -1;
    if (worker.member_facts != nullptr)
        return describe_stream(worker, {"AHX", rate, 1, samples}, 2 * samples, base_name);
    if (2 * samples > WAV_PCM_LIMIT)
        return skip_too_long(worker, 2 * samples);
    const std::unique_ptr<SoundFile> file = sound_file_for(worker);
    if (file == nullptr || file->begin(base_name, SoundPart::WHOLE, {samples, rate, 1, {}}) < 0)
        return -1;
    bit_reader_init(reader, data, data_bytes);
    decoder = AhxDecoder{};
    uint64_t written = 0;
    const int result = each_ahx_piece(reader, decoder, header, pcm_buffer, [&](int piece) {
        const int appended = file->append(pcm_buffer, 2 * static_cast<size_t>(piece));
        written += static_cast<uint64_t>(piece);
        worker.commit->member_part(worker, data_bytes + std::min<size_t>(reader.byte_pos, data_bytes),
                                   2 * uint64_t{data_bytes}, PartUnit::STREAM);
        return appended;
    });
    // A file shorter than its header says is no file.
    return file->end(result < 0 || written != samples) < 0 ? -1 : 0;
}

WavLoop wav_loop_within(const AdxLoop& loop, uint64_t samples) {
    // The header's end is one past the loop's last sample; an end past the samples is clipped to them.
    const uint64_t end = loop.end < samples ? loop.end : samples;
    if (!loop.present || end <= loop.start)
        return {};
    return {true, loop.start, static_cast<uint32_t>(end - 1)};
}

int convert_sound_stream(Worker& worker, const uint8_t* stream, uint8_t* pcm_buffer, uint32_t size, const char* base_name) {
    const StreamHeader header = read_stream_header(stream, size);
    const uint8_t* data = stream + header.data_offset;
    const size_t data_bytes = size - header.data_offset;
    if (header.kind == StreamKind::AHX)
        return write_ahx_stream(worker, data, data_bytes, pcm_buffer, header.rate, base_name);
    if (header.kind != StreamKind::ADX)
        return 0;
    AdxSource source(data, data_bytes);
    const AdxWeights weights = adx_prediction_weights(header.rate, header.highpass);
    return write_adx_stream(worker, source, pcm_buffer, header.total_samples, header.channel_count, weights.weight1,
                         weights.weight2, header.rate, base_name, header.loop);
}

int convert_adx_from_image(Worker& worker, const StreamHeader& header, uint8_t* buffer, size_t capacity,
                           uint8_t* pcm_buffer, const char* base_name, bool* read_failed) {
    AdxSource source(worker.member, header.data_offset, buffer, capacity);
    const AdxWeights weights = adx_prediction_weights(header.rate, header.highpass);
    const int result = write_adx_stream(worker, source, pcm_buffer, header.total_samples, header.channel_count,
                                     weights.weight1, weights.weight2, header.rate, base_name, header.loop);
    *read_failed = source.read_failed();
    return source.read_failed() ? -1 : result;
}
