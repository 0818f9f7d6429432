// The test's second OOCH decoder: plain, one bit field and one byte at a time.
#include "disc/ooch_fixture.h"

#include "common/bit_reader.h"

// Stated size is tested only between items, so a last reference is copied whole past it, cut short
// only by capacity; an unreadable header gives 0.
size_t decompress_bytewise(const std::vector<uint8_t>& ooch, uint8_t* output, size_t capacity) {
    if (ooch.size() < 37)
        return 0;
    const size_t stream = ooch[6] | ooch[7] << 8;
    const size_t target = ooch[12] | ooch[13] << 8 | static_cast<size_t>(ooch[14]) << 16;
    const int distance_bits = ooch[32];
    const int length_bits = ooch[36];
    if (stream > ooch.size() || distance_bits > 32 || length_bits > 32)
        return 0;
    BitReader reader;
    bit_reader_init(reader, ooch.data() + stream, ooch.size() - stream);
    // A field of no bits takes nothing from the stream, so without distance bits the first
    // reference ends the data.
    auto field = [&](int bits) { return bits == 0 ? 0u : bit_reader_read(reader, bits); };
    size_t i = 0;
    while (i < target) {
        if (bit_reader_read(reader, 1) == 0) {
            uint8_t literal = static_cast<uint8_t>(bit_reader_read(reader, 8));
            if (bit_reader_exhausted(reader) || i == capacity)
                break;
            output[i++] = literal;
            continue;
        }
        size_t distance = field(distance_bits);
        size_t length = field(length_bits);
        // A distance of i reaches the first byte written; a larger one would read before output.
        if (bit_reader_exhausted(reader) || distance == 0 || distance > i)
            break;
        // Bytes just written are read again when distance is less than length: after ABC, distance
        // 3 and length 7 give ABCABCABCA.
        for (size_t n = 0; n < length && i < capacity; n++, i++)
            output[i] = output[i - distance];
        if (i == capacity)
            break;
    }
    return i;
}
