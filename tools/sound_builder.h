// Builds ADX and AHX sound streams, and WAV and FLAC files of samples, for tests, fuzz seeds, benchmarks and the sample disc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bits most significant first into bytes.
struct BitWriter {
    std::vector<uint8_t> bytes;
    int free_bits = 0;  // unused low bits of the last byte

    void put(uint32_t value, int bits);
    // Zero bits up to the next byte boundary.
    void align();
};

// The header that ADX and AHX streams share, up to the first data byte (text_offset + 4 bytes):
// 0x80, the text offset, encoding, 18-byte frames of 4 bits, channels, rate, total samples,
// a 500 Hz high-pass frequency, and "(c)CRI" at text_offset - 2.
std::vector<uint8_t> build_stream_header(int channels, uint32_t rate, uint32_t total_samples, bool ahx,
                                         uint16_t text_offset = 32);

// A test signal: channels interleaved, frames samples each, a few tones and a slow envelope so
// that no frame is like the one before (seed chooses the tones).
std::vector<int16_t> make_music_like_signal(int channels, uint32_t rate, uint32_t frames, int seed, double level);

// An ADX stream of the interleaved samples, encoded for the prediction weights its rate has.
std::vector<uint8_t> encode_adx(const std::vector<int16_t>& pcm, int channels, uint32_t rate);
// The ADX stream with a new header of version 3 or 4 that marks a loop from start (its first sample)
// to end (one past its last): the fields before the version kept, "(c)CRI" at the end of a header
// long enough for either version's loop fields.
std::vector<uint8_t> with_adx_loop(const std::vector<uint8_t>& stream, int version, uint32_t start, uint32_t end);

// AHX frames of one channel of samples (a whole number of 1,152-sample frames; the rest is
// padded with silence): analysed by the standard's filter bank, quantised with a fixed
// allocation, packed at byte boundaries. Returned without the stream header and end mark.
std::vector<uint8_t> encode_ahx_frames(const std::vector<int16_t>& pcm);

// The stream header, the frames, then the end mark "AHXE" with "(c)CRI" behind it.
std::vector<uint8_t> wrap_ahx_stream(const std::vector<uint8_t>& frames, uint32_t rate, uint32_t frame_count);

// Re-packs an MPEG-2 lower-sampling-frequency Layer II single-channel stream as AHX frames: each
// frame's header, check word, allocation, selection, scale-factor and sample bits, byte-aligned;
// padding and ancillary bits dropped. Fills frame_count and rate; empty when the stream is not one.
std::vector<uint8_t> repack_layer2_as_ahx(const std::vector<uint8_t>& mp2, uint32_t& frame_count, uint32_t& rate);

// A whole AHX stream: header, frames of encode_ahx_frames, end mark.
std::vector<uint8_t> build_ahx_stream(const std::vector<int16_t>& pcm, uint32_t rate);

// A WAV file of 16-bit PCM as the plain writers make it: the 16-byte format chunk, then the data.
std::vector<uint8_t> build_wav_file(const std::vector<int16_t>& pcm, int channels, uint32_t rate);
// A FLAC file of the samples from libFLAC's encoder, at bits (16, or 24 with the values shifted up), its
// stream information (sample count, MD5 signature) written back at the end as a file's is.
std::vector<uint8_t> build_flac_file(const std::vector<int16_t>& pcm, int channels, uint32_t rate, int bits = 16);
