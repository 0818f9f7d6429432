// The bit reader shared by OOCH decompression and the AHX decoder.
#include "common/bit_reader.h"

namespace {

// The big-endian word at byte_pos; bytes past the stream's end read as zero.
uint32_t bit_reader_load(BitReader& reader) {
    const size_t at = reader.byte_pos;
    if (at < reader.size && reader.size - at >= 4) {
        reader.byte_pos += 4;
        return (uint32_t)reader.data[at] << 24 | (uint32_t)reader.data[at + 1] << 16 |
               (uint32_t)reader.data[at + 2] << 8 | reader.data[at + 3];
    }
    uint32_t word = 0;
    for (int i = 0; i < 4; i++) {
        size_t at = reader.byte_pos + static_cast<size_t>(i);
        word = (word << 8) | (at < reader.size ? reader.data[at] : 0u);
    }
    reader.byte_pos += 4;
    return word;
}

}  // namespace

void bit_reader_init(BitReader& reader, const uint8_t* data, size_t size) {
    reader.data = data;
    reader.size = size;
    reader.bits_used = 0;
    reader.byte_pos = 0;
    reader.word = bit_reader_load(reader);
}

uint32_t bit_reader_read(BitReader& reader, int n) {
    int t = reader.bits_used + n;
    uint32_t result = reader.word >> (32 - n);
    if (t < 32) {
        reader.word <<= n;
        reader.bits_used = t;
    } else if (t == 32) {
        reader.word = bit_reader_load(reader);
        reader.bits_used = 0;
    } else {
        uint32_t next = bit_reader_load(reader);
        result |= next >> (64 - t);
        reader.word = next << (t - 32);
        reader.bits_used = t - 32;
    }
    return result;
}
