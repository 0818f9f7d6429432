// The ADX encoder: new samples into an existing stream's frames, its header and every other byte kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sound/sound.h"

// What an ADX stream holds as the decoder decodes it: the samples a WAV or FLAC file of it has.
struct AdxStreamShape {
    uint32_t rate = 0;
    int channels = 0;          // 1, or 2 for any other count the header gives (as decoded)
    uint64_t frames = 0;       // per channel: ceil(total samples / 32), at most what the data hold
    uint64_t samples = 0;      // per channel: 32 per frame, the last frame's padding included
    uint32_t data_offset = 0;  // where the frames begin
    int weight1 = 0;           // the prediction weights the header gives (adx_prediction_weights)
    int weight2 = 0;
};
// 0 with the shape of the size bytes at stream; -1 with the reason when they are no ADX stream
// (an AHX stream among them: it goes back only as a raw member).
int adx_stream_shape(const uint8_t* stream, size_t size, AdxStreamShape& shape, std::string& reason);
// The same for a stream not held whole: head holds its first min(size, STREAM_HEAD_BYTES) bytes, tail
// its last min(size, STREAM_TAIL_BYTES) (sound/sound.h).
int adx_stream_shape_parts(const uint8_t* head, const uint8_t* tail, uint64_t size, AdxStreamShape& shape,
                           std::string& reason);

// What an encoding did with the frames (one channel's 18 bytes each).
struct AdxEncodeCounts {
    uint64_t kept = 0;     // frames whose stored bytes decode to the new samples, left as they were
    uint64_t written = 0;  // frames encoded anew
    uint64_t first_written = UINT64_MAX;  // the byte offset in the stream of the first frame written
};

// Where the encoding of one stream stands between pieces of its frames: each channel's history as
// the frames written decode (ours) and as the stored frames did (stored), and the next frame.
struct AdxEncoding {
    AdxStreamShape shape;
    AdxHistory ours[2];
    AdxHistory stored[2];
    uint64_t next_frame = 0;  // per channel, from the first frame of the data
    AdxEncodeCounts counts;
};
// Begins the encoding of samples sample frames of channels into a stream of that shape: 0, or -1 with
// the reason when the channels or the count (shape.samples) are not the stream's.
int adx_encode_begin(const AdxStreamShape& shape, uint64_t samples, int channels, AdxEncoding& encoding,
                     std::string& reason);
// Encodes the next count frames per channel (at most to the stream's last) in place at frames, which
// holds them as the stream does (count x channels frames of 18 bytes, from the data's byte
// next_frame x channels x 18 on), from their samples at pcm (count x 32 sample frames, interleaved),
// as adx_encode_in_place does. Returns the frames taken per channel. A stream encoded in pieces gets
// the bytes it gets whole.
uint64_t adx_encode_frames(AdxEncoding& encoding, uint8_t* frames, uint64_t count, const int16_t* pcm);

// Encodes pcm (samples sample frames of channels interleaved 16-bit samples) into the frames of the
// ADX stream at stream (size bytes, changed in place). The header and every byte outside the frames
// the decoder reads stay as they are; so does a frame whose stored bytes already decode to its new
// samples from where the decoding stands, and a frame whose scale has its top bit set (an end mark
// to the format's players). The others are encoded with the stream's own prediction weights: per
// frame, the scale and the rounding of each sample that give the least squared error through the
// decoder. 0 on success; -1 with the reason, the stream untouched, when the stream is no ADX stream or
// the samples' channels or count (adx_stream_shape) are not the stream's.
int adx_encode_in_place(uint8_t* stream, size_t size, const int16_t* pcm, uint64_t samples, int channels,
                        std::string& reason, AdxEncodeCounts* counts = nullptr);
