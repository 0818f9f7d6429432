// Bits most significant first from a byte stream loaded as big-endian 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

struct BitReader {
    uint32_t word;        // the bits of the current word not yet taken, at the top
    int bits_used;        // bits of the current word taken, 0 to 31
    size_t byte_pos;      // offset from data of the next word to load
    const uint8_t* data;  // the stream's first byte; not owned
    size_t size;          // bytes of the stream; past them the reader delivers zero bits
};

// Binds the reader to the size bytes at data and loads the first word.
void bit_reader_init(BitReader& reader, const uint8_t* data, size_t size);

// The next n bits (1 to 32) as a number below 2^n, the first bit the most significant.
uint32_t bit_reader_read(BitReader& reader, int n);

// Has the reader delivered a bit from beyond the stream's end? Those bits were zeros.
inline bool bit_reader_exhausted(const BitReader& reader) {
    uint64_t taken = (static_cast<uint64_t>(reader.byte_pos) - 4) * 8 + static_cast<uint64_t>(reader.bits_used);
    return taken > static_cast<uint64_t>(reader.size) * 8;
}
