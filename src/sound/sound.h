// Sound conversion: ADX and AHX streams decoded to 16-bit PCM and written as WAV files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/bit_reader.h"
#include "sound/ahx_tables.h"

struct Worker;
class AdxSource;

// Bytes in one ADX frame: a 2-byte scale, then 32 four-bit samples.
constexpr size_t ADX_FRAME_BYTES = 18;
constexpr size_t ADX_FRAME_SAMPLES = 32;
// The most PCM an ADX stream is decoded into at a time, and the frames that give it: a worker
// touches about this much of its PCM buffer (and of its member buffer, for frames read from the
// image) whatever the stream's length, so many workers take little memory, and a piece stays in the
// processor's caches while it is written; each piece is still large enough that a call per piece
// costs nothing to speak of. The same for one channel or two: 64 PCM bytes per 18 frame bytes.
constexpr size_t ADX_PIECE_PCM_BYTES = size_t{1} << 20;
constexpr size_t ADX_PIECE_DATA_BYTES = ADX_PIECE_PCM_BYTES / (2 * ADX_FRAME_SAMPLES) * ADX_FRAME_BYTES;

// Recognises the size bytes at stream as an ADX or AHX stream by its shared header and "(c)CRI"
// text, decodes it into pcm_buffer (which holds WORK_BUFFER_BYTES, common/worker.h) and writes
// base_name.WAV.
// Returns 0 when the bytes are not a stream (nothing is written) or when the file was written
// whole; -1 when the file cannot be created or written.
int convert_sound_stream(Worker& worker, const uint8_t* stream, uint8_t* pcm_buffer, uint32_t size, const char* base_name);

// ADX: 18-byte frames of a 2-byte scale and 32 four-bit samples; one channel frame after frame,
// any other channel count as a left and a right frame in turn. Decodes whole frames from the
// data_bytes at data, as many as total_samples asks for and both data and the pcm_bytes of room at
// pcm hold, into little-endian 16-bit samples (two channels interleaved). Returns the 16-bit values
// written.
int decode_adx(const uint8_t* data, size_t data_bytes, uint8_t* pcm, size_t pcm_bytes, int32_t total_samples,
               int channel_count);
// The same with other prediction weights (in units of 2^-14) on the previous sample and the one
// before it; decode_adx uses the fixed 29,336 and 13,136. weight1 lies in 0 to 32,768, weight2 in 0
// to 16,384.
int adx_decode_weighted(const uint8_t* data, size_t data_bytes, uint8_t* pcm, size_t pcm_bytes,
                        int32_t total_samples, int channel_count, int weight1, int weight2);

// The prediction weights (over 2^14) of an ADX stream at rate Hz whose encoder's high-pass lies at
// highpass Hz: the fixed 29,336 and 13,136 at 44,100 Hz (and at a rate of 0), otherwise derived
// from the rate and the high-pass as the encoder derives them. convert_sound_stream decodes with these.
struct AdxWeights {
    int weight1;  // on the previous sample
    int weight2;  // on the one before it, subtracted
};
AdxWeights adx_prediction_weights(uint32_t rate, uint32_t highpass);
// The derivation itself, for any rate but 0: z = cos(2 pi highpass / rate), a = sqrt 2 - z,
// b = sqrt 2 - 1, c = (a - sqrt((a + b)(a - b))) / b; weight1 = 4 floor(8,192 c), weight2 =
// 4 ceil(4,096 c^2). At 44,100 Hz and 500 Hz it gives the fixed weights.
AdxWeights adx_derived_weights(uint32_t rate, uint32_t highpass);

// The two samples each channel's prediction goes on from.
struct AdxHistory {
    int s1 = 0;  // the previous output sample
    int s2 = 0;  // the one before it
};
// adx_decode_weighted going on from history[0] (left, or the one channel) and history[1] (right),
// which it leaves where the decoding ended: a long stream decodes in pieces as it would whole.
int adx_decode_on(const uint8_t* data, size_t data_bytes, uint8_t* pcm, size_t pcm_bytes, int32_t total_samples,
                  int channel_count, int weight1, int weight2, AdxHistory* history);

// The loop an ADX stream's header marks: sample positions per channel, as the header gives them: the
// loop's first sample, and the end one past its last (a pass is end - start samples).
struct AdxLoop {
    bool present = false;
    uint32_t start = 0;
    uint32_t end = 0;
};
// Reads the loop flag and points of a version 3 or 4 header (none for other versions, or when the
// fields do not lie in the header, before its "(c)CRI" text).
AdxLoop adx_loop_points(const uint8_t* stream, uint32_t size);

// What the header that ADX and AHX streams share says (sound/stream_header.cpp): a stream begins
// with 0x80, gives the offset of its "(c)CRI" text, which lies inside the member, and its rate; an
// AHX stream ends with "AHXE" among its last 2,048 bytes; an ADX stream's header holds its channel
// count and samples too.
enum class StreamKind { NONE, ADX, AHX };
struct StreamHeader {
    StreamKind kind = StreamKind::NONE;  // NONE: not a stream; nothing else is then read
    uint32_t rate = 0;           // samples per second, the whole 32 bits
    uint32_t data_offset = 0;    // where the frames begin, within the member
    int channel_count = 0;       // ADX: as the header gives it
    int32_t total_samples = 0;   // ADX: per channel
    uint32_t highpass = 0;       // ADX: the encoder's high-pass in Hz (500 when the header gives none)
    AdxLoop loop;                // ADX
};
StreamHeader read_stream_header(const uint8_t* stream, uint32_t size);
// The header fields lie in a stream's first STREAM_HEAD_BYTES, "AHXE" in its last STREAM_TAIL_BYTES.
constexpr size_t STREAM_HEAD_BYTES = 65540;
constexpr size_t STREAM_TAIL_BYTES = 2048;
// The same for a stream not held whole: head holds its first min(size, STREAM_HEAD_BYTES) bytes, tail
// its last min(size, STREAM_TAIL_BYTES).
StreamHeader read_stream_header_parts(const uint8_t* head, const uint8_t* tail, uint32_t size);

// The ADX stream header describes (a member longer than the member buffer), written as
// convert_sound_stream writes it, with its frames read from the disc image piece by piece into the
// capacity bytes at buffer: memory stays that of the two buffers whatever the stream's length. When a
// piece cannot be read, *read_failed is set and -1 returned, and no file is left.
int convert_adx_from_image(Worker& worker, const StreamHeader& header, uint8_t* buffer, size_t capacity,
                           uint8_t* pcm_buffer, const char* base_name, bool* read_failed);

// Whether a WAV header can state rate for channels of 16-bit samples: not 0, and a byte rate
// (rate x 2 x channels) within its 32 bits.
bool wav_states_rate(uint32_t rate, int channels);

// A WAV file's one forward loop, first and last sample per channel (a RIFF smpl chunk).
struct WavLoop {
    bool present = false;
    uint32_t start = 0;
    uint32_t end = 0;
};
// The header's loop as first and last sample, clipped to the samples written: its last sample is the
// one before the header's end, or the last written when the end lies past them; none when no sample
// of it is written.
WavLoop wav_loop_within(const AdxLoop& loop, uint64_t samples);

// A stream's samples as the sound file of the job's format (WAV or FLAC, sound_file.h) base_name.WAV
// or .FLAC, decoded into pcm_buffer (WORK_BUFFER_BYTES) and written in pieces: an ADX stream's in
// pieces of ADX_PIECE_PCM_BYTES, its frames from source, with its loop as workspace.loop_settings
// asks (loop_output.h); an AHX stream's in pieces of the buffer when they do not fit it. 0 when the
// file was written whole or the stream was skipped (named); -1 when the file cannot be created or
// written. With workspace.write_loops the ADX loop goes into a WAV file. A rate that the format cannot
// state skips the stream, named with its rate. A job that describes decodes only what it needs to
// count the samples, and notes the stream's facts and the file's name (or the skip).
int write_adx_stream(Worker& worker, AdxSource& source, uint8_t* pcm_buffer, int32_t total_samples, int channel_count,
                     int weight1, int weight2, uint32_t rate, const char* base_name, const AdxLoop& loop);
int write_ahx_stream(Worker& worker, const uint8_t* data, size_t data_bytes, uint8_t* pcm_buffer, uint32_t rate,
                     const char* base_name);

// The header of one AHX frame, as read from its first 32 bits.
struct AhxFrameHeader {
    int id;                  // bit 19: 1 for the full sampling rates, 0 for half rates
    int layer;               // 4 minus bits 18-17
    int crc_present;         // bit 16 clear: a 16-bit check word follows the header
    int bitrate_index;       // bits 15-12
    int sampling_frequency;  // bits 11-10
    int pad_bit;             // bit 9
    int private_bit;         // bit 8
    int mode_index;          // bits 7-4: channel mode x 4 + mode extension
    int rights_bit;          // bit 3
    int copy_status;         // bit 2
    int emphasis;            // bits 1-0
};

// Computes the decoder's floating-point tables; run once at start, before any stream is decoded.
void init_ahx_tables();

// Where the decoding of one AHX stream stands between pieces: the synthesis history, its position
// and the next frame's header, read ahead. Owned by whoever decodes the stream, one per stream.
struct AhxDecoder {
    bool started = false;  // the synthesis history is cleared and the first header read
    bool ended = false;    // no further frame follows
    int position = 0;      // in the synthesis history
    uint32_t word = 0;     // the next frame's header, read ahead
    // 32 transform outputs per row in a ring of 512, held widened to double; places 512 to 1,023
    // mirror 0 to 511, so a run of the window never wraps. Cleared at the stream's start.
    alignas(32) double history[2 * AHX_HISTORY_SIZE];
};

// Decodes the frames the reader is bound to, 1,152 samples each, as little-endian 16-bit samples
// from pcm on. Ends at the first frame position that fails the sync test, at a frame that runs past
// the reader's bytes, or where the pcm_bytes of room would overflow; the frames before count.
// Returns the samples written; header holds the last frame's fields.
int decode_ahx(BitReader& reader, AhxFrameHeader& header, uint8_t* pcm, size_t pcm_bytes);
// decode_ahx in pieces: goes on from decoder, fills at most pcm_bytes with whole frames and stops
// where the room ends (decoder.ended stays false) or the stream does (it becomes true). The pieces
// of a stream together are the samples decode_ahx gives with room for all of them.
int decode_ahx_piece(BitReader& reader, AhxDecoder& decoder, AhxFrameHeader& header, uint8_t* pcm, size_t pcm_bytes);

// One frame's dequantised subband samples: row r is sample time r, column i subband i (30 and 31,
// and what the frame's classes leave out, 0). A frame writes columns 0 to 31 of every row; 32 to 63
// are not written.
using AhxFrameSamples = float[AHX_ROWS][64];
// Reads the frame whose header is word (read already) from the reader, up to its end at a byte
// boundary, into header and samples: what the synthesis of decode_ahx turns into PCM.
void ahx_read_frame(BitReader& reader, uint32_t word, AhxFrameHeader& header, AhxFrameSamples& samples);

// Writes the bytes of pcm behind a 44-byte RIFF WAVE header as base_name (index, see
// common/output_name.h) + ".WAV", and a smpl chunk after them when there is a loop. Returns 0 when the
// file was written whole; -1 when it cannot be created or a write fails, and then no partial file is left.
// rate is one the header can state (wav_states_rate).
int write_wav(Worker& worker, const uint8_t* pcm, uint32_t bytes, const char* base_name, int index, uint32_t rate,
              int channels, const WavLoop& loop = {});

// The same in pieces (the WAV SoundFile's): wav_begin_named makes the file base_name + extension (a
// text that lives for the whole run: "-loop.WAV") with the header for bytes of PCM, wav_append writes
// the PCM as it comes, wav_end closes it (failed: the caller's failure; the file is removed). Each
// returns 0, or -1 when the file cannot be created or written.
// A loop is given to both wav_begin_named (the RIFF size) and wav_end (the smpl chunk).
int wav_begin_named(Worker& worker, uint32_t bytes, const char* base_name, const char* extension, uint32_t rate,
                    int channels, const WavLoop& loop);
int wav_append(Worker& worker, const uint8_t* pcm, size_t bytes);
// A file begun with a header for another size (one learnt only once the PCM is written): its header
// then states bytes of PCM and no loop. 0, or -1 as wav_append.
int wav_restate_size(Worker& worker, uint32_t bytes);
int wav_end(Worker& worker, bool failed, const WavLoop& loop = {}, uint32_t rate = 0);
