// The WAV writer: a 44-byte RIFF WAVE header, then the PCM bytes as they stand, then a smpl chunk
// when the stream loops.
#include <array>

#include "common/output_file.h"
#include "common/worker.h"
#include "common/workspace.h"
#include "sound/sound.h"
#include "sound/sound_file.h"

namespace {

constexpr size_t WAV_HEADER_BYTES = 44;

// The fixed fields in place; the six varying ones are filled before each file.
constexpr std::array<uint8_t, WAV_HEADER_BYTES> WAV_TEMPLATE = {
    'R', 'I', 'F', 'F', 0, 0, 0, 0,  // 0(4): "RIFF"; 4(4): bytes + 36
    'W', 'A', 'V', 'E',              // 8(4): form type
    'f', 'm', 't', ' ', 16, 0, 0, 0, // 12(4): "fmt "; 16(4): format chunk size 16
    1, 0, 0, 0,                      // 20(2): format tag 1 (PCM); 22(2): channel count
    0, 0, 0, 0,                      // 24(4): sample rate
    0, 0, 0, 0,                      // 28(4): byte rate
    0, 0, 16, 0,                     // 32(2): block alignment; 34(2): 16 bits per sample
    'd', 'a', 't', 'a', 0, 0, 0, 0,  // 36(4): "data"; 40(4): data size
};

// The sampler chunk with one loop: 8 bytes of chunk header, 36 of sampler fields, 24 of the loop;
// offsets from the chunk's start, fields not named here 0.
constexpr size_t SMPL_CHUNK_BYTES = WAV_SMPL_CHUNK_BYTES;
constexpr size_t SMPL_SAMPLE_PERIOD = 16;  // nanoseconds per sample
constexpr size_t SMPL_UNITY_NOTE = 20;     // MIDI note 60: played as recorded
constexpr size_t SMPL_LOOP_COUNT = 36;
constexpr size_t SMPL_LOOP_START = 52;     // the loop: 44(4) cue point, 48(4) type 0 (forward)
constexpr size_t SMPL_LOOP_END = 56;       // 60(4) fraction, 64(4) play count 0 (for ever)

template <size_t N>
void wav_put_u32(std::array<uint8_t, N>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; i++)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

using WavHeader = std::array<uint8_t, WAV_HEADER_BYTES>;

uint32_t wav_loop_bytes(const WavLoop& loop) {
    return loop.present ? SMPL_CHUNK_BYTES : 0;
}

int wav_write_loop(Worker& worker, const WavLoop& loop, uint32_t rate) {
    if (!loop.present)
        return 0;
    std::array<uint8_t, SMPL_CHUNK_BYTES> chunk = {'s', 'm', 'p', 'l'};
    wav_put_u32(chunk, 4, SMPL_CHUNK_BYTES - 8);
    wav_put_u32(chunk, SMPL_SAMPLE_PERIOD, rate > 0 ? 1000000000u / rate : 0);
    wav_put_u32(chunk, SMPL_UNITY_NOTE, 60);
    wav_put_u32(chunk, SMPL_LOOP_COUNT, 1);
    wav_put_u32(chunk, SMPL_LOOP_START, loop.start);
    wav_put_u32(chunk, SMPL_LOOP_END, loop.end);
    return output_write(worker, chunk.data(), chunk.size());
}

// The header of one file, on the writer's stack.
WavHeader wav_fill_header(uint32_t bytes, uint32_t rate, int channels, const WavLoop& loop) {
    WavHeader wav_header = WAV_TEMPLATE;
    const uint32_t block_align = 2 * static_cast<uint32_t>(channels);
    wav_put_u32(wav_header, 4, bytes + 36 + wav_loop_bytes(loop));
    wav_header[22] = static_cast<uint8_t>(channels);
    wav_put_u32(wav_header, 24, rate);
    wav_put_u32(wav_header, 28, rate * block_align);
    wav_header[32] = static_cast<uint8_t>(block_align);
    wav_put_u32(wav_header, 40, bytes);
    return wav_header;
}

int write_wav_body(Worker& worker, const uint8_t* pcm, uint32_t bytes, uint32_t rate, int channels, const WavLoop& loop) {
    const WavHeader wav_header = wav_fill_header(bytes, rate, channels, loop);
    if (output_write(worker, wav_header.data(), wav_header.size()) < 0 || output_write(worker, pcm, bytes) < 0)
        return -1;
    return wav_write_loop(worker, loop, rate);
}

// What a file of bytes of PCM at rate and channels holds, its loop marked in its smpl chunk.
WrittenFacts wav_facts(uint32_t bytes, uint32_t rate, int channels, const WavLoop& loop) {
    return sound_file_facts({bytes / (2 * static_cast<uint64_t>(channels > 0 ? channels : 1)), rate, channels, loop});
}

// The file base_name, index and extension: made with its header for bytes of PCM.
int wav_begin_as(Worker& worker, uint32_t bytes, const char* base_name, int index, const char* extension, uint32_t rate,
                 int channels, const WavLoop& loop) {
    char path[PATH_CAPACITY];
    if (output_claim_path(worker, base_name, index, extension, path, sizeof path) < 0 || output_create(worker, path) < 0)
        return -1;
    output_set_facts(worker, wav_facts(bytes, rate, channels, loop));
    const WavHeader wav_header = wav_fill_header(bytes, rate, channels, loop);
    if (output_write(worker, wav_header.data(), wav_header.size()) < 0) {
        output_close(worker, true);
        return -1;
    }
    return 0;
}

}  // namespace

bool wav_states_rate(uint32_t rate, int channels) {
    return rate != 0 && uint64_t{rate} * 2 * static_cast<uint64_t>(channels) <= UINT32_MAX;
}

int write_wav(Worker& worker, const uint8_t* pcm, uint32_t bytes, const char* base_name, int index, uint32_t rate,
              int channels, const WavLoop& loop) {
    char path[PATH_CAPACITY];
    if (output_claim_path(worker, base_name, index, ".WAV", path, sizeof path) < 0 || output_create(worker, path) < 0)
        return -1;
    output_set_facts(worker, wav_facts(bytes, rate, channels, loop));
    int result = write_wav_body(worker, pcm, bytes, rate, channels, loop);
    return output_close(worker, result < 0) < 0 ? -1 : 0;
}

int wav_begin_named(Worker& worker, uint32_t bytes, const char* base_name, const char* extension, uint32_t rate,
                    int channels, const WavLoop& loop) {
    return wav_begin_as(worker, bytes, base_name, -1, extension, rate, channels, loop);
}

int wav_append(Worker& worker, const uint8_t* pcm, size_t bytes) {
    return output_write(worker, pcm, bytes);
}

int wav_restate_size(Worker& worker, uint32_t bytes) {
    WrittenSound& sound = worker.output.facts.sound;
    sound.samples = bytes / (2 * static_cast<uint32_t>(sound.channels > 0 ? sound.channels : 1));
    const WavHeader wav_header = wav_fill_header(bytes, 0, 1, {});
    // 4(4): bytes + 36; 40(4): bytes
    return output_rewrite_at(worker, 4, wav_header.data() + 4, 4) < 0 ||
                   output_rewrite_at(worker, 40, wav_header.data() + 40, 4) < 0
               ? -1
               : 0;
}

int wav_end(Worker& worker, bool failed, const WavLoop& loop, uint32_t rate) {
    if (!failed && wav_write_loop(worker, loop, rate) < 0)
        failed = true;
    return output_close(worker, failed) < 0 ? -1 : 0;
}
