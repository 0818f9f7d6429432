// OOCH decompression: literals and back-references from a bit stream, into the work buffer.
#include <cstring>

#include "common/bit_reader.h"
#include "disc/disc.h"

namespace {

// Header fields, little-endian: 6(2) stream offset, 12(3) decompressed size, 32(1) distance bits,
// 36(1) length bits.
constexpr size_t OOCH_STREAM_OFFSET = 6;
constexpr size_t OOCH_SIZE = 12;
constexpr size_t OOCH_DISTANCE_BITS = 32;
constexpr size_t OOCH_LENGTH_BITS = 36;
constexpr size_t OOCH_HEADER_BYTES = 37;

// A field of no bits is 0; the bit reader takes 1 to 32.
uint32_t ooch_read(BitReader& reader, int bits) {
    return bits == 0 ? 0 : bit_reader_read(reader, bits);
}

}  // namespace

size_t decompress_ooch(const uint8_t* ooch, size_t size, uint8_t* output, size_t capacity) {
    if (size < OOCH_HEADER_BYTES)
        return 0;
    const size_t stream = ooch[OOCH_STREAM_OFFSET] | ooch[OOCH_STREAM_OFFSET + 1] << 8;
    const size_t target = ooch[OOCH_SIZE] | ooch[OOCH_SIZE + 1] << 8 | static_cast<size_t>(ooch[OOCH_SIZE + 2]) << 16;
    const int distance_bits = ooch[OOCH_DISTANCE_BITS];
    const int length_bits = ooch[OOCH_LENGTH_BITS];
    if (stream > size || distance_bits > 32 || length_bits > 32)
        return 0;

    BitReader reader;
    bit_reader_init(reader, ooch + stream, size - stream);
    size_t i = 0;
    // The size is tested between items: the last back-reference is copied whole, past it if need be.
    while (i < target) {
        if (bit_reader_read(reader, 1) == 0) {
            uint8_t literal = static_cast<uint8_t>(bit_reader_read(reader, 8));
            if (bit_reader_exhausted(reader) || i == capacity)
                break;
            output[i++] = literal;
            continue;
        }
        size_t distance = ooch_read(reader, distance_bits);
        size_t length = ooch_read(reader, length_bits);
        // A stream that runs out, or a reference to before the output's start, ends the data here.
        if (bit_reader_exhausted(reader) || distance == 0 || distance > i)
            break;
        const size_t room = capacity - i;
        const size_t run = length < room ? length : room;
        if (distance >= run) {
            // The source ends where the copy begins: the bytes go whole.
            memcpy(output + i, output + i - distance, run);
            i += run;
        } else {
            // Bytes go one at a time: a distance shorter than the length repeats the last bytes.
            for (size_t n = 0; n < run; n++, i++)
                output[i] = output[i - distance];
        }
        if (i == capacity)
            break;
    }
    return i;
}

size_t ooch_stated_size(const uint8_t* ooch, size_t size) {
    if (size < OOCH_HEADER_BYTES)
        return 0;
    return ooch[OOCH_SIZE] | ooch[OOCH_SIZE + 1] << 8 | static_cast<size_t>(ooch[OOCH_SIZE + 2]) << 16;
}
