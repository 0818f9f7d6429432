// Where an ADX stream's frames are while it is decoded: all in memory (a member read whole), or read
// from the disc image piece by piece into a buffer of the worker's (a member longer than the member
// buffer), each read as large as the piece asked for and at least ADX_PIECE_DATA_BYTES (sound.h), so
// the memory a stream takes does not grow with its length.
#pragma once

#include <cstddef>
#include <cstdint>

struct Member;

class AdxSource {
public:
    // The data_bytes at data, held whole.
    AdxSource(const uint8_t* data, size_t data_bytes);
    // The bytes of member from data_offset to its end, read from the disc image into the capacity
    // bytes at buffer as they are asked for. Reads stay within the member and the buffer's first
    // max(count, ADX_PIECE_DATA_BYTES) bytes.
    AdxSource(const Member& member, uint32_t data_offset, uint8_t* buffer, size_t capacity);

    size_t size() const { return bytes_; }
    // The most bytes one call of at gives.
    size_t capacity() const { return capacity_; }
    // The count bytes at offset in memory; nullptr when they do not lie within size() or are more
    // than capacity(), or when they cannot be read from the image (read_failed() then says so).
    const uint8_t* at(uint64_t offset, size_t count);
    bool read_failed() const { return read_failed_; }

private:
    const uint8_t* held_ = nullptr;  // the data whole, or nullptr when they are read from the image
    size_t bytes_ = 0;
    size_t capacity_ = 0;
    // Read from the image: where the data begin there, the buffer, and which of the data it holds.
    uint64_t image_offset_ = 0;
    uint8_t* buffer_ = nullptr;
    uint64_t buffered_from_ = 0;
    size_t buffered_bytes_ = 0;
    bool read_failed_ = false;
};
