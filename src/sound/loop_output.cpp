// ADX streams through the sound file of the job's format: once as they are, rendered with their loop
// played again and faded, or as an intro and a loop apart. Decoded in pieces of ADX_PIECE_PCM_BYTES,
// so a file of any length takes the memory of one piece; every pass of the loop is decoded again from
// the prediction history the first pass had at the loop's start, so it is that pass sample for sample.
#include "sound/loop_output.h"

#include <algorithm>
#include <memory>

#include "common/skip_report.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "sound/loop_render.h"
#include "sound/sound_file.h"

namespace {

// The most samples per channel a file may be planned with: STREAMINFO's 36 bits, and the fade's
// arithmetic (loop_render.cpp) stays within 128 bits.
constexpr uint64_t RENDER_SAMPLE_LIMIT = uint64_t{1} << 36;

// Where the decoding stands: the next frame (a frame pair for two channels) and the prediction
// history it starts from.
struct AdxCursor {
    uint64_t frame = 0;
    AdxHistory history[2];
};

// One stream's decoding into one file: the cursor, the PCM buffer, and how far the file has come.
struct AdxEmitter {
    Worker& worker;
    const AdxStream& stream;
    uint8_t* pcm;
    SoundFile& file;
    AdxCursor cursor;
    uint64_t written = 0;       // samples per channel the file has had
    uint64_t member_done = 0;   // samples per channel of all the member's files: its own progress
    uint64_t member_samples = 0;
    uint64_t fade_start = 0;    // the file's first faded sample
    uint64_t fade_samples = 0;  // 0: no fade
    bool skipped = false;       // a file the format cannot hold was named as skipped

    size_t frame_bytes() const { return 2 * ADX_FRAME_SAMPLES * stream.channels; }

    // Decodes frames whole frames from the cursor into pcm with history; false when they are not all there.
    bool decode(uint64_t frames, AdxHistory* history) {
        const size_t data_bytes = frames * ADX_FRAME_BYTES * stream.channels;
        const uint8_t* data = stream.source.at(cursor.frame * ADX_FRAME_BYTES * stream.channels, data_bytes);
        if (data == nullptr)
            return false;
        const uint64_t samples = frames * ADX_FRAME_SAMPLES;
        const int values = adx_decode_on(data, data_bytes, pcm, frames * frame_bytes(),
                                         static_cast<int32_t>(samples), stream.channel_count, stream.weight1,
                                         stream.weight2, history);
        return static_cast<uint64_t>(values) == samples * stream.channels;
    }

    // The samples first to end (per channel) of what pcm holds from sample 0 on, faded where the
    // file's fade lies.
    int put(uint64_t first, uint64_t end) {
        uint8_t* from = pcm + 2 * first * stream.channels;
        const uint64_t count = end - first;
        if (fade_samples > 0 && written + count > fade_start) {
            const uint64_t skip = written < fade_start ? fade_start - written : 0;
            apply_fade(from + 2 * skip * stream.channels, count - skip, stream.channels, written + skip - fade_start,
                       fade_samples);
        }
        written += count;
        member_done += count;
        const int result = file.append(from, 2 * count * stream.channels);
        worker.commit->member_part(worker, member_done, member_samples, PartUnit::STREAM);
        return result;
    }

    // The stream's samples a to b (b excluded) into the file; the cursor stands at a's frame, and is
    // left at b's, with the history that frame starts from. 0, or -1.
    int emit(uint64_t a, uint64_t b) {
        const uint64_t piece_frames =
            std::min<uint64_t>(ADX_PIECE_PCM_BYTES / frame_bytes(), stream.source.capacity() / (ADX_FRAME_BYTES * stream.channels));
        const uint64_t whole_end = b / ADX_FRAME_SAMPLES;
        uint64_t position = a;
        while (cursor.frame < whole_end) {
            const uint64_t frames = std::min(whole_end - cursor.frame, piece_frames);
            const uint64_t first = cursor.frame * ADX_FRAME_SAMPLES;
            if (workspace.stop_requested || !decode(frames, cursor.history))
                return -1;
            cursor.frame += frames;
            if (put(position - first, frames * ADX_FRAME_SAMPLES) < 0)
                return -1;
            position = cursor.frame * ADX_FRAME_SAMPLES;
        }
        if (position == b)
            return 0;
        // A frame that b cuts: decoded from a copy of the history, so the cursor stays at its start.
        AdxHistory history[2] = {cursor.history[0], cursor.history[1]};
        const uint64_t first = cursor.frame * ADX_FRAME_SAMPLES;
        if (!decode(1, history))
            return -1;
        return put(position - first, b - first);
    }
};

SoundShape stream_shape(const AdxStream& stream, uint32_t rate, uint64_t samples, const WavLoop& loop) {
    SoundShape shape;
    shape.samples = samples;
    shape.rate = rate;
    shape.channels = static_cast<int>(stream.channels);
    shape.loop = loop;
    return shape;
}

// The loop a file marks: always in FLAC and Ogg Vorbis, in WAV with --loops.
WavLoop marked_loop(const WavLoop& loop, uint64_t samples) {
    if (workspace.audio_format == AUDIO_WAV && !workspace.write_loops)
        return {};
    return wav_loop_within(AdxLoop{loop.present, loop.start, loop.end + 1}, samples);
}

// Why the job's format cannot hold a file of this shape, into reason; nullptr when it can.
const char* shape_refusal(const SoundShape& shape, char* reason, size_t capacity) {
    return shape.samples > RENDER_SAMPLE_LIMIT ? "more samples than a sound file may hold"
                                               : sound_file_refusal(workspace.audio_format, shape, reason, capacity);
}

// Opens the file, or names the stream as skipped when the format cannot hold it (0, nothing written).
int begin_file(Worker& worker, SoundFile& file, const char* base_name, SoundPart part, const SoundShape& shape,
               bool* skipped) {
    char reason[128];
    *skipped = false;
    const char* refusal = shape_refusal(shape, reason, sizeof reason);
    if (refusal != nullptr) {
        *skipped = true;
        return report_skip(worker, -1, "%s", refusal);
    }
    return file.begin(base_name, part, shape);
}

// The stream's samples a to b as one file, from the cursor on: the emitter's cursor is left at b.
int write_range(Worker& worker, AdxEmitter& emitter, const char* base_name, SoundPart part, uint64_t a, uint64_t b,
                const WavLoop& loop) {
    const SoundShape shape = stream_shape(emitter.stream, emitter.stream.rate, b - a, loop);
    if (begin_file(worker, emitter.file, base_name, part, shape, &emitter.skipped) < 0 || emitter.skipped)
        return emitter.skipped ? 0 : -1;
    emitter.written = 0;
    const int result = emitter.emit(a, b);
    return emitter.file.end(result < 0) < 0 ? -1 : 0;
}

// The intro, one pass of the loop and the outro, each a file, together the stream sample for sample; a
// loop from the first sample has no intro, one to the stream's last sample no outro.
int write_parts(Worker& worker, AdxEmitter& emitter, const char* base_name, const WavLoop& loop) {
    const uint64_t samples = emitter.stream.frames * ADX_FRAME_SAMPLES;
    emitter.member_samples = samples;
    const uint64_t start = loop.start;
    const uint64_t end = uint64_t{loop.end} + 1;
    const WavLoop whole_file = marked_loop({true, 0, static_cast<uint32_t>(end - start - 1)}, end - start);
    // The stream is one skip when the format cannot hold any part, and then none is written.
    char reason[128];
    const char* refusal =
        start > 0 ? shape_refusal(stream_shape(emitter.stream, emitter.stream.rate, start, {}), reason, sizeof reason)
                  : nullptr;
    if (refusal == nullptr)
        refusal = shape_refusal(stream_shape(emitter.stream, emitter.stream.rate, end - start, whole_file), reason,
                                sizeof reason);
    if (refusal == nullptr && end < samples)
        refusal = shape_refusal(stream_shape(emitter.stream, emitter.stream.rate, samples - end, {}), reason,
                                sizeof reason);
    if (refusal != nullptr) {
        emitter.skipped = true;
        return report_skip(worker, -1, "%s", refusal);
    }
    if (start > 0 && write_range(worker, emitter, base_name, SoundPart::INTRO, 0, start, {}) < 0)
        return -1;
    // After the intro the cursor stands where the loop begins; without one, at the stream's start.
    if (write_range(worker, emitter, base_name, SoundPart::LOOP, start, end, whole_file) < 0)
        return -1;
    // After the loop it stands at the frame of the loop's end, with the history that frame starts from.
    return end < samples ? write_range(worker, emitter, base_name, SoundPart::OUTRO, end, samples, {}) : 0;
}

// The intro, the loop's passes and what follows them, as one file.
int write_rendered(Worker& worker, AdxEmitter& emitter, const char* base_name, const WavLoop& loop) {
    const LoopPlan plan =
        plan_loop_render(loop, emitter.stream.frames * ADX_FRAME_SAMPLES, emitter.stream.rate,
                         workspace.loop_settings);
    // The first pass is marked when it plays whole before the fade (a count below 1 may end it early).
    const bool whole_pass = plan.loop_start + plan.loop_length <= plan.total - plan.fade_samples;
    const SoundShape shape =
        stream_shape(emitter.stream, emitter.stream.rate, plan.total, whole_pass ? marked_loop(loop, plan.total) : WavLoop{});
    if (begin_file(worker, emitter.file, base_name, SoundPart::WHOLE, shape, &emitter.skipped) < 0 || emitter.skipped)
        return emitter.skipped ? 0 : -1;
    emitter.member_samples = plan.total;
    emitter.fade_samples = plan.fade_samples;
    emitter.fade_start = plan.total - plan.fade_samples;
    int result = emitter.emit(0, plan.loop_start);
    const AdxCursor loop_start = emitter.cursor;
    for (uint64_t left = plan.looped; left > 0 && result == 0;) {
        const uint64_t pass = std::min(left, plan.loop_length);
        emitter.cursor = loop_start;
        result = emitter.emit(plan.loop_start, plan.loop_start + pass);
        left -= pass;
    }
    // After whole passes the cursor stands at the frame after the loop's end, as the first pass left it.
    if (result == 0 && plan.tail > 0)
        result = emitter.emit(plan.tail_start, plan.tail_start + plan.tail);
    if (result == 0 && emitter.written != plan.total)
        result = -1;
    return emitter.file.end(result < 0) < 0 ? -1 : 0;
}

}  // namespace

int adx_write_sound_files(Worker& worker, const AdxStream& stream, uint8_t* pcm_buffer, const char* base_name,
                          const WavLoop& loop) {
    const std::unique_ptr<SoundFile> file = sound_file_for(worker);
    if (file == nullptr)
        return -1;
    AdxEmitter emitter{worker, stream, pcm_buffer, *file, {}};
    const LoopSettings& settings = workspace.loop_settings;
    if (loop.present && (settings.parts || settings.render)) {
        worker.file_role = settings.parts ? FileRole::LOOP_PART : FileRole::LOOP_RENDER;
        const int result = settings.parts ? write_parts(worker, emitter, base_name, loop)
                                          : write_rendered(worker, emitter, base_name, loop);
        worker.file_role = FileRole::SOUND;
        if (result == 0 && !emitter.skipped)
            worker.commit->looped_stream(worker);
        return result;
    }
    emitter.member_samples = stream.frames * ADX_FRAME_SAMPLES;
    return write_range(worker, emitter, base_name, SoundPart::WHOLE, 0, stream.frames * ADX_FRAME_SAMPLES,
                       marked_loop(loop, stream.frames * ADX_FRAME_SAMPLES));
}
