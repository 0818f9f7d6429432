// The bit reader shared by OOCH decompression and the AHX decoder: binding, and the stream's end.
#include "common/bit_reader.h"

uint32_t bit_reader_load_tail(BitReader& reader) {
    uint32_t word = 0;
    for (int i = 0; i < 4; i++) {
        size_t at = reader.byte_pos + static_cast<size_t>(i);
        word = (word << 8) | (at < reader.size ? reader.data[at] : 0u);
    }
    reader.byte_pos += 4;
    return word;
}

void bit_reader_init(BitReader& reader, const uint8_t* data, size_t size) {
    reader.data = data;
    reader.size = size;
    reader.bits_used = 0;
    reader.byte_pos = 0;
    reader.word = bit_reader_load(reader);
}
