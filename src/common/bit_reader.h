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

// The word at byte_pos that reaches past the stream's end: its missing bytes read as zero.
uint32_t bit_reader_load_tail(BitReader& reader);

// The big-endian word at byte_pos. Inline: the decoders take most of their bits through here.
inline uint32_t bit_reader_load(BitReader& reader) {
    const size_t at = reader.byte_pos;
    if (at < reader.size && reader.size - at >= 4) {
        reader.byte_pos += 4;
        return (uint32_t)reader.data[at] << 24 | (uint32_t)reader.data[at + 1] << 16 |
               (uint32_t)reader.data[at + 2] << 8 | reader.data[at + 3];
    }
    return bit_reader_load_tail(reader);
}

// The next n bits (1 to 32) as a number below 2^n, the first bit the most significant.
inline uint32_t bit_reader_read(BitReader& reader, int n) {
    const int t = reader.bits_used + n;
    uint32_t result = reader.word >> (32 - n);
    if (t < 32) {
        reader.word <<= n;
        reader.bits_used = t;
    } else if (t == 32) {
        reader.word = bit_reader_load(reader);
        reader.bits_used = 0;
    } else {
        const uint32_t next = bit_reader_load(reader);
        result |= next >> (64 - t);
        reader.word = next << (t - 32);
        reader.bits_used = t - 32;
    }
    return result;
}

// Has the reader delivered a bit from beyond the stream's end? Those bits were zeros.
inline bool bit_reader_exhausted(const BitReader& reader) {
    uint64_t taken = (static_cast<uint64_t>(reader.byte_pos) - 4) * 8 + static_cast<uint64_t>(reader.bits_used);
    return taken > static_cast<uint64_t>(reader.size) * 8;
}
